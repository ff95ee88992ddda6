// engine::FontAtlasCache: the process-wide table that shares glyph atlases between labels by font and style.
#pragma once

#include "engine/foundation/Vec2.h"
#include "engine/ui/Font.h"

#include <string>
#include <unordered_map>

namespace engine {

class FontAtlas;
class Texture2D;

// A TrueType font as a label asks for it.
struct TTFConfig {
    std::string fontFilePath;
    float fontSize = 12.0f;
    GlyphCollection glyphs = GlyphCollection::DYNAMIC;
    const char* customGlyphs = nullptr;
    bool distanceFieldEnabled = false;
    // Outline thickness in points; 0 = none.
    int outlineSize = 0;
    bool italics = false;
    bool bold = false;
    bool underline = false;
    bool strikethrough = false;

    TTFConfig(const std::string& filePath = "", float size = 12.0f,
              GlyphCollection glyphCollection = GlyphCollection::DYNAMIC, const char* customGlyphCollection = nullptr,
              bool useDistanceField = false, int outline = 0,
              bool useItalics = false, bool useBold = false, bool useUnderline = false, bool useStrikethrough = false)
        : fontFilePath(filePath), fontSize(size), glyphs(glyphCollection), customGlyphs(customGlyphCollection),
          distanceFieldEnabled(useDistanceField), outlineSize(outline), italics(useItalics), bold(useBold),
          underline(useUnderline), strikethrough(useStrikethrough)
    {
    }
};

class FontAtlasCache {
public:
    FontAtlasCache() = delete;

    // The cached atlas of the configuration, or a new one from a new font; null when either cannot be made.
    // The cache keeps the creation reference; a label retains what it gets and gives it back with
    // releaseFontAtlas.
    static FontAtlas* getFontAtlasTTF(const TTFConfig& config);
    // The cached atlas of a BMFont file at an image offset (pixels), or a new one; null when the file or its
    // page image cannot be loaded. Same ownership as getFontAtlasTTF.
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2());
    // The cached atlas of a char-map property list (keyed by the name as given), or a new one; null when the
    // list's image cannot be loaded. Same ownership as getFontAtlasTTF.
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    // The cached atlas of a char-map texture (keyed by its GL name) cut into cells of the item size (pixels)
    // from the first character, or a new one; null for a null texture or a cell size that is not positive.
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    // The same for an image file (keyed by the name as given); null when the image cannot be loaded.
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);
    // Gives back one reference; the entry goes with the last reference (the cache's own is given up only by a
    // purge). False, releasing nothing, when the atlas is null or not cached.
    static bool releaseFontAtlas(FontAtlas* atlas);
    // Releases every cached atlas; atlases still used by labels are purged so the labels rebuild them.
    static void purgeCachedData();

private:
    // The cached atlas of the key, or the atlas of a new font stored under it.
    static FontAtlas* findOrAdd(const std::string& key, Font* font);
    // The cached atlas of the key, or null.
    static FontAtlas* find(const std::string& key);
    static std::string makeTTFKey(const TTFConfig& config);

    static std::unordered_map<std::string, FontAtlas*> _atlasMap;
};

} // namespace engine
