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
#include <cstring>
#include <new>
#include <unordered_map>

namespace engine {

namespace {

struct FontDataRef {
    Data data;
    int referenceCount = 0;
};

FT_Library s_library = nullptr;
bool s_initialized = false;
// Bumped by every shutdown: faces and file references of an older lifetime are gone already.
unsigned int s_generation = 1;
std::unordered_map<std::string, FontDataRef> s_fontData;

float contentScale() { return Director::getInstance()->getContentScaleFactor(); }

// "!" to "~" in code order.
std::string printableAscii()
{
    std::string text;
    for (char c = '!'; c <= '~'; ++c) text += c;
    return text;
}

std::string latin1Glyphs()
{
    std::string text = "\"!";
    for (char c = '#'; c <= '~'; ++c) text += c;
    for (char32_t c = 0xA1; c <= 0xFE; ++c) {
        text += char(0xC0 | (c >> 6));
        text += char(0x80 | (c & 0x3F));
    }
    return text + " ";
}

} // namespace

FontFreeType* FontFreeType::create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, float outline)
{
    auto* font = new (std::nothrow) FontFreeType(distanceFieldEnabled, outline);
    if (font == nullptr) return nullptr;
    font->_usedGlyphs = glyphs;
    if (glyphs == GlyphCollection::CUSTOM && customGlyphs != nullptr) font->_customGlyphs = customGlyphs;
    if (!font->createFontObject(fontName, fontSize)) {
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

FT_Library FontFreeType::getFTLibrary()
{
    initFreeType();
    return s_library;
}

void FontFreeType::shutdownFreeType()
{
    if (!s_initialized) return;
    FT_Done_FreeType(s_library);
    s_library = nullptr;
    s_fontData.clear();
    s_initialized = false;
    ++s_generation;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, float outline)
    : _distanceFieldEnabled(distanceFieldEnabled)
    , _libraryGeneration(s_generation)
{
    if (outline <= 0) return;
    _outlineSize = outline * contentScale();
    FT_Library library = getFTLibrary();
    if (library == nullptr || FT_Stroker_New(library, &_stroker) != 0) {
        _stroker = nullptr;
        return;
    }
    FT_Stroker_Set(_stroker, FT_Fixed(_outlineSize * 64), FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
}

FontFreeType::~FontFreeType()
{
    // After a shutdown the face and the file bytes are gone, and the stroker's allocator with the library.
    const bool sameLibrary = s_initialized && _libraryGeneration == s_generation;
    if (!sameLibrary) return;
    if (_stroker != nullptr) FT_Stroker_Done(_stroker);
    if (_fontRef != nullptr) FT_Done_Face(_fontRef);
    if (_holdsFontData) releaseFontData(_fontName);
}

const Data* FontFreeType::retainFontData(const std::string& fontName)
{
    auto found = s_fontData.find(fontName);
    if (found != s_fontData.end()) {
        ++found->second.referenceCount;
        return &found->second.data;
    }
    Data data = FileUtils::getInstance()->getDataFromFile(fontName);
    if (data.isNull()) return nullptr;
    FontDataRef& entry = s_fontData[fontName];
    entry.data = std::move(data);
    entry.referenceCount = 1;
    return &entry.data;
}

void FontFreeType::releaseFontData(const std::string& fontName)
{
    auto found = s_fontData.find(fontName);
    if (found == s_fontData.end()) return;
    if (--found->second.referenceCount <= 0) s_fontData.erase(found);
}

bool FontFreeType::createFontObject(const std::string& fontName, float fontSize)
{
    _fontName = fontName;
    if (!initFreeType()) return false;
    _libraryGeneration = s_generation;
    const Data* data = retainFontData(fontName);
    if (data == nullptr) {
        log("FontFreeType: cannot read font file %s", fontName.c_str());
        return false;
    }
    _holdsFontData = true;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(s_library, data->getBytes(), FT_Long(data->getSize()), 0, &face) != 0) {
        log("FontFreeType: FreeType cannot open %s", fontName.c_str());
        return false;
    }
    _fontRef = face;
    if (!selectCharMap()) {
        log("FontFreeType: no usable character map in %s", fontName.c_str());
        return false;
    }
    const FT_F26Dot6 size = FT_F26Dot6(fontSize * 64.0f * contentScale());
    if (FT_Set_Char_Size(face, size, size, 72, 72) != 0) {
        log("FontFreeType: size %.2f refused for %s", fontSize, fontName.c_str());
        return false;
    }
    _lineHeight = int((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
    return true;
}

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
    if (first == 0) return 0;
    const FT_UInt second = FT_Get_Char_Index(_fontRef, FT_ULong(secondChar));
    if (second == 0) return 0;
    FT_Vector kerning;
    if (FT_Get_Kerning(_fontRef, first, second, FT_KERNING_DEFAULT, &kerning) != 0) return 0;
    return int(kerning.x >> 6);
}

int FontFreeType::getFontAscender() const
{
    return _fontRef == nullptr ? 0 : int(_fontRef->size->metrics.ascender >> 6);
}

unsigned char* FontFreeType::getGlyphBitmap(uint64_t theChar, long& outWidth, long& outHeight, Rect& outRect,
                                            int& xAdvance)
{
    outWidth = outHeight = 0;
    outRect = Rect(0, 0, 0, 0);
    xAdvance = 0;
    FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT;
    if (_distanceFieldEnabled) flags |= FT_LOAD_NO_HINTING;
    if (_fontRef == nullptr || FT_Load_Char(_fontRef, FT_ULong(theChar), flags) != 0) return nullptr;

    const FT_GlyphSlot slot = _fontRef->glyph;
    const FT_Glyph_Metrics& metrics = slot->metrics;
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

    auto* glyph = new (std::nothrow) unsigned char[size_t(outWidth * outHeight)];
    if (glyph == nullptr) return nullptr;
    std::memcpy(glyph, bitmap.buffer, size_t(outWidth * outHeight));
    return composeWithOutline(theChar, glyph, outWidth, outHeight, outRect, xAdvance);
}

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
    const long outlineMinX = long(bbox.xMin >> 6), outlineMaxX = long(bbox.xMax >> 6);
    const long outlineMinY = long(bbox.yMin >> 6), outlineMaxY = long(bbox.yMax >> 6);
    const long outlineWidth = outlineMaxX - outlineMinX, outlineHeight = outlineMaxY - outlineMinY;
    const long glyphWidth = outWidth, glyphHeight = outHeight;
    const long left = long(outRect.origin.x), top = long(-outRect.origin.y);
    const long blendLeft = std::min(outlineMinX, left);
    const long blendTop = std::max(outlineMaxY, top);
    const long blendWidth = std::max(outlineMaxX, left + glyphWidth) - blendLeft;
    const long blendHeight = blendTop - std::min(outlineMinY, top - glyphHeight);

    outRect.origin = Vec2(float(blendLeft), _outlineSize - float(blendTop));
    unsigned char* image = nullptr;
    if (blendWidth > 0 && blendHeight > 0) {
        image = new (std::nothrow) unsigned char[size_t(blendWidth * blendHeight * 2)]();
    }
    if (image != nullptr) {
        const long outlineX = outlineMinX - blendLeft, outlineY = blendTop - outlineMaxY;
        for (long row = 0; row < outlineHeight; ++row) {
            for (long col = 0; col < outlineWidth; ++col) {
                image[((outlineY + row) * blendWidth + outlineX + col) * 2] = outline[row * outlineWidth + col];
            }
        }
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

unsigned char* FontFreeType::getGlyphBitmapWithOutline(uint64_t code, FT_BBox& bbox)
{
    if (_fontRef == nullptr || _stroker == nullptr) return nullptr;
    if (FT_Load_Char(_fontRef, FT_ULong(code), FT_LOAD_NO_BITMAP) != 0) return nullptr;
    if (_fontRef->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(_fontRef->glyph, &glyph) != 0) return nullptr;
    FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1);
    if (glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &bbox);
    const long width = long((bbox.xMax - bbox.xMin) >> 6);
    const long rows = long((bbox.yMax - bbox.yMin) >> 6);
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
    bitmap.pitch = int(width);
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    bitmap.num_grays = 256;
    FT_Raster_Params params;
    std::memset(&params, 0, sizeof(params));
    params.source = outline;
    params.target = &bitmap;
    params.flags = FT_RASTER_FLAG_AA;
    FT_Outline_Translate(outline, -bbox.xMin, -bbox.yMin);
    FT_Outline_Render(s_library, outline, &params);
    FT_Done_Glyph(glyph);
    return buffer;
}

void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                                long bitmapHeight)
{
    const long pageWidth = FontAtlas::CacheTextureWidth, pageHeight = FontAtlas::CacheTextureHeight;
    // Clipped to the page so that no glyph writes outside the page buffer.
    const long columns = std::min(bitmapWidth, pageWidth - posX);
    const long rows = std::min(bitmapHeight, pageHeight - posY);
    const int bytesPerPixel = _outlineSize > 0 ? 2 : 1;
    for (long row = 0; row < rows && columns > 0; ++row) {
        std::memcpy(dest + ((posY + row) * pageWidth + posX) * bytesPerPixel,
                    bitmap + row * bitmapWidth * bytesPerPixel, size_t(columns * bytesPerPixel));
    }
    if (_outlineSize > 0) delete[] bitmap;
}

} // namespace engine
