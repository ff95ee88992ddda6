/*
 * Turns an image of equal cells into a label font. The plist and image-file overloads of create
 * load a texture through the texture cache and end in the texture overload, which checks the cell
 * size and builds the font. The font retains the texture for its lifetime. createFontAtlas then
 * walks the grid and registers one letter per cell, relying on the positive cell size checked
 * earlier.
 */
#include "engine/ui/FontCharMap.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Value.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/ui/FontAtlas.h"

#include <new>

namespace engine {

namespace {

// A missing key reads as empty text or 0.
const Value& valueOrNull(const ValueMap& map, const std::string& key)
{
    // Static, so the reference returned for a missing key stays valid after the call.
    static const Value none;
    const auto found = map.find(key);
    return found != map.end() ? found->second : none;
}

Texture2D* loadTexture(const std::string& file)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(file) : nullptr;
    if (texture == nullptr) log("FontCharMap: cannot load the image %s", file.c_str());
    return texture;
}

} // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile)
{
    const std::string path = FileUtils::getInstance()->fullPathForFilename(plistFile);
    // The image name is relative to the list's folder: "fonts/digits.plist" gives "fonts/", and a
    // path without a slash gives an empty folder, leaving the image name as it is.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash) + "/";
    const ValueMap map = FileUtils::getInstance()->getValueMapFromFile(path);
    Texture2D* texture = loadTexture(folder + valueOrNull(map, "textureFilename").asString());
    if (texture == nullptr) return nullptr;
    // A missing "itemWidth" or "itemHeight" reads as 0 and is refused by the size check of the
    // texture overload. A missing "firstChar" simply starts the codes at 0.
    return create(texture, valueOrNull(map, "itemWidth").asInt(), valueOrNull(map, "itemHeight").asInt(),
                  valueOrNull(map, "firstChar").asInt());
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int firstChar)
{
    Texture2D* texture = loadTexture(charMapFile);
    return texture != nullptr ? create(texture, itemWidth, itemHeight, firstChar) : nullptr;
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int firstChar)
{
    if (texture == nullptr) return nullptr;
    // The atlas divides the image by the cell size.
    if (itemWidth <= 0 || itemHeight <= 0) {
        log("FontCharMap: item size %d x %d is not positive", itemWidth, itemHeight);
        return nullptr;
    }
    auto* font = new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, firstChar);
    if (font == nullptr) return nullptr;
    // The caller gets no reference of its own and must retain the font to keep it beyond the
    // autorelease pool.
    font->autorelease();
    return font;
}

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int firstChar)
    : _texture(texture), _mapStartChar(firstChar), _itemWidth(itemWidth), _itemHeight(itemHeight)
{
    // Dereferenced without a test: create has already refused a null texture. The destructor gives
    // this reference back.
    _texture->retain();
}

FontCharMap::~FontCharMap()
{
    _texture->release();
}

// Cells are measured in the texture's pixels, while letter positions and sizes are stored in
// points, hence the divisions by the content scale.
FontAtlas* FontCharMap::createFontAtlas()
{
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (atlas == nullptr) return nullptr;
    atlas->setLineHeight(static_cast<float>(_itemHeight));

    const Size& pixels = _texture->getContentSizeInPixels();
    // The cast drops a partial row or column: an image 100 pixels wide with 16-pixel cells has 6
    // columns, and the last 4 pixels are unused. An image smaller than one cell yields no letters.
    const int rows = static_cast<int>(pixels.height / static_cast<float>(_itemHeight));
    const int columns = static_cast<int>(pixels.width / static_cast<float>(_itemWidth));
    const float scale = Director::getInstance()->getContentScaleFactor();

    // One definition is reused for the whole grid, since only U and V differ between cells.
    FontLetterDefinition definition;
    definition.textureID = 0;
    definition.validDefinition = true;
    definition.width = static_cast<float>(_itemWidth) / scale;
    definition.height = static_cast<float>(_itemHeight) / scale;
    // The advance stays in pixels, unlike the width above: a 32-pixel cell at scale 2 is 16 points
    // wide and advances by 32.
    definition.xAdvance = _itemWidth;

    // Codes run on across rows without gaps. With 6 columns and a first character of 48, the cell
    // at row 1, column 2 gets 48 + 6 + 2 = 56.
    auto code = static_cast<char32_t>(_mapStartChar);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            definition.U = static_cast<float>(_itemWidth * column) / scale;
            definition.V = static_cast<float>(_itemHeight * row) / scale;
            atlas->addLetterDefinition(code++, definition);
        }
    }
    // Slot 0 matches the textureID written into the definitions.
    atlas->addTexture(_texture, 0);
    return atlas;
}

int* FontCharMap::getHorizontalKerningForTextUTF32(const std::u32string& /*text*/, int& outNumLetters) const
{
    outNumLetters = 0;
    return nullptr;
}

} // namespace engine
