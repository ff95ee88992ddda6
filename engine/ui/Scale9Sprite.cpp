/*
 * Cuts a sprite by cap insets, so that stretching it falls on the middle and not on the corners.
 * The initialisers run a Sprite one first and then, as a rule, setupSlice9(), which chooses
 * between insets registered on the texture and those passed in. Both ways end in setCapInsets(),
 * which keeps four edge distances measured in the untrimmed image and turns them into a centre
 * rectangle of the trimmed one. The distances outlive a switch to simple rendering, so a switch
 * back rebuilds the cut. The order matters: the cut reads sizes and an offset that must already
 * belong to the new image.
 */
#include "engine/ui/Scale9Sprite.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"

#include <algorithm>
#include <new>

namespace engine {
namespace ui {

namespace {

// Pixels per point. Without a director, or with a factor of zero or less, it is 1, so callers can
// both multiply by it and divide by it.
float contentScale()
{
    Director* director = Director::getInstance();
    const float factor = director != nullptr ? director->getContentScaleFactor() : 1.0f;
    return factor > 0.0f ? factor : 1.0f;
}

// new, the given init, then autorelease; null (the sprite deleted) when the init fails.
template <typename Init>
Scale9Sprite* makeSprite(Scale9Sprite* sprite, Init&& init)
{
    if (sprite == nullptr) return nullptr;
    if (!init(sprite)) {
        // Deleted outright, since the sprite has not yet been handed to the autorelease pool.
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

} // namespace

// ---- creation ----

Scale9Sprite* Scale9Sprite::create()
{
    return makeSprite(new (std::nothrow) Scale9Sprite(), [](Scale9Sprite* s) { return s->init(); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets)
{
    return makeSprite(new (std::nothrow) Scale9Sprite(),
                      [&](Scale9Sprite* s) { return s->initWithSpriteFrameName(name, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name)
{
    Scale9Sprite* sprite = makeSprite(new (std::nothrow) Scale9Sprite(),
                                      [&](Scale9Sprite* s) { return s->initWithSpriteFrameName(name, Rect::ZERO); });
    if (sprite == nullptr) log("Could not allocate Scale9Sprite()");
    return sprite;
}

// ---- initialisers ----

bool Scale9Sprite::init()
{
    // The base result is kept and returned last; the slice set-up runs whatever that result is.
    const bool result = Sprite::init();
    setupSlice9(getTexture(), Rect::ZERO);
    return result;
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    // A zero rectangle selects the overload that takes the whole file. The qualified calls go to
    // Sprite directly and so bypass the overrides of this class, which would run a slice set-up of
    // their own.
    const bool result = rect.equals(Rect::ZERO) ? Sprite::initWithFile(file) : Sprite::initWithFile(file, rect);
    setupSlice9(getTexture(), capInsets);
    return result;
}

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file)
{
    const bool result = Sprite::initWithFile(file);
    setupSlice9(getTexture(), capInsets);
    return result;
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets)
{
    const bool result = Sprite::initWithSpriteFrame(frame);
    setupSlice9(getTexture(), capInsets);
    return result;
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name, const Rect& capInsets)
{
    const bool result = Sprite::initWithSpriteFrameName(name);
    setupSlice9(getTexture(), capInsets);
    return result;
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name)
{
    const Rect insets = insetRect();
    const bool result = Sprite::initWithSpriteFrameName(name);
    setupSlice9(getTexture(), insets);
    return result;
}

bool Scale9Sprite::initWithFile(const std::string& file)
{
    const Rect insets = insetRect();
    const bool result = Sprite::initWithFile(file);
    setupSlice9(getTexture(), insets);
    return result;
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect)
{
    const Rect insets = insetRect();
    const bool result = Sprite::initWithFile(file, rect);
    setupSlice9(getTexture(), insets);
    return result;
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    // No trimming is assumed: a zero offset, and an untrimmed size equal to the rectangle's.
    return init(sprite, rect, rotated, Vec2(), rect.size, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets)
{
    return init(sprite, rect, false, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                        const Rect& capInsets)
{
    // With no sprite there is no texture to ask for nine-patch data, so setupSlice9() is left out
    // and the insets are applied directly.
    if (sprite == nullptr) {
        const bool result = Sprite::initWithTexture(nullptr, rect, rotated);
        if (!_isPatch9) setCapInsets(capInsets);
        return result;
    }
    Texture2D* texture = sprite->getTexture();
    Rect actualRect = rect;
    Size untrimmed = originalSize;
    // The untrimmed size has to follow the rectangle here, or the frame would describe a full
    // texture inside an image of another size.
    if (actualRect.equals(Rect::ZERO) && texture != nullptr) {
        actualRect.size = texture->getContentSize();
        untrimmed = actualRect.size;
    }
    // The frame takes pixels; these values are points.
    const float f = contentScale();
    // At a content scale of 2, a rectangle of 10 x 15 points at (4, 6) becomes one of 20 x 30
    // pixels at (8, 12). The offset and the untrimmed size are scaled alike, so that all parts of
    // the frame share one unit.
    SpriteFrame* frame = SpriteFrame::createWithTexture(
        texture,
        Rect(actualRect.origin.x * f, actualRect.origin.y * f, actualRect.size.width * f, actualRect.size.height * f),
        rotated, Vec2(offset.x * f, offset.y * f), Size(untrimmed.width * f, untrimmed.height * f));
    const bool result = Sprite::initWithSpriteFrame(frame);
    setupSlice9(getTexture(), capInsets);
    return result;
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets)
{
    // This sprite only carries the batch node's texture into init(). A null batch node ends in the
    // branch for a null sprite.
    Sprite* sprite = batchNode != nullptr ? Sprite::createWithTexture(batchNode->getTexture()) : nullptr;
    return init(sprite, rect, rotated, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets)
{
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    return updateWithSprite(sprite, rect, rotated, Vec2(), rect.size, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                    const Size& originalSize, const Rect& capInsets)
{
    // Unlike init(), this takes a zero rectangle literally, does not look for nine-patch data and
    // applies the given insets even when _isPatch9 is set.
    const float f = contentScale();
    SpriteFrame* frame = SpriteFrame::createWithTexture(
        sprite != nullptr ? sprite->getTexture() : nullptr,
        Rect(rect.origin.x * f, rect.origin.y * f, rect.size.width * f, rect.size.height * f), rotated,
        Vec2(offset.x * f, offset.y * f), Size(originalSize.width * f, originalSize.height * f));
    Sprite::setSpriteFrame(frame);
    setCapInsets(capInsets);
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame, const Rect& capInsets)
{
    Sprite::setSpriteFrame(frame);
    setCapInsets(capInsets);
}

// ---- nine-slice set-up ----

void Scale9Sprite::setupSlice9(Texture2D* texture, const Rect& capInsets)
{
    // Registered insets are looked up by the current sprite frame, so the base initialiser must
    // have set it. A zero rectangle from the lookup counts as nothing registered.
    if (texture != nullptr && texture->isContain9PatchInfo()) {
        const Rect registered = texture->getSpriteFrameCapInset(_spriteFrame);
        if (!registered.equals(Rect::ZERO)) {
            // Skip the one-pixel marker border on every side.
            const float pixel = 1.0f / contentScale();
            // One pixel is 1 / scale points: at a scale of 2, a rectangle of 40 x 40 at (0, 0)
            // shrinks to 39 x 39 at (0.5, 0.5). The texture rectangle must be replaced before
            // setCapInsets() runs, because that method measures against it.
            const Rect shrunk(_rect.origin.x + pixel, _rect.origin.y + pixel, _rect.size.width - 2.0f * pixel,
                              _rect.size.height - 2.0f * pixel);
            setTextureRect(shrunk, _rectRotated, shrunk.size);
            _isPatch9 = true;
            setCapInsets(registered);
        }
    }
    if (!_isPatch9) setCapInsets(capInsets);
}

// The inverse of what setCapInsets() stores: in an image 30 wide with distances 10 on the left and
// 8 on the right, the middle is 12 wide. Fed back at an unchanged image size, it yields the same
// four distances.
Rect Scale9Sprite::insetRect() const
{
    return Rect(_insetLeft, _insetTop, _originalContentSize.width - _insetLeft - _insetRight,
                _originalContentSize.height - _insetTop - _insetBottom);
}

void Scale9Sprite::setCapInsets(const Rect& insets)
{
    // Two sizes are in play: ow and oh describe the untrimmed image, in which the insets are
    // given, while rw and rh describe the trimmed part that the texture really holds.
    const float ow = _originalContentSize.width, oh = _originalContentSize.height;
    const float rw = _rect.size.width, rh = _rect.size.height;
    const float dx = _unflippedOffsetPositionFromCenter.x, dy = _unflippedOffsetPositionFromCenter.y;

    Rect r = insets.equals(Rect::ZERO) ? Rect(ow / 3.0f, oh / 3.0f, ow / 3.0f, oh / 3.0f) : insets;
    // Each value is repaired by itself: an origin past the image goes to 0 and a size larger than
    // the image to 1. In an image 30 wide, an origin of 40 becomes 0 and a width of 50 becomes 1.
    if (r.origin.x > ow) r.origin.x = 0.0f;
    if (r.origin.y > oh) r.origin.y = 0.0f;
    if (r.size.width > ow) r.size.width = 1.0f;
    if (r.size.height > oh) r.size.height = 1.0f;

    _insetLeft = r.origin.x;
    _insetTop = r.origin.y;
    _insetRight = ow - r.origin.x - r.size.width;
    _insetBottom = oh - r.origin.y - r.size.height;

    // Moves the insets from the untrimmed image into the trimmed rectangle. With ow 40, rw 30 and
    // dx 2, the trimmed part starts 7 from the left, so an inset at 12 becomes 5. The vertical
    // offset has the opposite sign because insets count downwards from the top.
    const float x = r.origin.x - (dx + (ow - rw) / 2.0f);
    const float y = r.origin.y - ((oh - rh) / 2.0f - dy);
    const float left = std::max(x, 0.0f), top = std::max(y, 0.0f);
    // The centre is clipped to the trimmed rectangle. With rw 30 and a width of 16, x = 5 gives a
    // centre from 5 to 21; x = -3 gives one from 0 to 13, as the trimmed-off part no longer
    // counts.
    const Rect center(left, top, std::min(rw, r.size.width + x) - left, std::min(rh, r.size.height + y) - top);

    // In simple mode just the distances are stored; setRenderingType() applies them once slicing
    // is turned on.
    if (_renderingType == RenderingType::SLICE && !isPolygon()) setCenterRect(center);
}

// ---- appearance ----

void Scale9Sprite::setRenderingType(RenderingType type)
{
    if (isPolygon() || type == _renderingType) return;
    // Assigned before updateCapInset(), which does nothing unless the mode is already sliced.
    _renderingType = type;
    if (type == RenderingType::SLICE) {
        updateCapInset();
    } else {
        // A centre covering the whole image leaves no borders, so everything stretches. The stored
        // distances are not touched.
        setCenterRectNormalized(Rect(0.0f, 0.0f, 1.0f, 1.0f));
    }
}

void Scale9Sprite::updateCapInset()
{
    if (_renderingType != RenderingType::SLICE) return;
    setCapInsets(Rect(_insetLeft, _insetTop, _originalContentSize.width - _insetRight - _insetLeft,
                      _originalContentSize.height - _insetBottom - _insetTop));
}

void Scale9Sprite::setScale9Enabled(bool enabled)
{
    if (isPolygon()) return;
    setRenderingType(enabled ? RenderingType::SLICE : RenderingType::SIMPLE);
    // The mode decides where the image is cut; this flag must be switched with it. Polygon sprites
    // keep both as they were.
    setStretchEnabled(enabled);
}

void Scale9Sprite::setState(State state)
{
    if (state == _brightState) return;
    const char* name = state == State::GRAY ? GLProgram::SHADER_NAME_UI_GRAY_SCALE
                                            : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    // The state is recorded only after a shader was found. On failure the old state stays, so a
    // later call with the same argument tries again and is not stopped by the check at the top.
    GLProgramState* programState = GLProgramState::getOrCreateWithGLProgramName(name, getTexture());
    if (programState == nullptr) {
        log("Scale9Sprite: no shader named %s", name);
        return;
    }
    setGLProgramState(programState);
    _brightState = state;
}

void Scale9Sprite::copyTo(Scale9Sprite* other) const
{
    if (other == nullptr) return;
    (void)other->initWithSpriteFrame(getSpriteFrame(), insetRect());
    // The mode comes after the image: initWithSpriteFrame() has stored the inset distances by
    // then, and a change to sliced rebuilds the cut from them.
    other->setRenderingType(_renderingType);
    other->setScale9Enabled(_renderingType == RenderingType::SLICE);
    other->_isPatch9 = _isPatch9;
    // Through the setter, so the copy also draws with the matching shader.
    other->setState(_brightState);
    // The size on screen is set after the image, so the copy takes this sprite's stretched size
    // and not the size of the frame.
    other->setContentSize(getContentSize());
    other->setPosition(getPosition());
    other->setScaleX(getScaleX());
    other->setScaleY(getScaleY());
    other->setRotation(getRotation());
    other->setRotationSkewX(getRotationSkewX());
    other->setRotationSkewY(getRotationSkewY());
    other->setColor(getColor());
    other->setOpacity(getOpacity());
    other->_originalContentSize = _originalContentSize;
}

} // namespace ui
} // namespace engine
