/*
 * Draws a UTF-8 text with FreeType into a premultiplied RGBA bitmap. render() opens the font,
 * measures the text into lines of placed glyphs, sizes the bitmap from the box or the text, and
 * then paints the stroke and the fill into it. Measuring leaves the face at the pixel size it
 * settled on, and painting loads glyphs from the same face, so the size must not change between
 * the two. Layout and pen positions are in 26.6 fixed point, 64 units to the pixel, and become
 * whole pixels only when a glyph is drawn.
 */
#include "engine/platform/linux/SystemFontRenderer.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/StringUtils.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

const char* const SystemFontRenderer::SYSTEM_FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

namespace {

namespace fs = std::filesystem;

// The measuring limit that stands for "no limit".
constexpr float kUnbounded = 10000.0f;
// Textures take int sizes; larger bitmaps are refused rather than overflowing.
constexpr std::uint64_t kMaxBitmapBytes = INT32_MAX;

// Values of the low four bits of the alignment code. A value outside the list acts as left.
enum HorizontalCode { H_LEFT = 1, H_RIGHT = 2, H_CENTRE = 3 };
// Values of the next four bits, so 0x33 centres both ways and 0x12 is top right. A value outside
// the list acts as top.
enum VerticalCode { V_TOP = 1, V_BOTTOM = 2, V_CENTRE = 3 };

// ---- Installed fonts ----

std::string bareName(const std::string& name)
{
    // "fonts/Arial.ttf" becomes "Arial". A name that starts with its only dot is kept whole, so it
    // does not turn into an empty one.
    const std::size_t slash = name.find_last_of('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    return base;
}

std::vector<fs::path> fontFolders()
{
    // The order is the priority: the user's own fonts come before the local ones, and those before
    // the system's. An empty variable counts as unset.
    std::vector<fs::path> folders;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg != nullptr && *xdg != '\0') {
        folders.emplace_back(fs::path(xdg) / "fonts");
    } else if (home != nullptr && *home != '\0') {
        folders.emplace_back(fs::path(home) / ".local/share/fonts");
    }
    folders.emplace_back("/usr/local/share/fonts");
    folders.emplace_back("/usr/share/fonts");
    return folders;
}

bool isFontFile(const fs::path& path)
{
    std::string ext = path.extension().string();
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

// Bare name to file; the first folder that has a name wins.
std::map<std::string, std::string> scanInstalledFonts()
{
    std::map<std::string, std::string> fonts;
    for (const fs::path& folder : fontFolders()) {
        std::error_code ec;
        // A folder that does not exist sets ec here, and the loop is skipped without an exception.
        // An error while walking ends this folder only; the next one is still scanned.
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // Kept apart from ec, so that one file whose type cannot be read is skipped and does
            // not end the walk.
            std::error_code fileError;
            if (!it->is_regular_file(fileError) || !isFontFile(it->path())) continue;
            // emplace leaves an existing entry alone, which is what gives the earlier folder its
            // priority.
            fonts.emplace(it->path().stem().string(), it->path().string());
        }
    }
    return fonts;
}

// ---- FreeType ----

class FontFace {
public:
    FontFace() = default;
    // The two handles are raw and released in the destructor, so a copy would release them twice.
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace()
    {
        // The face belongs to the library, so it has to be released first.
        if (_face != nullptr) FT_Done_Face(_face);
        if (_library != nullptr) FT_Done_FreeType(_library);
    }

    // Meant for one call on a new object. Whatever it opened before a failure stays in the members
    // for the destructor.
    bool open(const std::string& path)
    {
        if (FT_Init_FreeType(&_library) != 0) {
            _library = nullptr;
            return false;
        }
        // Index 0 takes the first face, which for a .ttc collection leaves its other faces unused.
        if (FT_New_Face(_library, path.c_str(), 0, &_face) != 0) {
            _face = nullptr;
            return false;
        }
        // Only outlines can be laid out at any size and stroked.
        return FT_IS_SCALABLE(_face);
    }

    // The width 0 tells FreeType to use the height for both. Advances and metrics read earlier do
    // not hold for the new size.
    bool setPixelSize(int size) { return size > 0 && FT_Set_Pixel_Sizes(_face, 0, static_cast<FT_UInt>(size)) == 0; }

    FT_Library library() const { return _library; }
    FT_Face face() const { return _face; }

private:
    FT_Library _library = nullptr;
    FT_Face _face = nullptr;
};

std::unique_ptr<FontFace> openFace(const std::string& path)
{
    auto face = std::make_unique<FontFace>();
    if (!face->open(path)) return nullptr;
    return face;
}

// The named font, else the system font; null when neither loads.
std::unique_ptr<FontFace> openFont(const std::string& fontName)
{
    // A name with no installed file gives an empty path and falls through to the system font
    // without a log line.
    const std::string path = SystemFontRenderer::findInstalledFont(fontName);
    if (!path.empty()) {
        if (auto face = openFace(path)) return face;
        log("SystemFontRenderer: the font \"%s\" cannot be loaded, using the system font", path.c_str());
    }
    if (auto face = openFace(SystemFontRenderer::SYSTEM_FONT_PATH)) return face;
    log("SystemFontRenderer: the system font \"%s\" cannot be loaded", SystemFontRenderer::SYSTEM_FONT_PATH);
    return nullptr;
}

// ---- Layout ----

struct PlacedGlyph {
    // Index 0 is the font's missing-glyph shape, which is laid out and drawn like any other.
    FT_UInt index;
    // Pen position from the line's start, 26.6 pixels.
    FT_Pos x;
};

struct Line {
    std::vector<PlacedGlyph> glyphs;
    // 26.6 pixels.
    FT_Pos width = 0;
};

// The result of measuring and the input of painting. The vertical metrics are in 26.6 pixels like
// the lines; width and height are what the bitmap and the alignment are worked out from.
struct TextLayout {
    std::vector<Line> lines;
    FT_Pos ascender = 0;
    FT_Pos lineHeight = 0;
    // Whole pixels, rounded up.
    float width = 0.0f;
    float height = 0.0f;
};

bool isBreakingSpace(char32_t c)
{
    return StringUtils::isUnicodeSpace(c) && !StringUtils::isUnicodeNonBreaking(c);
}

// Breaks a text into lines at '\n' and, within a width, after spaces (inside a word when one word is
// wider than the line) at the face's current size.
class Typesetter {
public:
    // Keeps the advances it has looked up, which are right for one pixel size only. A new size
    // needs a new Typesetter.
    explicit Typesetter(FT_Face face) : _face(face) {}

    TextLayout layout(const std::u32string& text, float wrapWidth)
    {
        TextLayout result;
        // From pixels to 26.6: a wrap width of 100 becomes 6400.
        const FT_Pos limit = static_cast<FT_Pos>(std::llround(static_cast<double>(wrapWidth) * 64.0));
        std::size_t start = 0;
        while (true) {
            // An empty stretch still counts, so "a\n\nb" gives three lines and a text that ends in
            // '\n' gives an empty last line.
            const std::size_t newline = text.find(U'\n', start);
            const std::size_t end = newline == std::u32string::npos ? text.size() : newline;
            breakParagraph(text.substr(start, end - start), limit, result.lines);
            if (newline == std::u32string::npos) break;
            start = newline + 1;
        }
        FT_Pos widest = 0;
        for (const Line& line : result.lines) widest = std::max(widest, line.width);
        result.ascender = _face->size->metrics.ascender;
        result.lineHeight = _face->size->metrics.height;
        result.width = std::ceil(static_cast<float>(widest) / 64.0f);
        // Three lines of 19.5 pixels are 3 x 1248 = 3744 units, which is 58.5 pixels and rounds up
        // to 59.
        result.height = std::ceil(static_cast<float>(result.lineHeight * static_cast<FT_Pos>(result.lines.size())) / 64.0f);
        return result;
    }

private:
    FT_Pos advance(FT_UInt glyph)
    {
        auto it = _advances.find(glyph);
        if (it != _advances.end()) return it->second;
        FT_Pos value = 0;
        // No hinting, with the same load flags as drawing, so the measured advances belong to the
        // shapes that are drawn. A glyph that fails to load gets an advance of 0, and that is
        // remembered as well.
        if (FT_Load_Glyph(_face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) value = _face->glyph->advance.x;
        _advances.emplace(glyph, value);
        return value;
    }

    FT_Pos kerning(FT_UInt left, FT_UInt right)
    {
        if (!FT_HAS_KERNING(_face)) return 0;
        FT_Vector delta{0, 0};
        // Unfitted kerning is not rounded to whole pixels, in keeping with the unhinted advances.
        if (FT_Get_Kerning(_face, left, right, FT_KERNING_UNFITTED, &delta) != 0) return 0;
        return delta.x;
    }

    void breakParagraph(const std::u32string& text, FT_Pos limit, std::vector<Line>& lines)
    {
        std::vector<FT_UInt> glyphs(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) glyphs[i] = FT_Get_Char_Index(_face, text[i]);
        if (text.empty()) {
            // An empty paragraph still needs its Line, because the height is counted from the
            // number of lines.
            lines.emplace_back();
            return;
        }
        std::size_t start = 0;
        // lineEnd() always returns more than start, even when a single character is wider than the
        // limit, so the loop ends.
        while (start < text.size()) {
            const std::size_t end = lineEnd(text, glyphs, start, limit);
            lines.push_back(makeLine(text, glyphs, start, end, end < text.size()));
            start = end;
        }
    }

    // One past the last character of the line that begins at start; spaces may hang past the limit.
    std::size_t lineEnd(const std::u32string& text, const std::vector<FT_UInt>& glyphs, std::size_t start, FT_Pos limit)
    {
        // With advances of 10 pixels and a limit of 35, "ab cd" reaches 30 after the space, and
        // 'c' would make it 40. The line ends after the space, at index 3, and the next one starts
        // with 'c'.
        FT_Pos pen = 0;
        std::size_t afterSpace = std::u32string::npos;
        for (std::size_t i = start; i < text.size(); ++i) {
            // The first glyph of a line has no left neighbour, so it is not kerned against the end
            // of the line before.
            const FT_Pos step = advance(glyphs[i]) + (i > start ? kerning(glyphs[i - 1], glyphs[i]) : 0);
            if (isBreakingSpace(text[i])) {
                pen += step;
                afterSpace = i + 1;
                continue;
            }
            // The test i > start lets the first character through whatever its width. With no
            // space seen so far, the break falls inside the word, before this character.
            if (i > start && pen + step > limit) return afterSpace != std::u32string::npos ? afterSpace : i;
            pen += step;
        }
        return text.size();
    }

    // A wrapped line does not count the spaces it ends with.
    Line makeLine(const std::u32string& text, const std::vector<FT_UInt>& glyphs, std::size_t start, std::size_t end,
                  bool wrapped)
    {
        Line line;
        FT_Pos pen = 0;
        for (std::size_t i = start; i < end; ++i) {
            if (i > start) pen += kerning(glyphs[i - 1], glyphs[i]);
            line.glyphs.push_back({glyphs[i], pen});
            pen += advance(glyphs[i]);
            // In a wrapped "ab " the width stays at the end of 'b'. Spaces between words still
            // count, because the next character moves the width up to the pen. A paragraph's last
            // line keeps its closing spaces in the width.
            if (!wrapped || !isBreakingSpace(text[i])) line.width = pen;
        }
        return line;
    }

    FT_Face _face;
    std::unordered_map<FT_UInt, FT_Pos> _advances;
};

// Box constraint in whole pixels; negative and NaN sizes mean none, huge ones saturate.
unsigned toConstraint(float size)
{
    // Written as a negation so that NaN, for which every comparison is false, also gives 0. A size
    // between 0 and 1 is cut to 0 too and so sets no limit.
    if (!(size > 0.0f)) return 0;
    // As a float this literal is 2^32, so everything that passes below it fits an unsigned;
    // casting a larger value would be undefined.
    if (size >= 4294967295.0f) return UINT_MAX;
    return static_cast<unsigned>(size);
}

// The largest size, from the definition's down, at which the text fits the box; the face is left at
// that size. False when it fits at no size.
bool shrinkToFit(FontFace& font, const std::u32string& text, const FontDefinition& definition, unsigned boxWidth,
                 unsigned boxHeight, TextLayout& result)
{
    // Without wrapping, lines break at '\n' and otherwise only past 10000 pixels, so it is mostly
    // the size that has to give way.
    const float wrapWidth = definition._enableWrap && boxWidth > 0 ? static_cast<float>(boxWidth) : kUnbounded;
    // Tries each size in turn with a full layout, so a long text with a large font size costs the
    // most. Going down by one makes the first fit the largest.
    for (int size = definition._fontSize; size > 0; --size) {
        if (!font.setPixelSize(size)) continue;
        TextLayout layout = Typesetter(font.face()).layout(text, wrapWidth);
        // A text with no width, such as a lone '\n', is never accepted, so it ends in the false
        // result.
        if (layout.width <= 0.0f || layout.height <= 0.0f) continue;
        // An open side is compared with the layout itself and so is met at once.
        const float fitWidth = boxWidth > 0 ? static_cast<float>(boxWidth) : layout.width;
        const float fitHeight = boxHeight > 0 ? static_cast<float>(boxHeight) : layout.height;
        if (layout.width <= fitWidth && layout.height <= fitHeight) {
            result = std::move(layout);
            return true;
        }
    }
    return false;
}

// Lays the text out at the definition's size, or the shrunk size under the shrink overflow.
bool measure(FontFace& font, const std::u32string& text, const FontDefinition& definition, unsigned boxWidth,
             unsigned boxHeight, TextLayout& result)
{
    constexpr int kOverflowClamp = 1;
    constexpr int kOverflowShrink = 2;
    if (definition._overflow == kOverflowShrink) {
        if (shrinkToFit(font, text, definition, boxWidth, boxHeight, result)) return true;
        log("SystemFontRenderer: the text does not fit its box at any font size");
        return false;
    }
    if (!font.setPixelSize(definition._fontSize)) return false;
    const bool clamp = definition._overflow == kOverflowClamp;
    // Only the clamp overflow heeds the wrap switch here. With other overflow values a given box
    // width wraps the text even when the switch is off.
    const float wrapWidth = boxWidth == 0 || (clamp && !definition._enableWrap) ? kUnbounded : static_cast<float>(boxWidth);
    const float heightLimit = boxHeight == 0 || clamp ? kUnbounded : static_cast<float>(boxHeight);
    result = Typesetter(font.face()).layout(text, wrapWidth);
    // Lines past the height limit are not part of the measured text.
    result.height = std::min(result.height, heightLimit);
    return true;
}

// ---- Drawing ----

struct PremultipliedColour {
    // Each is 0 to 255, held as unsigned so that the products below do not need a cast.
    unsigned r, g, b, a;
};

PremultipliedColour premultiply(const RGBByteColor& colour, std::uint8_t alpha)
{
    // Adding 127 before the division rounds to the nearest value: 200 at alpha 128 gives 25727 /
    // 255 = 100.
    auto times = [alpha](unsigned channel) { return (channel * alpha + 127u) / 255u; };
    return {times(colour.r), times(colour.g), times(colour.b), alpha};
}

class Canvas {
public:
    // Borrows the pixels, which must hold width x height x 4 bytes and outlive the canvas.
    Canvas(unsigned char* pixels, int width, int height) : _pixels(pixels), _width(width), _height(height) {}

    // Composites a coverage bitmap in the colour over what is there (source over), clipped to the canvas.
    void blend(const FT_Bitmap& bitmap, int left, int top, const PremultipliedColour& colour)
    {
        for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
            const int y = top + row;
            if (y < 0 || y >= _height) continue;
            // The pitch is the signed distance in bytes between rows and may differ from the
            // width, so rows are found by it.
            const unsigned char* coverage = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
            for (int column = 0; column < static_cast<int>(bitmap.width); ++column) {
                const int x = left + column;
                // A coverage of 0 would leave the pixel as it is, so it is skipped along with the
                // columns outside the canvas.
                if (x < 0 || x >= _width || coverage[column] == 0) continue;
                blendPixel(_pixels + (static_cast<std::size_t>(y) * _width + x) * 4, coverage[column], colour);
            }
        }
    }

private:
    static void blendPixel(unsigned char* pixel, unsigned coverage, const PremultipliedColour& colour)
    {
        // White at coverage 128 over opaque black: the source is 128 in all four channels and 127
        // is kept of the old pixel, which gives 128 for the colours and 128 + 127 = 255 for alpha.
        const unsigned sourceAlpha = (coverage * colour.a + 127u) / 255u;
        const unsigned keep = 255u - sourceAlpha;
        const unsigned source[4] = {(colour.r * coverage + 127u) / 255u, (colour.g * coverage + 127u) / 255u,
                                    (colour.b * coverage + 127u) / 255u, sourceAlpha};
        for (int i = 0; i < 4; ++i) {
            // The two halves are rounded separately, so the sum is capped before it is narrowed to
            // a byte.
            pixel[i] = static_cast<unsigned char>(std::min(255u, source[i] + (pixel[i] * keep + 127u) / 255u));
        }
    }

    unsigned char* _pixels;
    int _width;
    int _height;
};

FT_Pos floorDiv64(FT_Pos value)
{
    // C++ division rounds towards zero, but a pen left of or above the canvas needs the pixel
    // below it: -1 gives -1 and -65 gives -2, where a plain division would give 0 and -1.
    return value >= 0 ? value / 64 : -((-value + 63) / 64);
}

class TextPainter {
public:
    // Holds references only: the font, layout and canvas must outlive the painter.
    TextPainter(FontFace& font, const TextLayout& layout, Canvas& canvas)
        : _font(font), _layout(layout), _canvas(canvas)
    {}

    // Draws every line into the text rectangle at (x, y), each line aligned inside the rectangle's width.
    // A stroker draws the outlines' strokes instead of their insides.
    void paint(float x, float y, int horizontalCode, const PremultipliedColour& colour, FT_Stroker stroker)
    {
        for (std::size_t i = 0; i < _layout.lines.size(); ++i) {
            const Line& line = _layout.lines[i];
            // In a layout 100 pixels wide, a line of 60 has a slack of 40, so it moves by 40 when
            // aligned right and by 20 when centred.
            const float slack = _layout.width - static_cast<float>(line.width) / 64.0f;
            float lineX = x;
            if (horizontalCode == H_RIGHT) lineX += slack;
            if (horizontalCode == H_CENTRE) lineX += slack * 0.5f;
            // With y at 0, an ascender of 15 pixels and a line height of 19, the second baseline
            // lies 34 pixels down.
            const FT_Pos baseline = std::llround(static_cast<double>(y) * 64.0) + _layout.ascender
                                    + _layout.lineHeight * static_cast<FT_Pos>(i);
            const FT_Pos start = std::llround(static_cast<double>(lineX) * 64.0);
            for (const PlacedGlyph& glyph : line.glyphs) drawGlyph(glyph.index, start + glyph.x, baseline, colour, stroker);
        }
    }

private:
    // The pen position is in 26.6 pixels with y down; its fraction is kept, so glyphs are not snapped.
    void drawGlyph(FT_UInt index, FT_Pos penX, FT_Pos penY, const PremultipliedColour& colour, FT_Stroker stroker)
    {
        FT_Face face = _font.face();
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return;
        FT_Glyph glyph = nullptr;
        if (FT_Get_Glyph(face->glyph, &glyph) != 0) return;
        // The last argument lets FreeType free the filled glyph and put the stroked one in its
        // place, so there is still one glyph to release.
        if (stroker != nullptr && glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_Glyph_Stroke(&glyph, stroker, 1);
        const FT_Pos pixelX = floorDiv64(penX);
        const FT_Pos pixelY = floorDiv64(penY);
        // A pen at 100 units is pixel 1 with 36 units left over, and that rest shifts the outline
        // before it is rendered. Its y is negated because FreeType's axis points up.
        FT_Vector origin{penX - pixelX * 64, -(penY - pixelY * 64)};
        if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) == 0) {
            const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
            // left and top say where the bitmap lies from the pen's pixel. top counts upwards, so
            // it is subtracted.
            _canvas.blend(bitmapGlyph->bitmap, static_cast<int>(pixelX) + bitmapGlyph->left,
                          static_cast<int>(pixelY) - bitmapGlyph->top, colour);
        }
        // Releases the bitmap glyph after a successful conversion and the outline glyph after a
        // failed one, since the conversion replaces the handle only when it succeeds.
        FT_Done_Glyph(glyph);
    }

    FontFace& _font;
    const TextLayout& _layout;
    Canvas& _canvas;
};

// A stroke of the given total width centred on the outlines; null when there is none to draw.
FT_Stroker makeStroker(FT_Library library, float lineWidth)
{
    FT_Stroker stroker = nullptr;
    if (!(lineWidth > 0.0f) || FT_Stroker_New(library, &stroker) != 0) return nullptr;
    // The radius is half the width in 26.6, hence 32 and not 64: a width of 2 pixels gives 64, one
    // pixel on each side of the outline.
    const auto radius = static_cast<FT_Fixed>(std::llround(static_cast<double>(lineWidth) * 32.0));
    FT_Stroker_Set(stroker, radius, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    // The caller has to release it with FT_Stroker_Done while the library is still open.
    return stroker;
}

// The stroke is a percentage of the font size, so a shrunk text gets a proportionally thinner stroke.
float strokeLineWidth(const FontDefinition& definition, FT_Face face)
{
    const float renderedSize = static_cast<float>(face->size->metrics.y_ppem);
    // A stroke of 4 on a font size of 20 that was shrunk to 10 comes out 2 pixels wide. render()
    // has already refused font sizes of zero and below, so the divisor is positive.
    return definition._strokeSize / static_cast<float>(definition._fontSize) * renderedSize;
}

} // namespace

std::string SystemFontRenderer::findInstalledFont(const std::string& fontName)
{
    // The folders are scanned once, on the first call, so a font installed later is not found
    // until the process starts again. The lookup is case-sensitive.
    static const std::map<std::string, std::string> installed = scanInstalledFonts();
    const std::string name = bareName(fontName);
    if (name.empty()) return "";
    auto it = installed.find(name);
    return it == installed.end() ? "" : it->second;
}

bool SystemFontRenderer::render(const std::string& text, const FontDefinition& definition, int alignCode,
                                Data& pixels, int& width, int& height)
{
    // Each false return below leaves pixels, width and height as the caller passed them; they are
    // written only at the end.
    if (text.empty()) return false;
    std::u32string utf32;
    if (!StringUtils::UTF8ToUTF32(text, utf32)) {
        log("SystemFontRenderer: the text is not valid UTF-8");
        return false;
    }
    if (definition._fontSize <= 0) {
        log("SystemFontRenderer: font size %d cannot be drawn", definition._fontSize);
        return false;
    }
    std::unique_ptr<FontFace> font = openFont(definition._fontName);
    if (font == nullptr) return false;

    const unsigned boxWidth = toConstraint(definition._dimensions.width);
    const unsigned boxHeight = toConstraint(definition._dimensions.height);
    TextLayout layout;
    if (!measure(*font, utf32, definition, boxWidth, boxHeight, layout)) return false;
    if (layout.width <= 0.0f || layout.height <= 0.0f) return false;

    // A given box side sets the bitmap's side even when the text is smaller or larger; an open
    // side takes the text's own.
    const std::uint64_t bitmapWidth = boxWidth > 0 ? boxWidth : static_cast<std::uint64_t>(layout.width);
    const std::uint64_t bitmapHeight = boxHeight > 0 ? boxHeight : static_cast<std::uint64_t>(layout.height);
    // Both factors are below 2^32, so the product cannot wrap in 64 bits.
    const std::uint64_t byteCount = bitmapWidth * bitmapHeight * 4u;
    // Within this limit the casts of both sides and of the byte count to int keep their values.
    if (byteCount > kMaxBitmapBytes) {
        log("SystemFontRenderer: a %llu x %llu bitmap is too large", static_cast<unsigned long long>(bitmapWidth),
            static_cast<unsigned long long>(bitmapHeight));
        return false;
    }
    // Zeroed memory is transparent black, the ground that blending starts from.
    auto* buffer = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(byteCount), 1));
    if (buffer == nullptr) return false;

    // A box of 200 around a text of 150 leaves 50, so a centred text starts at 25. The slack is
    // negative when the text is larger than the box, and the canvas then clips what sticks out.
    const float slackX = static_cast<float>(bitmapWidth) - layout.width;
    const float slackY = static_cast<float>(bitmapHeight) - layout.height;
    const int horizontalCode = alignCode & 0x0F;
    const int verticalCode = (alignCode >> 4) & 0x0F;
    // This places the whole text rectangle in the bitmap; paint() then aligns each line within
    // that rectangle.
    const float x = horizontalCode == H_RIGHT ? slackX : horizontalCode == H_CENTRE ? slackX * 0.5f : 0.0f;
    const float y = verticalCode == V_BOTTOM ? slackY : verticalCode == V_CENTRE ? slackY * 0.5f : 0.0f;

    Canvas canvas(buffer, static_cast<int>(bitmapWidth), static_cast<int>(bitmapHeight));
    TextPainter painter(*font, layout, canvas);
    if (definition._strokeEnabled) {
        // Without a stroker, as when the stroke size is zero, the text is still filled below.
        if (FT_Stroker stroker = makeStroker(font->library(), strokeLineWidth(definition, font->face()))) {
            painter.paint(x, y, horizontalCode, premultiply(definition._strokeColor, definition._strokeAlpha), stroker);
            FT_Stroker_Done(stroker);
        }
    }
    // The fill comes after the stroke and covers the half of it that lies inside the outlines.
    painter.paint(x, y, horizontalCode, premultiply(definition._fontFillColor, definition._fontAlpha), nullptr);

    // The buffer goes to pixels here and is not freed in this function. No return lies between a
    // successful allocation and this call.
    pixels.fastSet(buffer, static_cast<std::int64_t>(byteCount));
    width = static_cast<int>(bitmapWidth);
    height = static_cast<int>(bitmapHeight);
    return true;
}

} // namespace engine
