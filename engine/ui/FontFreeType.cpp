/*
 * Rasterises glyphs of font files with FreeType into 8-bit images, optionally with an outline or
 * as a distance map, and copies them onto atlas pages. FontFreeType::create loads the file's bytes
 * through a table shared by font name, opens a face over them and sets its size. An atlas then
 * obtains images from getGlyphBitmap and hands them to renderCharAt, whose handling of the buffer
 * depends on the outline setting. The library handle, the byte table and a generation counter are
 * shared state. The bytes must outlive the faces reading them, and the counter tells a font
 * whether its FreeType objects still exist after a shutdown.
 */
#include "engine/ui/FontFreeType.h"

#include "engine/foundation/Data.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/StringUtils.h"
#include "engine/ui/FontAtlas.h"

#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// A font file's bytes, mapped where the file is on disk: FreeType reads a face's tables where they lie, so only the
// pages it reads are brought in, from the page cache, rather than the whole file copied into the heap. Read into
// memory otherwise.
struct FontDataRef {
    // Not copyable, because two owners of one mapping would unmap it twice.
    FontDataRef() = default;
    FontDataRef(const FontDataRef&) = delete;
    FontDataRef& operator=(const FontDataRef&) = delete;
    ~FontDataRef()
    {
        if (mapped != nullptr) munmap(mapped, mappedSize);
    }

    // Returns false when the path is empty, cannot be opened, is not a regular file or is empty;
    // the caller then reads the file through FileUtils. A length of 0 is excluded beforehand
    // because mmap refuses it.
    bool map(const std::string& path)
    {
        const int descriptor = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) return false;
        struct stat info {};
        if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            void* at = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
            if (at != MAP_FAILED) {
                mapped = at;
                mappedSize = size_t(info.st_size);
            }
        }
        // The mapping stays valid after its descriptor is closed, so no descriptor is held for the
        // life of the font.
        close(descriptor);
        return mapped != nullptr;
    }
    const unsigned char* bytes() const
    {
        return mapped != nullptr ? static_cast<const unsigned char*>(mapped) : data.getBytes();
    }
    size_t size() const { return mapped != nullptr ? mappedSize : size_t(data.getSize()); }

    Data data;
    void* mapped = nullptr;
    size_t mappedSize = 0;
    // Counts the fonts using these bytes. It starts at 0, and retainFontData adds the first user.
    int referenceCount = 0;
};

FT_Library s_library = nullptr;
bool s_initialized = false;
// Bumped by every shutdown: faces and file references of an older lifetime are gone already.
unsigned int s_generation = 1;
// Keyed by the font name as given, so fonts of one file at different sizes share its bytes. The
// entries are held by pointer and do not move when the table grows.
std::unordered_map<std::string, std::unique_ptr<FontDataRef>> s_fontData;

float contentScale() { return Director::getInstance()->getContentScaleFactor(); }

// "!" to "~" in code order.
std::string printableAscii()
{
    std::string text;
    for (char c = '!'; c <= '~'; ++c) text += c;
    return text;
}

// Builds UTF-8 text: the printable ASCII characters, U+00A1 to U+00FE, and a final space.
std::string latin1Glyphs()
{
    std::string text = "\"!";
    for (char c = '#'; c <= '~'; ++c) text += c;
    for (char32_t c = 0xA1; c <= 0xFE; ++c) {
        // Two-byte UTF-8: the top bits go into the lead byte and the low six into the second.
        // U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
        text += char(0xC0 | (c >> 6));
        text += char(0x80 | (c & 0x3F));
    }
    return text + " ";
}

// ---- distance maps (anti-aliased Euclidean distance transform with sub-pixel edge distances) ----

constexpr double kSqrt2 = 1.4142136;
// Distance of a texel whose nearest edge is not known yet.
constexpr double kUnknownDistance = 1000000.0;
// An update must shorten a distance by more than this, so the passes settle.
constexpr double kMinImprovement = 0.001;
// Offsets are stored in 16 bits, so no side of the working image may exceed this.
constexpr long kMaxDistanceMapSide = 32767;

// The buffers of one transform over a working image of width x height texels.
struct DistanceField {
    long width = 0;
    long height = 0;
    std::unique_ptr<double[]> image;
    std::unique_ptr<double[]> gradientX;
    std::unique_ptr<double[]> gradientY;
    std::unique_ptr<double[]> outside;
    std::unique_ptr<double[]> inside;
    std::unique_ptr<int16_t[]> offsetX;
    std::unique_ptr<int16_t[]> offsetY;

    // Every buffer starts zeroed, and no exception is thrown when memory runs out. On false some
    // buffers may be set; the unique_ptr members free them with the object.
    bool allocate(long w, long h)
    {
        width = w;
        height = h;
        const size_t count = size_t(w) * size_t(h);
        image.reset(new (std::nothrow) double[count]());
        gradientX.reset(new (std::nothrow) double[count]());
        gradientY.reset(new (std::nothrow) double[count]());
        outside.reset(new (std::nothrow) double[count]());
        inside.reset(new (std::nothrow) double[count]());
        offsetX.reset(new (std::nothrow) int16_t[count]());
        offsetY.reset(new (std::nothrow) int16_t[count]());
        return image && gradientX && gradientY && outside && inside && offsetX && offsetY;
    }
    size_t count() const { return size_t(width) * size_t(height); }
};

// Gradient direction at the edge texels (0 < value < 1) away from the image border; zero elsewhere.
void computeGradient(DistanceField& field)
{
    const long w = field.width;
    const double* img = field.image.get();
    std::fill_n(field.gradientX.get(), field.count(), 0.0);
    std::fill_n(field.gradientY.get(), field.count(), 0.0);
    // The outermost texels are left out because the sums below read all eight neighbours.
    for (long y = 1; y < field.height - 1; ++y) {
        for (long x = 1; x < w - 1; ++x) {
            const long k = y * w + x;
            if (img[k] <= 0.0 || img[k] >= 1.0) continue;
            const double tl = img[k - w - 1], t = img[k - w], tr = img[k - w + 1];
            const double l = img[k - 1], r = img[k + 1];
            const double bl = img[k + w - 1], b = img[k + w], br = img[k + w + 1];
            // The direction points towards higher coverage. With columns 0, 0.5 and 1 from left to
            // right, gx is 1 + 1.414 + 1 = 3.414 and gy cancels to 0, which normalises to (1, 0).
            double gx = -tl - kSqrt2 * l - bl + tr + kSqrt2 * r + br;
            // The vertical component mirrors the horizontal one, so a straight vertical edge has no y gradient.
            double gy = -tl - kSqrt2 * t - tr + bl + kSqrt2 * b + br;
            const double length = std::sqrt(gx * gx + gy * gy);
            // A symmetric neighbourhood sums to zero; it keeps the zero vector, which edgeDistance
            // handles, rather than dividing by zero.
            if (length > 0.0) {
                gx /= length;
                gy /= length;
            }
            field.gradientX[size_t(k)] = gx;
            field.gradientY[size_t(k)] = gy;
        }
    }
}

// Distance from a texel's centre to the edge crossing it, from its coverage a along direction (gx, gy).
double edgeDistance(double gx, double gy, double a)
{
    // For an edge along an axis the covered part is a rectangle, so a coverage of 0.25 puts the
    // edge 0.25 from the centre. A zero gradient takes this path too.
    if (gx == 0.0 || gy == 0.0) return 0.5 - a;
    const double length = std::sqrt(gx * gx + gy * gy);
    gx = std::fabs(gx / length);
    gy = std::fabs(gy / length);
    // By symmetry one octant is enough: signs are dropped and the larger component is put first,
    // which also keeps the divisor below from being the smaller one.
    if (gx < gy) std::swap(gx, gy);
    // a1 is the coverage at which the line reaches a second corner. Below it the covered part is a
    // triangle, above 1 - a1 the uncovered part is one, and in between the distance is linear in
    // a. On a diagonal a1 is 0.5, and a coverage of 0.125 gives 0.707 - 0.354 = 0.354.
    const double a1 = 0.5 * gy / gx;
    if (a < a1) return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    if (a < 1.0 - a1) return (0.5 - a) * gx;
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// Distance to the edge texel that texel c takes its distance from, seen at the candidate offset (xi, yi).
double distanceThrough(const DistanceField& field, long c, int xi, int yi)
{
    // Offsets run from the edge texel to the texel that uses it, so subtracting them from c's
    // index leads back to the edge texel.
    const long edge = c - field.offsetX[size_t(c)] - long(field.offsetY[size_t(c)]) * field.width;
    const double a = std::clamp(field.image[size_t(edge)], 0.0, 1.0);
    // Texel c has no edge yet and still points at an empty texel, so it has nothing to offer.
    if (a == 0.0) return kUnknownDistance;
    const double di = std::sqrt(double(xi) * xi + double(yi) * yi);
    // A zero offset means the candidate is the edge texel itself, where no direction can be taken
    // from the offset and the stored gradient serves instead.
    if (di == 0.0) return di + edgeDistance(field.gradientX[size_t(edge)], field.gradientY[size_t(edge)], a);
    // The line to the edge texel stands in for the edge's normal. One step from a fully covered
    // texel gives 1 + (0.5 - 1) = 0.5, the distance from the centre to the shared side.
    return di + edgeDistance(xi, yi, a);
}

// Takes the distance through neighbour c when it is shorter; (stepX, stepY) leads from c's offset to i's.
bool relax(DistanceField& field, double* dist, long i, long c, int stepX, int stepY)
{
    const int xi = field.offsetX[size_t(c)] + stepX;
    const int yi = field.offsetY[size_t(c)] + stepY;
    const double candidate = distanceThrough(field, c, xi, yi);
    // Without this margin, rounding could keep producing tiny gains and the loop in transform
    // might not end.
    if (candidate >= dist[i] - kMinImprovement) return false;
    dist[i] = candidate;
    field.offsetX[size_t(i)] = int16_t(xi);
    field.offsetY[size_t(i)] = int16_t(yi);
    return true;
}

// Rows 1 ... height - 1 top to bottom, each left to right from above and left, then right to left.
bool forwardPass(DistanceField& field, double* dist)
{
    const long w = field.width;
    bool changed = false;
    for (long y = 1; y < field.height; ++y) {
        const long row = y * w;
        long i = row;
        // The first column has no left neighbour: i - 1 would be the last texel of the row above.
        // The last column is handled apart for the same reason on its right side.
        if (dist[i] > 0.0) {
            changed |= relax(field, dist, i, i - w, 0, 1);
            changed |= relax(field, dist, i, i - w + 1, -1, 1);
        }
        for (i = row + 1; i < row + w - 1; ++i) {
            if (dist[i] <= 0.0) continue;
            changed |= relax(field, dist, i, i - 1, 1, 0);
            changed |= relax(field, dist, i, i - w - 1, 1, 1);
            changed |= relax(field, dist, i, i - w, 0, 1);
            changed |= relax(field, dist, i, i - w + 1, -1, 1);
        }
        i = row + w - 1;
        if (dist[i] > 0.0) {
            changed |= relax(field, dist, i, i - 1, 1, 0);
            changed |= relax(field, dist, i, i - w - 1, 1, 1);
            changed |= relax(field, dist, i, i - w, 0, 1);
        }
        // Carries distances leftwards within the row, which the left-to-right sweep cannot do. It
        // starts at the second-last column because each texel reads the one to its right.
        for (i = row + w - 2; i >= row; --i) {
            if (dist[i] > 0.0) changed |= relax(field, dist, i, i + 1, -1, 0);
        }
    }
    return changed;
}

// Rows height - 2 ... 0 bottom to top, each right to left from below and right, then left to right.
bool backwardPass(DistanceField& field, double* dist)
{
    const long w = field.width;
    bool changed = false;
    for (long y = field.height - 2; y >= 0; --y) {
        const long row = y * w;
        long i = row + w - 1;
        if (dist[i] > 0.0) {
            changed |= relax(field, dist, i, i + w, 0, -1);
            changed |= relax(field, dist, i, i + w - 1, 1, -1);
        }
        for (i = row + w - 2; i > row; --i) {
            if (dist[i] <= 0.0) continue;
            changed |= relax(field, dist, i, i + 1, -1, 0);
            changed |= relax(field, dist, i, i + w + 1, -1, -1);
            changed |= relax(field, dist, i, i + w, 0, -1);
            changed |= relax(field, dist, i, i + w - 1, 1, -1);
        }
        i = row;
        if (dist[i] > 0.0) {
            changed |= relax(field, dist, i, i + 1, -1, 0);
            changed |= relax(field, dist, i, i + w + 1, -1, -1);
            changed |= relax(field, dist, i, i + w, 0, -1);
        }
        for (i = row + 1; i < row + w; ++i) {
            if (dist[i] > 0.0) changed |= relax(field, dist, i, i - 1, 1, 0);
        }
    }
    return changed;
}

// Distance of every texel to the nearest edge of the covered area; negative values become 0.
void transform(DistanceField& field, double* dist)
{
    const double* img = field.image.get();
    for (size_t i = 0; i < field.count(); ++i) {
        // Every texel starts by pointing at itself. The reset matters because the outside and
        // inside runs share the offset buffers.
        field.offsetX[i] = field.offsetY[i] = 0;
        if (img[i] <= 0.0) dist[i] = kUnknownDistance;
        else if (img[i] < 1.0) dist[i] = edgeDistance(field.gradientX[i], field.gradientY[i], img[i]);
        else dist[i] = 0.0;
    }
    bool changed = true;
    while (changed) {
        changed = forwardPass(field, dist);
        // The pass stands before the || so that it always runs; the other way round, a change in
        // the forward pass would skip it.
        changed = backwardPass(field, dist) || changed;
    }
    // Edge texels more than half covered hold negative distances, such as 0.5 - 0.75 = -0.25.
    // makeDistanceMap subtracts one field from the other and counts each side from 0.
    for (size_t i = 0; i < field.count(); ++i) dist[i] = std::max(dist[i], 0.0);
}

} // namespace

FontFreeType* FontFreeType::create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, float outline)
{
    auto* font = new (std::nothrow) FontFreeType(distanceFieldEnabled, outline);
    if (font == nullptr) return nullptr;
    font->_usedGlyphs = glyphs;
    // A null pointer must not be assigned to a std::string, so the custom text is taken only when
    // there is one.
    if (glyphs == GlyphCollection::CUSTOM && customGlyphs != nullptr) font->_customGlyphs = customGlyphs;
    if (!font->createFontObject(fontName, fontSize)) {
        // The destructor gives back whatever createFontObject had taken before it failed, so that
        // function can return at any step without cleaning up.
        delete font;
        return nullptr;
    }
    font->autorelease();
    return font;
}

bool FontFreeType::initFreeType()
{
    if (s_initialized) return true;
    if (FT_Init_FreeType(&s_library) != 0) {
        log("FontFreeType: cannot initialise FreeType");
        return false;
    }
    s_initialized = true;
    return true;
}

// Initialises the library on first use. Callers must expect null when that fails.
FT_Library FontFreeType::getFTLibrary()
{
    initFreeType();
    return s_library;
}

void FontFreeType::shutdownFreeType()
{
    if (!s_initialized) return;
    // Also destroys the faces still open in this library. It comes before the byte table is
    // cleared because those faces read their tables from those bytes.
    FT_Done_FreeType(s_library);
    s_library = nullptr;
    s_fontData.clear();
    s_initialized = false;
    // Fonts that outlive the shutdown now hold an older number, so their destructors leave the
    // freed objects alone, even if the library has been started again since.
    ++s_generation;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, float outline)
    : _distanceFieldEnabled(distanceFieldEnabled)
    , _libraryGeneration(s_generation)
{
    if (outline <= 0) return;
    // Points become pixels here, the unit in which the glyph images are measured.
    _outlineSize = outline * contentScale();
    FT_Library library = getFTLibrary();
    if (library == nullptr || FT_Stroker_New(library, &_stroker) != 0) {
        // Without a stroker getGlyphBitmapWithOutline returns null, and composeWithOutline then
        // reports an empty glyph.
        _stroker = nullptr;
        return;
    }
    // The radius is in 1/64 pixel: an outline of 2 points at scale 2 is 4 pixels, passed as 256.
    FT_Stroker_Set(_stroker, FT_Fixed(_outlineSize * 64), FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
}

FontFreeType::~FontFreeType()
{
    // After a shutdown the face and the file bytes are gone, and the stroker's allocator with the library.
    const bool sameLibrary = s_initialized && _libraryGeneration == s_generation;
    if (!sameLibrary) return;
    if (_stroker != nullptr) FT_Stroker_Done(_stroker);
    // The face goes before the bytes, since it reads from them until it is closed.
    if (_fontRef != nullptr) FT_Done_Face(_fontRef);
    if (_holdsFontData) releaseFontData(_fontName);
}

// Each success must be matched by one releaseFontData with the same name. The bytes stay at their
// address until the last user is gone; a failure adds no entry and takes no reference.
bool FontFreeType::retainFontData(const std::string& fontName, const unsigned char*& bytes, size_t& size)
{
    auto found = s_fontData.find(fontName);
    if (found == s_fontData.end()) {
        auto entry = std::make_unique<FontDataRef>();
        if (!entry->map(FileUtils::getInstance()->fullPathForFilename(fontName))) {
            entry->data = FileUtils::getInstance()->getDataFromFile(fontName);
            if (entry->data.isNull()) return false;
        }
        found = s_fontData.emplace(fontName, std::move(entry)).first;
    }
    ++found->second->referenceCount;
    bytes = found->second->bytes();
    size = found->second->size();
    return true;
}

void FontFreeType::releaseFontData(const std::string& fontName)
{
    auto found = s_fontData.find(fontName);
    if (found == s_fontData.end()) return;
    // Dropping the last user erases the entry, which unmaps or frees the bytes.
    if (--found->second->referenceCount <= 0) s_fontData.erase(found);
}

// Runs in a fixed order: library, bytes, face, character map, size. Each acquired resource is
// recorded in a member at once, so the destructor can give it back if a later step fails.
bool FontFreeType::createFontObject(const std::string& fontName, float fontSize)
{
    _fontName = fontName;
    if (!initFreeType()) return false;
    _libraryGeneration = s_generation;
    const unsigned char* bytes = nullptr;
    size_t byteCount = 0;
    if (!retainFontData(fontName, bytes, byteCount)) {
        log("FontFreeType: cannot read font file %s", fontName.c_str());
        return false;
    }
    _holdsFontData = true;
    FT_Face face = nullptr;
    // FreeType does not copy the buffer, which is why this font keeps its reference to the bytes
    // as long as the face is open.
    if (FT_New_Memory_Face(s_library, bytes, FT_Long(byteCount), 0, &face) != 0) {
        log("FontFreeType: FreeType cannot open %s", fontName.c_str());
        return false;
    }
    _fontRef = face;
    if (!selectCharMap()) {
        log("FontFreeType: no usable character map in %s", fontName.c_str());
        return false;
    }
    // Sizes are in 1/64 point, and at 72 dpi a point is a pixel. Size 12 at scale 2 gives 12 x 64
    // x 2 = 1536, that is 24 pixels.
    const FT_F26Dot6 size = FT_F26Dot6(fontSize * 64.0f * contentScale());
    if (FT_Set_Char_Size(face, size, size, 72, 72) != 0) {
        log("FontFreeType: size %.2f refused for %s", fontSize, fontName.c_str());
        return false;
    }
    // The descender is negative below the baseline, so subtracting it adds its depth: 1472 -
    // (-384) = 1856, and 1856 >> 6 is 29 pixels.
    _lineHeight = int((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
    return true;
}

// Prefers Unicode. Otherwise it settles for the first map with a known encoding and records that
// encoding; if that map cannot be selected, the later ones are not tried.
bool FontFreeType::selectCharMap()
{
    if (FT_Select_Charmap(_fontRef, FT_ENCODING_UNICODE) == 0) return true;
    for (int i = 0; i < _fontRef->num_charmaps; ++i) {
        const FT_Encoding encoding = _fontRef->charmaps[i]->encoding;
        if (encoding == FT_ENCODING_NONE) continue;
        _encoding = encoding;
        return FT_Select_Charmap(_fontRef, encoding) == 0;
    }
    return false;
}

// Makes the atlas once; later calls return the same pointer without adding a reference. An atlas
// without its first texture counts as a failure and is released.
FontAtlas* FontFreeType::createFontAtlas()
{
    if (_fontAtlas != nullptr) return _fontAtlas;
    _fontAtlas = new (std::nothrow) FontAtlas(*this);
    if (_fontAtlas == nullptr || _fontAtlas->getTexture(0) == nullptr) {
        log("FontFreeType: cannot make the atlas of %s", _fontName.c_str());
        if (_fontAtlas != nullptr) _fontAtlas->release();
        _fontAtlas = nullptr;
        return nullptr;
    }
    // Fixed collections are rendered up front, while DYNAMIC starts with no letters prepared. Text
    // that is not valid UTF-8 is skipped and the atlas is still returned.
    if (_usedGlyphs != GlyphCollection::DYNAMIC) {
        std::u32string utf32;
        if (StringUtils::UTF8ToUTF32(glyphCollectionText(), utf32)) _fontAtlas->prepareLetterDefinitions(utf32);
    }
    return _fontAtlas;
}

std::string FontFreeType::glyphCollectionText() const
{
    switch (_usedGlyphs) {
    case GlyphCollection::ASCII_BASIC: return printableAscii() + " ";
    case GlyphCollection::LATIN1: return latin1Glyphs();
    case GlyphCollection::CUSTOM: return _customGlyphs;
    default: return std::string();
    }
}

// Allocates one zeroed entry per letter for the caller to free with delete[]. Entry i + 1 holds
// the kerning between letters i and i + 1, so entry 0 stays 0, as do the others in a font without
// kerning data.
int* FontFreeType::getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const
{
    if (_fontRef == nullptr) return nullptr;
    outNumLetters = int(text.length());
    if (outNumLetters == 0) return nullptr;
    int* kernings = new (std::nothrow) int[outNumLetters]();
    if (kernings == nullptr) return nullptr;
    if (FT_HAS_KERNING(_fontRef) && outNumLetters > 1) {
        for (int i = 0; i < outNumLetters - 1; ++i) {
            kernings[i + 1] = getHorizontalKerningForChars(text[i], text[i + 1]);
        }
    }
    return kernings;
}

int FontFreeType::getHorizontalKerningForChars(uint64_t firstChar, uint64_t secondChar) const
{
    const FT_UInt first = FT_Get_Char_Index(_fontRef, FT_ULong(firstChar));
    // Index 0 is the missing glyph, for which a pair has no meaningful kerning.
    if (first == 0) return 0;
    const FT_UInt second = FT_Get_Char_Index(_fontRef, FT_ULong(secondChar));
    if (second == 0) return 0;
    FT_Vector kerning;
    if (FT_Get_Kerning(_fontRef, first, second, FT_KERNING_DEFAULT, &kerning) != 0) return 0;
    // From 1/64 pixel to whole pixels.
    return int(kerning.x >> 6);
}

int FontFreeType::getFontAscender() const
{
    return _fontRef == nullptr ? 0 : int(_fontRef->size->metrics.ascender >> 6);
}

// Without an outline the result is the glyph slot's own buffer, valid until the next glyph is
// loaded and not to be freed. A glyph composed with an outline is a new[] array that the caller
// must free; renderCharAt does so.
unsigned char* FontFreeType::getGlyphBitmap(uint64_t theChar, long& outWidth, long& outHeight, Rect& outRect,
                                            int& xAdvance)
{
    outWidth = outHeight = 0;
    outRect = Rect(0, 0, 0, 0);
    xAdvance = 0;
    FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT;
    // Hinting would bend the shape to the pixel grid of this one size, while a distance map is
    // meant to be drawn at other sizes.
    if (_distanceFieldEnabled) flags |= FT_LOAD_NO_HINTING;
    if (_fontRef == nullptr || FT_Load_Char(_fontRef, FT_ULong(theChar), flags) != 0) return nullptr;

    const FT_GlyphSlot slot = _fontRef->glyph;
    const FT_Glyph_Metrics& metrics = slot->metrics;
    // FreeType measures the bearing upwards from the baseline and the rectangle counts downwards,
    // hence the sign: a top 20 pixels above the baseline gives y = -20.
    outRect = Rect(float(metrics.horiBearingX >> 6), float(-(metrics.horiBearingY >> 6)), float(metrics.width >> 6),
                   float(metrics.height >> 6));
    xAdvance = int(slot->metrics.horiAdvance >> 6);
    outWidth = long(slot->bitmap.width);
    outHeight = long(slot->bitmap.rows);
    // The page copy reads packed 8-bit rows; other pixel layouts (embedded mono or colour bitmaps) would be
    // read past their end, so such glyphs keep their advance and draw nothing.
    const FT_Bitmap& bitmap = slot->bitmap;
    if (outWidth > 0 && (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch != int(bitmap.width))) {
        log("FontFreeType: glyph %llu of %s has an unsupported bitmap layout", (unsigned long long)theChar,
            _fontName.c_str());
        outWidth = outHeight = 0;
        outRect.size = Size(0, 0);
        return nullptr;
    }
    if (_outlineSize <= 0 || outWidth == 0 || outHeight == 0) return bitmap.buffer;

    // A copy is needed because composing loads the character again, which reuses the slot and its
    // bitmap.
    auto* glyph = new (std::nothrow) unsigned char[size_t(outWidth * outHeight)];
    if (glyph == nullptr) return nullptr;
    std::memcpy(glyph, bitmap.buffer, size_t(outWidth * outHeight));
    return composeWithOutline(theChar, glyph, outWidth, outHeight, outRect, xAdvance);
}

// Takes over the glyph array and frees it on every path. The result holds two bytes per pixel,
// outline coverage first and glyph coverage second, over the union of both boxes; the sizes and
// the rectangle are updated to that union.
unsigned char* FontFreeType::composeWithOutline(uint64_t theChar, unsigned char* glyph, long& outWidth,
                                                long& outHeight, Rect& outRect, int& xAdvance)
{
    FT_BBox bbox;
    unsigned char* outline = getGlyphBitmapWithOutline(theChar, bbox);
    if (outline == nullptr) {
        delete[] glyph;
        outWidth = outHeight = 0;
        outRect = Rect(0, 0, 0, 0);
        xAdvance = 0;
        return nullptr;
    }
    // The box is already rounded to whole pixels, so the shifts lose nothing. Here y points up,
    // and the maximum is the top row.
    const long outlineMinX = long(bbox.xMin >> 6), outlineMaxX = long(bbox.xMax >> 6);
    const long outlineMinY = long(bbox.yMin >> 6), outlineMaxY = long(bbox.yMax >> 6);
    const long outlineWidth = outlineMaxX - outlineMinX, outlineHeight = outlineMaxY - outlineMinY;
    const long glyphWidth = outWidth, glyphHeight = outHeight;
    const long left = long(outRect.origin.x), top = long(-outRect.origin.y);
    // For a 10 x 12 glyph at left 1, top 12 and an outline box of x -1 to 13, y -2 to 14, the
    // union starts at left -1, top 14 and measures 14 x 16.
    const long blendLeft = std::min(outlineMinX, left);
    const long blendTop = std::max(outlineMaxY, top);
    const long blendWidth = std::max(outlineMaxX, left + glyphWidth) - blendLeft;
    const long blendHeight = blendTop - std::min(outlineMinY, top - glyphHeight);

    // Adding the outline size cancels the rise the outline causes: with a size of 2 and a top of
    // 14, y is -12, the same as for the 12-pixel-high glyph without an outline.
    outRect.origin = Vec2(float(blendLeft), _outlineSize - float(blendTop));
    unsigned char* image = nullptr;
    if (blendWidth > 0 && blendHeight > 0) {
        image = new (std::nothrow) unsigned char[size_t(blendWidth * blendHeight * 2)]();
    }
    if (image != nullptr) {
        // Offsets of the outline's top-left corner inside the union. Both images store their top
        // row first, so the vertical offset is measured down from blendTop.
        const long outlineX = outlineMinX - blendLeft, outlineY = blendTop - outlineMaxY;
        for (long row = 0; row < outlineHeight; ++row) {
            for (long col = 0; col < outlineWidth; ++col) {
                image[((outlineY + row) * blendWidth + outlineX + col) * 2] = outline[row * outlineWidth + col];
            }
        }
        // In the example above the glyph starts at column 1 - (-1) = 2 and row 14 - 12 = 2, which
        // centres it in its outline.
        const long glyphX = left - blendLeft, glyphY = blendTop - top;
        for (long row = 0; row < glyphHeight; ++row) {
            for (long col = 0; col < glyphWidth; ++col) {
                image[((glyphY + row) * blendWidth + glyphX + col) * 2 + 1] = glyph[row * glyphWidth + col];
            }
        }
    }
    outRect.size = Size(float(blendWidth), float(blendHeight));
    outWidth = blendWidth;
    outHeight = blendHeight;
    delete[] outline;
    delete[] glyph;
    return image;
}

// Renders the glyph grown by the stroker's radius and returns a new[] array the caller frees. bbox
// receives the place of that image relative to the glyph origin, in 1/64 pixel.
unsigned char* FontFreeType::getGlyphBitmapWithOutline(uint64_t code, FT_BBox& bbox)
{
    if (_fontRef == nullptr || _stroker == nullptr) return nullptr;
    // Embedded bitmaps are refused because only a vector outline can be stroked.
    if (FT_Load_Char(_fontRef, FT_ULong(code), FT_LOAD_NO_BITMAP) != 0) return nullptr;
    if (_fontRef->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(_fontRef->glyph, &glyph) != 0) return nullptr;
    // Takes the outer border only; the last argument lets FreeType destroy the original glyph and
    // put the stroked one in its place.
    FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1);
    // The cast below is valid only for an outline glyph.
    if (glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    // Grid fitting widens the box to whole pixels, so the width and rows computed from it are
    // exact.
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &bbox);
    const long width = long((bbox.xMax - bbox.xMin) >> 6);
    const long rows = long((bbox.yMax - bbox.yMin) >> 6);
    // At least one byte, so that a glyph without area still gives a pointer that is not null.
    // Zeroed, because the renderer writes only the covered spans.
    auto* buffer = new (std::nothrow) unsigned char[size_t(std::max(1L, width * rows))]();
    if (buffer == nullptr) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    FT_Bitmap bitmap;
    FT_Bitmap_Init(&bitmap);
    bitmap.buffer = buffer;
    bitmap.width = unsigned(width);
    bitmap.rows = unsigned(rows);
    // A positive pitch makes the first row of the buffer the top one, the order composeWithOutline
    // expects.
    bitmap.pitch = int(width);
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    bitmap.num_grays = 256;
    FT_Raster_Params params;
    std::memset(&params, 0, sizeof(params));
    params.source = outline;
    params.target = &bitmap;
    params.flags = FT_RASTER_FLAG_AA;
    // Moves the lower left corner of the box to the origin, where the bitmap starts. bbox itself
    // keeps the old position for the caller.
    FT_Outline_Translate(outline, -bbox.xMin, -bbox.yMin);
    FT_Outline_Render(s_library, outline, &params);
    FT_Done_Glyph(glyph);
    return buffer;
}

// Returns a new[] array larger than the glyph by the spread on each side, which the caller frees;
// null for an empty or oversized glyph or when memory runs out. Runs the transform twice, on the
// coverage and on its inverse, to get distances on both sides of the edge.
unsigned char* FontFreeType::makeDistanceMap(const unsigned char* img, long width, long height)
{
    const long spread = DistanceMapSpread;
    // The limit applies to the padded image, so the spread is taken off both sides of it before
    // comparing.
    const bool sized = img != nullptr && width > 0 && height > 0 && width <= kMaxDistanceMapSide - 2 * spread &&
                       height <= kMaxDistanceMapSide - 2 * spread;
    if (!sized) {
        log("FontFreeType: no distance map for a glyph of %ld x %ld", width, height);
        return nullptr;
    }
    DistanceField field;
    const long outWidth = width + 2 * spread, outHeight = height + 2 * spread;
    auto* out = new (std::nothrow) unsigned char[size_t(outWidth) * size_t(outHeight)];
    if (out == nullptr || !field.allocate(outWidth, outHeight)) {
        log("FontFreeType: out of memory for a distance map of %ld x %ld", width, height);
        delete[] out;
        return nullptr;
    }
    // The glyph is centred, spread texels in from every side, as the atlas offsets of its cell expect.
    for (long y = 0; y < height; ++y) {
        for (long x = 0; x < width; ++x) {
            field.image[size_t((y + spread) * outWidth + x + spread)] = img[y * width + x] / 255.0;
        }
    }
    computeGradient(field);
    transform(field, field.outside.get());
    // Inverting the coverage turns the inside into the outside, so the same code measures how deep
    // a covered texel lies. The gradients have to be computed again, as they point the other way.
    for (size_t i = 0; i < field.count(); ++i) field.image[i] = 1.0 - field.image[i];
    computeGradient(field);
    transform(field, field.inside.get());
    for (size_t i = 0; i < field.count(); ++i) {
        // The edge is 128 and each texel of distance counts 16. The first texel outside a sharp
        // straight edge has distance 0.5 and gets 120, its neighbour inside gets 136, and from 8
        // texels outside on the value is 0.
        const double value = 128.0 - 16.0 * (field.outside[i] - field.inside[i]);
        out[i] = static_cast<unsigned char>(std::clamp(value, 0.0, 255.0));
    }
    return out;
}

// The page buffer must hold pageWidth x pageHeight pixels of bytesPerPixel bytes, and the position
// must not be negative.
void FontFreeType::copyIntoPage(unsigned char* dest, int posX, int posY, const unsigned char* image, long width,
                                long height, int bytesPerPixel)
{
    const long pageWidth = FontAtlas::CacheTextureWidth, pageHeight = FontAtlas::CacheTextureHeight;
    // Clipped to the page so that no glyph writes outside the page buffer.
    const long columns = std::min(width, pageWidth - posX);
    const long rows = std::min(height, pageHeight - posY);
    for (long row = 0; row < rows && columns > 0; ++row) {
        // The source advances by the full glyph width even when fewer columns are copied, so
        // clipped rows stay aligned.
        std::memcpy(dest + ((posY + row) * pageWidth + posX) * bytesPerPixel, image + row * width * bytesPerPixel,
                    size_t(columns * bytesPerPixel));
    }
}

// Must be given the bitmap from getGlyphBitmap of the same font, because the outline setting
// decides both the pixel layout and who owns the buffer.
void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                                long bitmapHeight)
{
    if (_outlineSize > 0) {
        // Outlined glyphs are two-channel images on two-channel pages; they take no distance map.
        copyIntoPage(dest, posX, posY, bitmap, bitmapWidth, bitmapHeight, 2);
        delete[] bitmap;
        return;
    }
    if (!_distanceFieldEnabled) {
        // The bitmap belongs to FreeType's glyph slot here and is not freed.
        copyIntoPage(dest, posX, posY, bitmap, bitmapWidth, bitmapHeight, 1);
        return;
    }
    unsigned char* map = makeDistanceMap(bitmap, bitmapWidth, bitmapHeight);
    // The page stays as it was; makeDistanceMap has already logged the reason.
    if (map == nullptr) return;
    // The map covers the spread around the glyph, so the caller has to reserve a cell with that
    // margin; posX and posY name the corner of the margin, not of the glyph.
    copyIntoPage(dest, posX, posY, map, bitmapWidth + 2 * DistanceMapSpread, bitmapHeight + 2 * DistanceMapSpread, 1);
    delete[] map;
}

} // namespace engine
