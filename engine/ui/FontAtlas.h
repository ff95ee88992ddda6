// engine::FontAtlas: the glyphs of one font at one size and style, on 512 x 512 texture pages.
#pragma once

#include "engine/foundation/Ref.h"

#include <iconv.h>

#include <string>
#include <unordered_map>

namespace engine {

class Font;
class FontFreeType;
class Texture2D;

// Where one glyph lies on which page and how it is placed; U, V, width and height in points, offsets and
// advance in pixels.
struct FontLetterDefinition {
    float U = 0.0f;
    float V = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int textureID = 0;
    bool validDefinition = false;
    int xAdvance = 0;
};

class FontAtlas : public Ref {
public:
    static constexpr int CacheTextureWidth = 512;
    static constexpr int CacheTextureHeight = 512;
    // Posted with the atlas as user data when a purge drops its pages, then when it has a fresh page.
    static const char* const CMD_PURGE_FONTATLAS;
    static const char* const CMD_RESET_FONTATLAS;

    // Retains the font; a TrueType font gets an empty first page, other fonts add their own page.
    explicit FontAtlas(Font& theFont);
    ~FontAtlas() override;
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // Stores (replaces) the definition of a code point.
    void addLetterDefinition(char32_t utf32Char, const FontLetterDefinition& letterDefinition);
    // Copies the definition out; false when there is none, else whether it is valid.
    bool getLetterDefinitionForChar(char32_t utf32Char, FontLetterDefinition& letterDefinition) const;
    // Renders the letters not defined yet; false when nothing was new or the font cannot render on demand.
    bool prepareLetterDefinitions(const std::u32string& utf32Text);
    // Scales sizes and offsets of every definition (advance truncated); page positions stay.
    void scaleFontLetterDefinition(float scaleFactor);

    const std::unordered_map<int, Texture2D*>& getTextures() const { return _atlasTextures; }
    // Retains the texture as page slot.
    void addTexture(Texture2D* texture, int slot);
    // The page, or null.
    Texture2D* getTexture(int slot) const;
    float getLineHeight() const { return _lineHeight; }
    void setLineHeight(float newHeight) { _lineHeight = newHeight; }
    Font* getFont() const { return _font; }

    // Drops every page and definition of a TrueType atlas, starts a fresh page and posts the purge and reset
    // events; the atlas outlives the call even when the listeners give back every reference.
    void purgeTexturesAtlas();

private:
    friend class FontFreeType;
    friend class FontAtlasCache;

    // A fresh empty page 0 and page buffer in the font's format (no buffer for pages without pixels); false when
    // the page cannot be made.
    bool reinit();
    // Code point → the code the font is asked for, for the letters without a definition.
    std::unordered_map<char32_t, unsigned int> findNewCharacters(const std::u32string& utf32Text);
    void mapThroughGBK(const std::u32string& newChars, std::unordered_map<char32_t, unsigned int>& codes);
    // One glyph into the page buffer (opening pages as needed); false when no new page could be made.
    bool renderLetter(char32_t utf32Char, unsigned int code, int& startRow);
    bool openNewPage(int startRow);
    // The page's texture, from the page buffer or without pixels.
    bool makePage(Texture2D* texture) const;
    void uploadRows(int startRow, int endRow);
    int bytesPerPixel() const;

    std::unordered_map<int, Texture2D*> _atlasTextures;
    std::unordered_map<char32_t, FontLetterDefinition> _letterDefinitions;
    float _lineHeight = 0.0f;
    Font* _font = nullptr;
    FontFreeType* _fontFreeType = nullptr;
    iconv_t _iconv = reinterpret_cast<iconv_t>(-1);
    int _currentPage = 0;
    unsigned char* _currentPageData = nullptr;
    int _currentPageDataSize = CacheTextureWidth * CacheTextureHeight;
    // Made through the null back end, which draws nothing: pages without pixels (no buffer, no copies, no
    // uploads), the letters' places on them worked out as with GL.
    bool _pagesWithoutPixels = false;
    float _currentPageOrigX = 0.0f;
    float _currentPageOrigY = 0.0f;
    int _letterPadding = 0;
    int _letterEdgeExtend = 2;
    int _fontAscender = 0;
    bool _antialiasEnabled = true;
    int _currLineHeight = 0;
    // True while purgeTexturesAtlas holds its own reference, which is no user of the atlas.
    bool _purging = false;
};

} // namespace engine
