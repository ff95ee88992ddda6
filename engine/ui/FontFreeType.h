// engine::FontFreeType: a TrueType or OpenType font at one size, rendering single glyphs for its atlas.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H

#include <cstddef>
#include <string>

namespace engine {

class Data;

class FontFreeType : public Font {
public:
    // Pixels a distance-field glyph grows on each side.
    static constexpr int DistanceMapSpread = 3;

    // Loads fontName at fontSize points; customGlyphs is the glyph text for CUSTOM. Autoreleased, or null
    // when the file cannot be read, FreeType rejects it, it has no usable character map or the size fails.
    static FontFreeType* create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false, float outline = 0);
    // Frees the FreeType library and the shared font files; fonts made before stay harmless to destroy.
    static void shutdownFreeType();

    // Reads (or shares) the file, opens the face, picks a character map and sets the size.
    [[nodiscard]] bool createFontObject(const std::string& fontName, float fontSize);

    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const override;
    // Kerning between two letters in pixels; 0 when either has no glyph.
    int getHorizontalKerningForChars(uint64_t firstChar, uint64_t secondChar) const;
    // Ascender of the sized face, in pixels.
    int getFontAscender() const;
    int getFontMaxHeight() const override { return _lineHeight; }

    // The glyph of a code: an 8-bit bitmap owned by FreeType, or with an outline a two-byte-per-pixel image
    // owned by the caller (renderCharAt frees it). Null with zero sizes and advance when it cannot load.
    unsigned char* getGlyphBitmap(uint64_t theChar, long& outWidth, long& outHeight, Rect& outRect, int& xAdvance);
    // The stroked outside border of a glyph as a new 8-bit bitmap (delete[]) and its grid-fitted box.
    unsigned char* getGlyphBitmapWithOutline(uint64_t code, FT_BBox& bbox);
    // A signed distance field of an 8-bit coverage bitmap, (width + 2 x spread) x (height + 2 x spread) bytes with
    // the glyph centred: 128 on the outline, 16 per texel of distance, higher inside. A new array (delete[]);
    // null when a size is not positive, too large for the transform's 16-bit offsets, or memory runs out.
    static unsigned char* makeDistanceMap(const unsigned char* img, long width, long height);
    // Copies a glyph bitmap (or, for a distance-field font, its distance map) into a page at (posX, posY),
    // clipped to the page; frees composed images.
    void renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                      long bitmapHeight);

    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    // Outline thickness in pixels; 0 without an outline.
    float getOutlineSize() const { return _outlineSize; }
    FT_Encoding getEncoding() const { return _encoding; }
    const std::string& getFontName() const { return _fontName; }

protected:
    FontFreeType(bool distanceFieldEnabled, float outline);
    ~FontFreeType() override;

private:
    friend class FontAtlas;

    static bool initFreeType();
    static FT_Library getFTLibrary();
    // Takes one reference on the shared bytes of a file, mapping or reading it on first use; false when unreadable.
    static bool retainFontData(const std::string& fontName, const unsigned char*& bytes, size_t& size);
    static void releaseFontData(const std::string& fontName);

    // Copies rows of bytesPerPixel-wide pixels into a page at (posX, posY), clipped to the page.
    static void copyIntoPage(unsigned char* dest, int posX, int posY, const unsigned char* image, long width,
                             long height, int bytesPerPixel);

    bool selectCharMap();
    unsigned char* composeWithOutline(uint64_t theChar, unsigned char* glyph, long& outWidth, long& outHeight,
                                      Rect& outRect, int& xAdvance);
    // The collection's letters as UTF-8, or the custom text.
    std::string glyphCollectionText() const;

    FT_Face _fontRef = nullptr;
    FT_Stroker _stroker = nullptr;
    FT_Encoding _encoding = FT_ENCODING_UNICODE;
    std::string _fontName;
    bool _distanceFieldEnabled = false;
    float _outlineSize = 0.0f;
    int _lineHeight = 0;
    FontAtlas* _fontAtlas = nullptr;
    GlyphCollection _usedGlyphs = GlyphCollection::LATIN1;
    std::string _customGlyphs;
    // Which library lifetime the face and the file reference belong to (see shutdownFreeType).
    unsigned int _libraryGeneration = 0;
    bool _holdsFontData = false;
};

} // namespace engine
