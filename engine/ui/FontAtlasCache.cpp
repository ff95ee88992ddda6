/*
 * Looks up glyph atlases by a text key built from the font source and the settings that change its
 * glyph images. Each getter builds its key, returns the mapped atlas on a hit, and on a miss
 * creates the font and passes it to findOrAdd, which makes and stores the atlas. All getters share
 * one map of raw pointers, so the key formats must not collide. An entry stands for the atlas's
 * creation reference. releaseFontAtlas and purgeCachedData therefore have to keep the map and the
 * reference counts in step.
 */
#include "engine/ui/FontAtlasCache.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/StringUtils.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/renderer/Texture2D.h"
#include "engine/ui/FontAtlas.h"
#include "engine/ui/FontCharMap.h"
#include "engine/ui/FontFNT.h"
#include "engine/ui/FontFreeType.h"

#include <utility>
#include <vector>

namespace engine {

namespace {

std::unordered_map<std::string, FontAtlas*> makeAtlasMap()
{
    std::unordered_map<std::string, FontAtlas*> map;
    map.max_load_factor(1.0f);
    return map;
}

} // namespace

std::unordered_map<std::string, FontAtlas*> FontAtlasCache::_atlasMap = makeAtlasMap();

// The style flags (italics, bold, underline, strikethrough) are not in the key and are not passed
// to the font either, so labels differing only in those share an atlas. Resolving the path first
// lets two names of one file meet in one entry.
std::string FontAtlasCache::makeTTFKey(const TTFConfig& config)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(config.fontFilePath);
    // An outline switches the distance field off. Size 24 without outline gives "df 24.00 0 path"
    // when a distance field is asked for, while the same request with outline 2 gives "24.00 2
    // path", equal to the plain outlined request.
    const bool distanceField = config.distanceFieldEnabled && config.outlineSize <= 0;
    // Not cut to a length: two long paths that differ only near the end must not share an atlas.
    return StringUtils::format(distanceField ? "df %.2f %d %s" : "%.2f %d %s", double(config.fontSize),
                               config.outlineSize, fullPath.c_str());
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const TTFConfig& config)
{
    const std::string key = makeTTFKey(config);
    const auto found = _atlasMap.find(key);
    if (found != _atlasMap.end()) return found->second;
    // Opened after the lookup, so only misses are traced.
    const TimingTrace::Span span("font_atlas", key);
    // Must stay the same rule as in makeTTFKey, or an atlas would be stored under a key that
    // describes another kind of glyph image.
    const bool distanceField = config.distanceFieldEnabled && config.outlineSize <= 0;
    FontFreeType* font = FontFreeType::create(config.fontFilePath, config.fontSize, config.glyphs,
                                              config.customGlyphs, distanceField, float(config.outlineSize));
    return findOrAdd(key, font);
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fontFileName);
    // Both numbers carry decimals, whereas the second number of a TTF key is an integer, which
    // keeps the two kinds of key apart in the shared map.
    const std::string key = StringUtils::format("%.2f %.2f %s", double(imageOffset.x), double(imageOffset.y),
                                                fullPath.c_str());
    const auto found = _atlasMap.find(key);
    if (found != _atlasMap.end()) return found->second;
    return findOrAdd(key, FontFNT::create(fullPath, imageOffset));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile)
{
    if (FontAtlas* cached = find(plistFile)) return cached;
    return findOrAdd(plistFile, FontCharMap::create(plistFile));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    if (texture == nullptr) {
        log("FontAtlasCache: no char-map atlas for a null texture");
        return nullptr;
    }
    // Texture name 7 with 16 x 32 cells from character 48 gives "name:7_16_32_48". Other cell
    // sizes or start characters over the same texture get atlases of their own.
    const std::string key =
        StringUtils::format("name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight, startCharMap);
    if (FontAtlas* cached = find(key)) return cached;
    return findOrAdd(key, FontCharMap::create(texture, itemWidth, itemHeight, startCharMap));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap)
{
    const std::string key =
        StringUtils::format("%d %d %d %s", itemWidth, itemHeight, startCharMap, charMapFile.c_str());
    if (FontAtlas* cached = find(key)) return cached;
    return findOrAdd(key, FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap));
}

FontAtlas* FontAtlasCache::find(const std::string& key)
{
    const auto found = _atlasMap.find(key);
    return found != _atlasMap.end() ? found->second : nullptr;
}

// Does no lookup itself: callers have already missed, and an existing entry under the key would be
// overwritten without being released. A failed font or atlas is not stored, so the next request
// tries again.
FontAtlas* FontAtlasCache::findOrAdd(const std::string& key, Font* font)
{
    if (font == nullptr) return nullptr;
    FontAtlas* atlas = font->createFontAtlas();
    if (atlas != nullptr) _atlasMap[key] = atlas;
    return atlas;
}

// Searches by pointer, because the caller has the atlas and not its key; the cost grows with the
// number of cached atlases. With the cache and one label holding it the count is 2, so the entry
// stays and the count drops to 1.
bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas)
{
    if (atlas == nullptr) return false;
    for (auto entry = _atlasMap.begin(); entry != _atlasMap.end(); ++entry) {
        if (entry->second != atlas) continue;
        // A purge's own keep-alive reference does not count as a user.
        const unsigned int users = atlas->getReferenceCount() - (atlas->_purging ? 1u : 0u);
        // The entry has to go before the release that may destroy the atlas, or the map would keep
        // a dangling pointer. The erase invalidates the iterator, which is why the function
        // returns without continuing the loop.
        if (users == 1) _atlasMap.erase(entry);
        atlas->release();
        return true;
    }
    return false;
}

// Only the entries of the snapshot leave the map: an atlas that a label made while handling the reset event
// is held by that label and must stay findable, or the label could never give it back.
void FontAtlasCache::purgeCachedData()
{
    // A copy, because labels reacting to the purge can add or erase map entries, which would
    // invalidate iterators into the map itself.
    const std::vector<std::pair<std::string, FontAtlas*>> snapshot(_atlasMap.begin(), _atlasMap.end());
    for (const auto& entry : snapshot) {
        FontAtlas* atlas = entry.second;
        // Read before any release: at a count of 1 the cache is the only holder, and its release
        // ends the atlas.
        const unsigned int count = atlas->getReferenceCount();
        if (count == 1) {
            _atlasMap.erase(entry.first);
            atlas->release();
            continue;
        }
        // Gives up the cache's own reference first, so that from here on the labels' references
        // decide how long the atlas lives.
        atlas->release();
        atlas->purgeTexturesAtlas();
    }
    // Atlases still here are alive: whoever held them did not give them back during the purge.
    for (const auto& entry : snapshot) {
        const auto found = _atlasMap.find(entry.first);
        // The pointer is compared as well as the key, since a label may have put a new atlas under
        // the same key meanwhile, and that one must stay.
        if (found != _atlasMap.end() && found->second == entry.second) _atlasMap.erase(found);
    }
}

} // namespace engine
