/*
 * Holds one image's placement within a texture in two unit systems: the pixel values as given, and
 * point values divided once by the director's content scale factor. Creation and clone both go
 * through initWithTexture, so each starts with no anchor point and no centre rectangle. The frame
 * keeps one reference on its texture from initWithTexture until the texture is replaced or the
 * frame is destroyed.
 */
#include "engine/scene/SpriteFrame.h"

#include "engine/foundation/Director.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <cmath>
#include <limits>
#include <new>

namespace engine {

namespace {

// Stands for "not set" in the anchor point and centre rectangle, since zero and negative numbers
// could be real coordinates.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                            const Vec2& offsetInPixels, const Size& originalSizeInPixels)
{
    auto* frame = new (std::nothrow) SpriteFrame();
    if (frame == nullptr) return nullptr;
    (void)frame->initWithTexture(texture, rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame()
{
    if (_texture != nullptr) _texture->release();
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                  const Vec2& offsetInPixels, const Size& originalSizeInPixels)
{
    // Retained before the old one is released, so that passing the texture already held cannot
    // drop its last reference in between.
    if (texture != nullptr) texture->retain();
    if (_texture != nullptr) _texture->release();
    _texture = texture;
    // With a factor of 2, a rectangle 64 pixels wide becomes 32 points wide.
    const float factor = Director::getInstance()->getContentScaleFactor();
    _rectInPixels = rectInPixels;
    _rect = Rect(rectInPixels.origin.x / factor, rectInPixels.origin.y / factor, rectInPixels.size.width / factor,
                 rectInPixels.size.height / factor);
    _offsetInPixels = offsetInPixels;
    _offset = Vec2(offsetInPixels.x / factor, offsetInPixels.y / factor);
    _originalSizeInPixels = originalSizeInPixels;
    _originalSize = Size(originalSizeInPixels.width / factor, originalSizeInPixels.height / factor);
    _rotated = rotated;
    _anchorPoint = Vec2(kNaN, kNaN);
    _centerRect = Rect(kNaN, kNaN, kNaN, kNaN);
    return true;
}

SpriteFrame* SpriteFrame::clone() const
{
    SpriteFrame* copy =
        createWithTexture(_texture, _rectInPixels, _rotated, _offsetInPixels, _originalSizeInPixels);
    if (copy != nullptr) copy->setPolygonInfo(_polygonInfo);
    return copy;
}

Texture2D* SpriteFrame::getTexture() const
{
    if (_texture != nullptr) return _texture;
    if (_textureFilename.empty()) return nullptr;
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return cache != nullptr ? cache->addImage(_textureFilename) : nullptr;
}

bool SpriteFrame::hasAnchorPoint() const
{
    // NaN compares unequal even to itself, so isnan is needed here.
    return !std::isnan(_anchorPoint.x);
}

bool SpriteFrame::hasCenterRect() const
{
    return !std::isnan(_centerRect.origin.x);
}

} // namespace engine
