/*
 * Finds the area marked in the border of a nine-patch image from the alpha along two lines of its
 * frame. parseCapInset has one horizontal and one vertical line scanned by scanRun, which asks
 * alphaAt for one pixel at a time, and turns the two runs into a rectangle in points. For a
 * rotated frame the width and height trade places and the vertical line lies in the frame's last
 * column.
 */
#include "engine/renderer/NinePatchImageParser.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Image.h"
#include "engine/foundation/MathUtil.h"

#include <algorithm>

#include <cstdint>

namespace engine {

namespace {

const std::string kNinePatchSuffix = ".9.png";

// Bytes per pixel and the alpha byte's offset of the decoded formats that carry alpha; 0 bytes otherwise.
struct AlphaLayout {
    int bytesPerPixel = 0;
    int alphaOffset = 0;
};

AlphaLayout alphaLayoutOf(Texture2D::PixelFormat format)
{
    switch (format) {
    case Texture2D::PixelFormat::RGBA8888: return {4, 3};
    case Texture2D::PixelFormat::AI88: return {2, 1};
    default: return {};
    }
}

} // namespace

bool NinePatchImageParser::isNinePatchImage(const std::string& filePath)
{
    const size_t length = filePath.length();
    // The length test comes first because the subtraction below would wrap around for a shorter
    // name. A name that is nothing but the suffix is refused too.
    return length > kNinePatchSuffix.length() &&
           filePath.compare(length - kNinePatchSuffix.length(), kNinePatchSuffix.length(), kNinePatchSuffix) == 0;
}

NinePatchImageParser::NinePatchImageParser(Image* image, const Rect& frame, bool rotated)
    : _image(image), _imageFrame(frame), _isRotated(rotated)
{
}

void NinePatchImageParser::setSpriteFrameInfo(Image* image, const Rect& frame, bool rotated)
{
    _image = image;
    _imageFrame = frame;
    _isRotated = rotated;
}

int NinePatchImageParser::alphaAt(int64_t x, int64_t y) const
{
    if (_image == nullptr || _image->getData() == nullptr) return 0;
    if (x < 0 || y < 0 || x >= _image->getWidth() || y >= _image->getHeight()) return 0;
    const AlphaLayout layout = alphaLayoutOf(_image->getRenderFormat());
    if (layout.bytesPerPixel == 0) return 0;
    // Row-major byte offset, computed in 64 bits: in an RGBA8888 image 10 pixels wide, pixel (2,
    // 1) has its alpha at (1 * 10 + 2) * 4 + 3 = 51.
    const int64_t offset = (y * _image->getWidth() + x) * layout.bytesPerPixel + layout.alphaOffset;
    // Data shorter than the dimensions call for reads as transparent instead of past its end.
    if (offset >= _image->getDataLen()) return 0;
    return _image->getData()[offset];
}

namespace {

// Frames come from data files: huge, infinite or NaN coordinates saturate instead of converting out of range.
int toInt(float value)
{
    return truncateSaturated<int>(static_cast<double>(value));
}

// Walks one marker line; the position just past the line counts as transparent (nothing beyond it is read).
// Positions outside the image read as transparent, so only the part of the line inside the image is walked.
template <typename AlphaOf>
void scanRun(int64_t from, int length, int imageSide, AlphaOf alphaOf, int& start, int& end)
{
    start = 0;
    end = 0;
    if (length <= 0) return;
    // Index i on the line is image position from + i. With from -3, length 10 and side 5, first is
    // 3 and stop is 8.
    const int64_t first = std::clamp<int64_t>(-from, 0, length);
    const int64_t stop = std::clamp<int64_t>(static_cast<int64_t>(imageSide) - from, first, length);
    // A line that is opaque from index 0 shows no change there, so start keeps its initial 0.
    int last = first == 0 && stop > 0 ? alphaOf(0) : 0;
    // The extra step at stop counts as transparent and closes a run that reaches the end: with
    // pixels 2 to 4 fully opaque and stop 5, start is 2 and end is 5.
    for (int64_t i = first; i <= stop; ++i) {
        const int alpha = i < stop ? alphaOf(i) : 0;
        if (alpha != last) {
            if (alpha != 0) {
                start = static_cast<int>(i);
            } else {
                end = static_cast<int>(i);
                // The first run decides; later marks on the line are not read.
                return;
            }
        }
        last = alpha;
    }
}

} // namespace

NinePatchImageParser::Run NinePatchImageParser::parseHorizontalMargin() const
{
    // Held in 64 bits so that x + i cannot overflow when the origin has saturated at the largest
    // int.
    const int64_t x = toInt(_imageFrame.origin.x);
    const int64_t y = toInt(_imageFrame.origin.y);
    const int length = toInt(_isRotated ? _imageFrame.size.height : _imageFrame.size.width);
    const int side = _image != nullptr ? _image->getWidth() : 0;
    Run run;
    scanRun(x, length, side, [&](int64_t i) { return alphaAt(x + i, y); }, run.start, run.end);
    return run;
}

NinePatchImageParser::Run NinePatchImageParser::parseVerticalMargin() const
{
    int64_t x = toInt(_imageFrame.origin.x);
    // A rotated frame covers size.height columns, so its last one is x + height - 1: origin 10 and
    // height 20 give column 29.
    if (_isRotated) x += static_cast<int64_t>(toInt(_imageFrame.size.height)) - 1;
    const int64_t y = toInt(_imageFrame.origin.y);
    const int length = toInt(_isRotated ? _imageFrame.size.width : _imageFrame.size.height);
    const int side = _image != nullptr ? _image->getHeight() : 0;
    Run run;
    scanRun(y, length, side, [&](int64_t i) { return alphaAt(x, y + i); }, run.start, run.end);
    return run;
}

Rect NinePatchImageParser::parseCapInset() const
{
    const Run h = parseHorizontalMargin();
    const Run v = parseVerticalMargin();
    Rect insets;
    if (_isRotated) {
        // The horizontal run lies along the frame's height here, so y is measured back from it:
        // height 20 and a run from 4 to 12 give y 8 and height 8.
        insets = Rect(float(v.end), _imageFrame.size.height - float(h.end), float(v.end - v.start),
                      float(h.end - h.start));
    } else {
        insets = Rect(float(h.start), float(v.start), float(h.end - h.start), float(v.end - v.start));
    }
    const float scale = Director::getInstance()->getContentScaleFactor();
    return Rect(insets.origin.x / scale, insets.origin.y / scale, insets.size.width / scale,
                insets.size.height / scale);
}

} // namespace engine
