/*
 * Lays out a byte string as a single row of textured quads, cut from a grid of equal cells.
 * initWithString checks the cell size, sets up the inherited atlas and hands the text to
 * setString, which grows the atlas, has updateAtlasValues rewrite the quads and then sets the
 * content size and the draw count. Slot i in the atlas belongs to byte i even when that byte has
 * no cell, so positions follow from the index alone. updateColor touches only the colours of quads
 * already built.
 */
#include "engine/ui/LabelAtlas.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/StringUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/VertexTypes.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace engine {

namespace {

// Slack for float rounding when a cell ends exactly on the texture's edge.
constexpr float kEdgeSlack = 0.001f;

// The cell number of a letter: its distance from the first character, wrapped into 0..255.
int cellIndex(unsigned char letter, int firstChar)
{
    // The remainder of a negative number is negative in C++, hence the added 256: letter 10 with
    // first character 32 gives -22, then 234.
    return ((static_cast<int>(letter) - firstChar) % 256 + 256) % 256;
}

void setQuadColor(V3F_C4B_T2F_Quad& quad, const RGBAByteColor& color)
{
    quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = color;
}

} // namespace

LabelAtlas* LabelAtlas::create()
{
    auto* label = new (std::nothrow) LabelAtlas();
    if (label == nullptr) return nullptr;
    label->autorelease();
    return label;
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int firstChar)
{
    // Without a cell size there is no grid to cut letters from.
    if (itemWidth <= 0 || itemHeight <= 0) {
        log("LabelAtlas: item size %d x %d is not positive", itemWidth, itemHeight);
        return false;
    }
    if (!AtlasNode::initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(string.size()))) return false;
    // Set before setString, because the cell lookup it triggers counts from this character.
    _mapStartChar = firstChar;
    setString(string);
    return true;
}

void LabelAtlas::setString(const std::string& label)
{
    if (_textureAtlas == nullptr) return;
    // 64 bits wide, so that the product with the item width below is not computed in int.
    const auto length = static_cast<int64_t>(label.size());
    // Refusing here, before _string changes, leaves the old text, content size and draw count in
    // step with each other.
    if (length > _textureAtlas->getCapacity() && !_textureAtlas->resizeCapacity(length)) {
        log("LabelAtlas: cannot hold a text of %lld letters", static_cast<long long>(length));
        return;
    }
    _string = label;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(length * _itemWidth), static_cast<float>(_itemHeight)));
    // A shorter text leaves the quads of the longer one in the atlas, since updateAtlasValues only
    // raises the total; this count marks how many belong to the text.
    _quadsToDraw = static_cast<ssize_t>(length);
}

// The four outputs are written only on success. With 16 x 16 cells, 8 per row, scale 1, first
// character 32 and a 128 x 128 texture, letter 65 is cell 33, so column 1 and row 4: left 0.125,
// top 0.5, right 0.25, bottom 0.625.
bool LabelAtlas::cellTexCoords(unsigned char letter, float* left, float* top, float* right, float* bottom) const
{
    const Texture2D* texture = getTexture();
    // The row length and the texture size are divisors below, so zero must be ruled out first.
    if (texture == nullptr || _itemsPerRow <= 0 || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) {
        return false;
    }
    const float scale = _ignoreContentScaleFactor ? 1.0f : Director::getInstance()->getContentScaleFactor();
    const float cellWidth = static_cast<float>(_itemWidth) * scale;
    const float cellHeight = static_cast<float>(_itemHeight) * scale;
    const int index = cellIndex(letter, _mapStartChar);
    const int column = index % _itemsPerRow;
    const int row = index / _itemsPerRow;
    // A cell past the image's edge would sample outside the picture.
    const Size& content = texture->getContentSizeInPixels();
    // The limit is the picture's own size, while the coordinates are fractions of the whole
    // texture, which may be larger than the picture.
    if ((column + 1) * cellWidth > content.width + kEdgeSlack || (row + 1) * cellHeight > content.height + kEdgeSlack) {
        return false;
    }
    const auto textureWidth = static_cast<float>(texture->getPixelsWide());
    const auto textureHeight = static_cast<float>(texture->getPixelsHigh());
    *left = cellWidth * static_cast<float>(column) / textureWidth;
    *top = cellHeight * static_cast<float>(row) / textureHeight;
    *right = *left + cellWidth / textureWidth;
    *bottom = *top + cellHeight / textureHeight;
    return true;
}

void LabelAtlas::updateAtlasValues()
{
    if (_textureAtlas == nullptr) return;
    // Capping at the capacity keeps the writes through the raw quad pointer inside the array.
    const int64_t count = std::min<int64_t>(static_cast<int64_t>(_string.size()), _textureAtlas->getCapacity());
    if (count <= 0) return;
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    const RGBAByteColor color(_displayedColor, _displayedOpacity);
    const auto width = static_cast<float>(_itemWidth);
    const auto height = static_cast<float>(_itemHeight);
    for (int64_t i = 0; i < count; ++i) {
        V3F_C4B_T2F_Quad& quad = quads[i];
        float left = 0, top = 0, right = 0, bottom = 0;
        if (!cellTexCoords(static_cast<unsigned char>(_string[size_t(i)]), &left, &top, &right, &bottom)) {
            // The slot is cleared, not skipped, which also wipes what an earlier text left there;
            // the letters after it keep their place.
            quad = V3F_C4B_T2F_Quad(); // degenerate: draws nothing
            continue;
        }
        const float x = static_cast<float>(i) * width;
        quad.tl.texCoords = Tex2F(left, top);
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.tr.texCoords = Tex2F(right, top);
        quad.br.texCoords = Tex2F(right, bottom);
        quad.bl.vertices = Vec3(x, 0.0f, 0.0f);
        quad.br.vertices = Vec3(x + width, 0.0f, 0.0f);
        quad.tl.vertices = Vec3(x, height, 0.0f);
        quad.tr.vertices = Vec3(x + width, height, 0.0f);
        setQuadColor(quad, color);
    }
    // Writing through the pointer does not change the atlas's own count, so it is raised here:
    // going from 3 to 5 letters adds 2.
    const int64_t total = _textureAtlas->getTotalQuads();
    if (total < count) _textureAtlas->increaseTotalQuadsWith(count - total);
}

// The node colour already carries the opacity when it modifies RGB (the atlas node stores it so), so the
// quads get the same colour updateAtlasValues writes.
void LabelAtlas::updateColor()
{
    if (_textureAtlas == nullptr) return;
    const int64_t count = std::min<int64_t>(static_cast<int64_t>(_string.size()), _textureAtlas->getCapacity());
    const RGBAByteColor color(_displayedColor, _displayedOpacity);
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (int64_t i = 0; i < count; ++i) {
        // Working on a copy of the stored quad keeps its corners and texture coordinates; only the
        // colours are replaced.
        V3F_C4B_T2F_Quad quad = quads[i];
        setQuadColor(quad, color);
        _textureAtlas->updateQuad(&quad, i);
    }
}

std::string LabelAtlas::getDescription() const
{
    return StringUtils::format("<LabelAtlas | Tag = %d, Label = '%s'>", getTag(), _string.c_str());
}

} // namespace engine
