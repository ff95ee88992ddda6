/*
 * Checks how nine-patch images are recognised by name and how their stretchable area is read from
 * opaque marker pixels. The name tests run a table of paths through isNinePatchImage(). The parser
 * tests paint runs of opaque pixels into a transparent buffer, decode it into an engine image, and
 * compare parseCapInset() with a rectangle worked out by hand. Upright frames are marked along
 * their top row and left column. Further cases cover offset, rotated and absurdly large frames,
 * the content scale, and images without alpha.
 */
#include "engine/renderer/NinePatchImageParser.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Image.h"
#include "tests/engine/foundation/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using engine::NinePatchImageParser;
using engine::Rect;

struct NameCase {
    std::string path;
    bool ninePatch;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the path as the
// parameter's value in its output.
void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << c.path << '"'; }

class NinePatchNameTest : public ::testing::TestWithParam<NameCase> {};

// The match is case-sensitive and needs at least one character before the suffix: "x.9.png"
// passes, while ".9.png" alone does not.
TEST_P(NinePatchNameTest, OnlyLongerNamesEndingExactlyInTheSuffix)
{
    EXPECT_EQ(NinePatchImageParser::isNinePatchImage(GetParam().path), GetParam().ninePatch) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(NinePatch, NinePatchNameTest,
                         ::testing::Values(NameCase{"button.9.png", true}, NameCase{"/a/b/c.9.png", true},
                                           NameCase{"x.9.png", true}, NameCase{".9.png", false},
                                           NameCase{"BUTTON.9.PNG", false}, NameCase{"button.png", false},
                                           NameCase{"button.9.png.bak", false}, NameCase{"", false}));

// An RGBA image of transparent pixels; marked pixels are opaque black.
class MarkedImage {
public:
    MarkedImage(int width, int height) : _width(width), _pixels(size_t(width) * height * 4, 0) {}
    // Sets just the alpha byte, the fourth of each pixel: (5, 0) in an image 16 wide is byte (0 *
    // 16 + 5) * 4 + 3 = 23. Coordinates are not range-checked, so callers must stay inside the
    // image.
    void mark(int x, int y) { _pixels[(size_t(y) * _width + x) * 4 + 3] = 255; }
    // Both ends are inclusive, so 5 to 9 marks five pixels.
    void markRow(int y, int fromX, int toX)
    {
        for (int x = fromX; x <= toX; ++x) mark(x, y);
    }
    void markColumn(int x, int fromY, int toY)
    {
        for (int y = fromY; y <= toY; ++y) mark(x, y);
    }
    // The caller owns the returned image and must release() it.
    engine::Image* decode() const
    {
        auto* image = new engine::Image();
        // Height is not stored but recovered from the buffer: 16 x 12 pixels take 768 bytes, and
        // 768 / 4 / 16 = 12.
        const int height = int(_pixels.size() / 4 / size_t(_width));
        // An ASSERT macro cannot be used in a function that returns a value, so a failure here is
        // recorded and the test carries on.
        EXPECT_TRUE(image->initWithRawData(_pixels.data(), int64_t(_pixels.size()), _width, height, 8, false));
        return image;
    }

private:
    int _width;
    std::vector<uint8_t> _pixels;
};

void expectRect(const Rect& actual, const Rect& expected)
{
    EXPECT_TRUE(actual.equals(expected)) << "got (" << actual.origin.x << ", " << actual.origin.y << ", "
                                         << actual.size.width << ", " << actual.size.height << ")";
}

// Width and height must repeat those of the marked image, so that the frame covers it exactly.
Rect parseWhole(const MarkedImage& marked, int width, int height)
{
    engine::Image* image = marked.decode();
    const NinePatchImageParser parser(image, Rect(0, 0, float(width), float(height)), false);
    const Rect insets = parser.parseCapInset();
    image->release();
    return insets;
}

TEST(NinePatchParser, MarkedRunsGiveTheCapInsets)
{
    MarkedImage marked(16, 12);
    marked.markRow(0, 5, 9);
    marked.markColumn(0, 3, 6);
    // Origin and size are the start and length of each run: 5 to 9 gives 5 and 5, 3 to 6 gives 3
    // and 4.
    expectRect(parseWhole(marked, 16, 12), Rect(5, 3, 5, 4));
}

TEST(NinePatchParser, LineWithoutOpaqueRunGivesZeroOnThatAxis)
{
    MarkedImage marked(8, 8);
    marked.markRow(0, 2, 4);
    expectRect(parseWhole(marked, 8, 8), Rect(2, 0, 3, 0));
}

TEST(NinePatchParser, RunReachingTheFrameEdgeEndsThereWithoutReadingPastIt)
{
    // The last column and row are marked: the scan must stop at the image's edge.
    MarkedImage marked(8, 6);
    marked.markRow(0, 5, 7);
    marked.markColumn(0, 2, 5);
    // The row run covers pixels 5, 6 and 7 of 8, so it closes at the edge with length 3; the
    // column run, 2 to 5 of 6, closes with length 4.
    expectRect(parseWhole(marked, 8, 6), Rect(5, 2, 3, 4));
}

// Frames come from sprite-sheet files: sizes past int, infinities and NaN must neither convert out of range
// nor make the scan walk billions of positions past the image.
TEST(NinePatchParser, HugeInfiniteOrNanFramesStayWithinTheImage)
{
    MarkedImage marked(16, 12);
    marked.markRow(0, 5, 9);
    marked.markColumn(0, 3, 6);
    engine::Image* image = marked.decode();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Rect frame;
        Rect expected;
    };
    // Oversized frames are cut to the image and still find the markers, and a NaN origin gives the
    // same result as 0. A NaN size, or a frame wholly outside the image, gives an empty rectangle.
    // 2e9 fits in an int, but origin plus size, 4e9, does not.
    const Case cases[] = {
        {Rect(0, 0, 1e30f, 1e30f), Rect(5, 3, 5, 4)},
        {Rect(0, 0, 2e9f, 2e9f), Rect(5, 3, 5, 4)},
        {Rect(0, 0, inf, inf), Rect(5, 3, 5, 4)},
        {Rect(0, 0, nan, nan), Rect(0, 0, 0, 0)},
        {Rect(nan, nan, 16, 12), Rect(5, 3, 5, 4)},
        {Rect(-inf, -inf, inf, inf), Rect(0, 0, 0, 0)},
        {Rect(2e9f, 2e9f, 2e9f, 2e9f), Rect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        const NinePatchImageParser parser(image, c.frame, false);
        expectRect(parser.parseCapInset(), c.expected);
    }
    const NinePatchImageParser rotated(image, Rect(3e9f, -3e9f, inf, 1e30f), true);
    const Rect insets = rotated.parseCapInset();
    // Just the size is checked here; the origin reported for such a rotated frame is left open.
    EXPECT_EQ(insets.size.width, 0.0f);
    EXPECT_EQ(insets.size.height, 0.0f);
    image->release();
}

TEST(NinePatchParser, FrameInsideALargerImageIsReadRelativeToItself)
{
    MarkedImage marked(20, 20);
    marked.markRow(0, 0, 19); // another frame's marker row, outside the examined frame
    marked.markRow(10, 13, 14);
    marked.markColumn(10, 12, 16);
    engine::Image* image = marked.decode();
    NinePatchImageParser parser;
    parser.setSpriteFrameInfo(image, Rect(10, 10, 8, 8), false);
    // Marker positions are taken relative to the frame's origin: 13 - 10 = 3 and 12 - 10 = 2, with
    // run lengths 2 and 5.
    expectRect(parser.parseCapInset(), Rect(3, 2, 2, 5));
    image->release();
}

TEST(NinePatchParser, RotatedFrameExchangesTheAxes)
{
    // A 6 x 10 frame stored turned: it covers 10 x 6 pixels; its vertical marker is the last column.
    MarkedImage marked(10, 6);
    // Inclusive pixels 2 to 4 become the half-open range (2, 5), and rows 1 to 2 below become (1,
    // 3).
    marked.markRow(0, 2, 4);
    marked.markColumn(9, 1, 2);
    engine::Image* image = marked.decode();
    // The frame is given with its unturned size, 6 x 10, although it occupies 10 x 6 pixels in the
    // image.
    const NinePatchImageParser parser(image, Rect(0, 0, 6, 10), true);
    // (v.end, frame height - h.end, v.end - v.start, h.end - h.start) with h = (2, 5) and v = (1, 3).
    expectRect(parser.parseCapInset(), Rect(3, 5, 2, 3));
    image->release();
}

TEST(NinePatchParser, InsetsAreInPoints)
{
    engine::Director::getInstance()->setContentScaleFactor(2.0f);
    MarkedImage marked(16, 12);
    marked.markRow(0, 4, 9);
    marked.markColumn(0, 2, 7);
    // At scale 2 pixel values are halved: the row run starts at 4 with length 6, giving 2 and 3,
    // and the column run starts at 2 with length 6, giving 1 and 3.
    expectRect(parseWhole(marked, 16, 12), Rect(2, 1, 3, 3));
}

TEST(NinePatchParser, ImageWithoutAlphaHasNoMarkers)
{
    bqtest::PngLayout layout;
    layout.width = 4;
    layout.height = 4;
    layout.colorType = 2; // RGB, no alpha channel
    layout.rows.assign(4 * 4 * 3, 0);
    const bqtest::Bytes png = bqtest::encodePng(layout);
    engine::Image image;
    ASSERT_TRUE(image.initWithImageData(png.data(), int64_t(png.size())));
    // Confirms that decoding added no alpha channel; otherwise the empty result below would not
    // show how such a format is handled.
    ASSERT_EQ(image.getRenderFormat(), engine::Texture2D::PixelFormat::RGB888);
    const NinePatchImageParser parser(&image, Rect(0, 0, 4, 4), false);
    expectRect(parser.parseCapInset(), Rect(0, 0, 0, 0));
}

} // namespace
