/*
 * Draws a run of quads from a texture atlas with one quad command, and keeps blending and colour
 * in step with the texture's alpha. Initialisation makes the atlas first, because the blend
 * function and the item grid are both read from the texture it holds. The colour exists twice: as
 * the caller set it, and as the base node stores it, scaled by opacity when the alpha is
 * premultiplied. A change of colour, opacity or premultiplication goes through setColor, which
 * keeps the two in agreement.
 */
#include "engine/scene/AtlasNode.h"

#include "engine/foundation/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"

#include <algorithm>
#include <new>

namespace engine {

namespace {

// How many whole items of the given size fit; none for a size that is not positive.
std::int32_t itemsThatFit(float extent, std::int32_t item)
{
    // The cast drops the fraction, so a partial item at the edge is not counted: an extent of 100
    // with items of 32 gives 3.
    return item > 0 ? static_cast<std::int32_t>(extent / static_cast<float>(item)) : 0;
}

std::uint8_t scaledChannel(std::uint8_t channel, std::uint8_t opacity)
{
    // The product is formed as an int, so even 255 * 255 does not overflow. Channel 200 at opacity
    // 128 gives 25600 / 255, cut down to 100.
    return static_cast<std::uint8_t>(channel * opacity / 255);
}

} // namespace

AtlasNode* AtlasNode::create(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender)
{
    auto* node = new (std::nothrow) AtlasNode();
    if (node == nullptr) return nullptr;
    if (!node->initWithTexture(texture, itemWidth, itemHeight, itemsToRender)) {
        // The node has not been autoreleased at this point, so a failed one is deleted directly;
        // the destructor copes with an atlas that was not set.
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

AtlasNode::~AtlasNode()
{
    if (_textureAtlas != nullptr) _textureAtlas->release();
}

bool AtlasNode::initWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender)
{
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    // updateBlendFunc reads the colour back through getColor, which returns this white because the
    // flag on the next line is set, and then stores it in the base node.
    _colorUnmodified = RGBByteColor::WHITE;
    _opacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    // The blend function and item grid are read from the texture.
    if (texture == nullptr) {
        log("AtlasNode::initWithTexture: the texture is null");
        return false;
    }
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (atlas == nullptr) return false;
    if (!atlas->initWithTexture(texture, itemsToRender)) {
        atlas->release();
        return false;
    }
    setTextureAtlas(atlas);
    // setTextureAtlas took its own reference, so the one from new is given up here and the node's
    // reference remains.
    atlas->release();
    updateBlendFunc();
    _opacityModifyRGB = texture->hasPremultipliedAlpha();
    updateItemGrid();
    _quadsToDraw = itemsToRender;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, texture));
    return true;
}

void AtlasNode::updateBlendFunc()
{
    const Texture2D* texture = getTexture();
    const bool premultiplied = texture != nullptr && texture->hasPremultipliedAlpha();
    _blendFunc = premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setOpacityModifyRGB(premultiplied);
}

void AtlasNode::updateItemGrid()
{
    const Texture2D* texture = getTexture();
    if (texture == nullptr) {
        _itemsPerRow = _itemsPerColumn = 0;
        return;
    }
    const Size size = _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    _itemsPerRow = itemsThatFit(size.width, _itemWidth);
    _itemsPerColumn = itemsThatFit(size.height, _itemHeight);
}

// ---- texture and atlas ----

Texture2D* AtlasNode::getTexture() const
{
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture)
{
    if (_textureAtlas == nullptr) return;
    // The new texture must be in the atlas before updateBlendFunc runs, since that reads it back
    // through getTexture.
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    _opacityModifyRGB = texture != nullptr && texture->hasPremultipliedAlpha();
}

void AtlasNode::setTextureAtlas(TextureAtlas* textureAtlas)
{
    if (textureAtlas == _textureAtlas) return;
    if (textureAtlas != nullptr) textureAtlas->retain();
    if (_textureAtlas != nullptr) _textureAtlas->release();
    _textureAtlas = textureAtlas;
}

void AtlasNode::setQuadsToDraw(ssize_t quadsToDraw)
{
    // Without an atlas the capacity is 0, so zero is the one count accepted.
    const ssize_t capacity = _textureAtlas != nullptr ? _textureAtlas->getCapacity() : 0;
    if (quadsToDraw < 0 || quadsToDraw > capacity) {
        log("AtlasNode::setQuadsToDraw: %zd quads are outside the atlas capacity %zd; ignored", quadsToDraw, capacity);
        return;
    }
    _quadsToDraw = quadsToDraw;
}

// ---- colour ----

const RGBByteColor& AtlasNode::getColor() const
{
    // While premultiplying, the base node holds the scaled colour, so the caller gets back the
    // unscaled copy instead.
    return _opacityModifyRGB ? _colorUnmodified : Node::getColor();
}

void AtlasNode::setColor(const RGBByteColor& color)
{
    // Keeping the unscaled colour lets later opacity changes start from the full value; scaling
    // the stored one again would darken it and add up rounding losses.
    _colorUnmodified = color;
    RGBByteColor stored = color;
    if (_opacityModifyRGB) {
        stored.r = scaledChannel(color.r, _displayedOpacity);
        stored.g = scaledChannel(color.g, _displayedOpacity);
        stored.b = scaledChannel(color.b, _displayedOpacity);
    }
    Node::setColor(stored);
}

void AtlasNode::setOpacity(std::uint8_t opacity)
{
    // The base call comes first because setColor scales by _displayedOpacity.
    Node::setOpacity(opacity);
    // The premultiplied colour follows the new opacity.
    if (_opacityModifyRGB) setColor(_colorUnmodified);
}

void AtlasNode::setOpacityModifyRGB(bool modify)
{
    // The colour is read before the flag changes, because getColor uses the flag to choose between
    // the two copies. Storing it again then applies or drops the scaling.
    const RGBByteColor color = getColor();
    _opacityModifyRGB = modify;
    setColor(color);
}

// ---- drawing ----

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags)
{
    if (renderer == nullptr || _textureAtlas == nullptr) return;
    // Never read past the atlas's quads, whatever a kind left in the count.
    const auto count = static_cast<int>(std::min<ssize_t>(_quadsToDraw, _textureAtlas->getCapacity()));
    if (count <= 0) return;
    // The renderer gets the address of a member, so a second draw of this node rewrites the same
    // command object.
    _quadCommand.init(_globalZOrder, _textureAtlas->getTexture(), getGLProgramState(), _blendFunc,
                      _textureAtlas->getQuads(), count, transform, flags);
    renderer->addCommand(&_quadCommand);
}

} // namespace engine
