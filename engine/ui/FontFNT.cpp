/*
 * Builds label fonts from BMFont files, whose letters already lie on a page image.
 * loadBMFontConfiguration parses a file once and keeps the result in a table shared by all fonts.
 * FontFNT::create takes the configuration from there, checks that the page image loads, and makes
 * a font that retains the configuration. createFontAtlas later converts the parsed letters into
 * atlas definitions, and the kerning method reads the same configuration. Since each font has its
 * own reference, purging the table does not disturb fonts in use.
 */
#include "engine/ui/FontFNT.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/ui/BMFontConfiguration.h"
#include "engine/ui/FontAtlas.h"

#include <cmath>
#include <limits>
#include <new>
#include <unordered_map>

namespace engine {

namespace {

using ConfigurationCache = std::unordered_map<std::string, BMFontConfiguration*>;

// Created on first use, deleted by the purge.
ConfigurationCache* s_configurations = nullptr;

Texture2D* loadPage(const std::string& atlasName)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // An empty name is not passed to the texture cache and counts as a failed load.
    Texture2D* texture = cache != nullptr && !atlasName.empty() ? cache->addImage(atlasName) : nullptr;
    if (texture == nullptr) log("FontFNT: cannot load the page image \"%s\"", atlasName.c_str());
    return texture;
}

} // namespace

// The pointer returned carries no reference for the caller, who must retain it to keep it past a
// purge. A file that cannot be read leaves no entry, so a later call tries it again.
BMFontConfiguration* loadBMFontConfiguration(const std::string& fntFile)
{
    if (s_configurations == nullptr) s_configurations = new ConfigurationCache();
    const auto found = s_configurations->find(fntFile);
    if (found != s_configurations->end()) return found->second;

    BMFontConfiguration* configuration = BMFontConfiguration::create(fntFile);
    if (configuration == nullptr) return nullptr;
    // This is the table's own reference, given back by purgeCachedData.
    configuration->retain();
    BMFontConfiguration*& entry = (*s_configurations)[fntFile];
    if (entry != nullptr) entry->release();
    entry = configuration;
    return configuration;
}

void FontFNT::purgeCachedData()
{
    if (s_configurations == nullptr) return;
    for (auto& entry : *s_configurations) entry.second->release();
    delete s_configurations;
    // Back to null so that the next load makes a fresh table instead of using the deleted one.
    s_configurations = nullptr;
}

FontFNT* FontFNT::create(const std::string& fntFile, const Vec2& imageOffset)
{
    BMFontConfiguration* configuration = loadBMFontConfiguration(fntFile);
    if (configuration == nullptr) return nullptr;
    // Only a check that the page is there: the font keeps no texture, and createFontAtlas asks for
    // the page again.
    if (loadPage(configuration->getAtlasName()) == nullptr) return nullptr;
    auto* font = new (std::nothrow) FontFNT(configuration, imageOffset);
    if (font == nullptr) return nullptr;
    font->autorelease();
    return font;
}

FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : _configuration(configuration),
      _imageOffset(imageOffset * (1.0f / Director::getInstance()->getContentScaleFactor())),
      _fontSize(static_cast<float>(configuration->getFontSize()))
{
    _configuration->retain();
}

FontFNT::~FontFNT()
{
    _configuration->release();
}

int FontFNT::getNominalFontSize() const
{
    return _configuration->getFontSize();
}

// Refuses a configuration without letters, characters or line height before allocating anything.
// Later failures have to release the atlas.
FontAtlas* FontFNT::createFontAtlas()
{
    if (_configuration->getFontDefDictionary().empty() || _configuration->getCharacterSet().empty() ||
        _configuration->getCommonHeight() == 0) {
        return nullptr;
    }
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (atlas == nullptr) return nullptr;

    const float configSize = static_cast<float>(_configuration->getFontSize());
    // With equal sizes the factor is 1 and no division takes place, which also covers a file whose
    // size is 0. The constructor takes _fontSize from the same configuration.
    const bool sameSize = std::fabs(_fontSize - configSize) <= std::numeric_limits<float>::epsilon();
    atlas->setLineHeight(static_cast<float>(_configuration->getCommonHeight()) *
                         (sameSize ? 1.0f : _fontSize / configSize));

    const float scale = Director::getInstance()->getContentScaleFactor();
    for (const auto& entry : _configuration->getFontDefDictionary()) {
        const BMFontDef& letter = entry.second;
        // Atlases hold 16-bit code points only.
        if (letter.charID >= 65536) continue;
        FontLetterDefinition definition;
        // Page positions and sizes are divided by the content scale: a letter at x = 64 at scale
        // 2, with an offset of 5 points, gets U = 32 + 5 = 37. The offsets and the advance below
        // are passed on as the file gives them.
        definition.U = letter.rect.origin.x / scale + _imageOffset.x;
        definition.V = letter.rect.origin.y / scale + _imageOffset.y;
        definition.width = letter.rect.size.width / scale;
        definition.height = letter.rect.size.height / scale;
        definition.offsetX = letter.xOffset;
        definition.offsetY = letter.yOffset;
        definition.textureID = 0;
        definition.validDefinition = true;
        definition.xAdvance = letter.xAdvance;
        atlas->addLetterDefinition(letter.charID, definition);
    }

    Texture2D* texture = loadPage(_configuration->getAtlasName());
    if (texture == nullptr) {
        // Gives up the creation reference, since the atlas is not handed to anyone.
        atlas->release();
        return nullptr;
    }
    atlas->addTexture(texture, 0);
    return atlas;
}

// The array has one entry per letter and is allocated with new[], so the caller frees it with
// delete[]. A text too long for an int count is treated like an empty one.
int* FontFNT::getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const
{
    if (text.empty() || text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        outNumLetters = 0;
        return nullptr;
    }
    outNumLetters = static_cast<int>(text.size());
    int* kerning = new (std::nothrow) int[text.size()];
    if (kerning == nullptr) return nullptr;
    const auto& pairs = _configuration->getKerningDictionary();
    // Nothing precedes the first letter.
    kerning[0] = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const auto found = pairs.find(BMFontConfiguration::kerningKey(text[i], text[i + 1]));
        // The amount of a pair is stored at its second letter: for "AVA", entry 1 holds A-V and
        // entry 2 holds V-A. Pairs the file does not list get 0.
        kerning[i + 1] = found != pairs.end() ? found->second : 0;
    }
    return kerning;
}

} // namespace engine
