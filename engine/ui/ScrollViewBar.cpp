/*
 * Builds a scroll bar from a stretched one-row body and two half-disc caps, then sizes, places and
 * fades it to follow its parent view. onScrolled does the main work: it derives length and
 * position from the parent's inner container and restarts the hide timer. From there update,
 * scheduled on entering the scene, counts the timer down and dims the bar, while the touch
 * handlers hold that countdown. The margins are only stored when set and take effect at the next
 * onScrolled.
 */
#include "engine/ui/ScrollViewBar.h"

#include "engine/foundation/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFromBase64.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace engine {
namespace ui {

namespace {

// 12 x 6 white half disc, curved side up.
const char* const kHalfCircleImage =
    "iVBORw0KGgoAAAANSUhEUgAAAAwAAAAGCAMAAADAMI+zAAAAJ1BMVEX///////////////////////////////////////////////////9Ruv0S"
    "AAAADXRSTlMABgcbbW7Hz9Dz+Pn/O8Q6KwAAADFJREFUeNpFyFkOACAIA9Eimyj3P6/EGHlfnQIgtQhTQmHPy7n+tzPngOQnsA7D7lgHUzACinZO"
    "ZLoAAAAASUVORK5CYII=";
// 12 x 1 opaque white row.
const char* const kBodyImage =
    "iVBORw0KGgoAAAANSUhEUgAAAAwAAAABCAMAAADdNb8LAAAAA1BMVEX///+nxBvIAAAAAXRSTlP/beQ36wAAAAtJREFUeNpjYEACAAANAAGj4vgZ"
    "AAAAAElFTkSuQmCC";
const char* const kHalfCircleKey = "/__halfCircleImage";
const char* const kBodyKey = "/__bodyImage";

const RGBByteColor kDefaultColor(52, 65, 87);

} // namespace

ScrollViewBar::ScrollViewBar(ScrollView* parent, ScrollView::Direction direction)
    : _parent(parent), _direction(direction)
{
    // Colour and opacity are set on the bar alone; cascading carries them to the three sprites.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

ScrollViewBar* ScrollViewBar::create(ScrollView* parent, ScrollView::Direction direction)
{
    auto* bar = new (std::nothrow) ScrollViewBar(parent, direction);
    if (bar == nullptr) return nullptr;
    if (!bar->init()) {
        delete bar;
        return nullptr;
    }
    bar->autorelease();
    return bar;
}

bool ScrollViewBar::init()
{
    if (!ProtectedNode::init()) return false;
    _upperHalfCircle = utils::createSpriteFromBase64Cached(kHalfCircleImage, kHalfCircleKey);
    _body = utils::createSpriteFromBase64Cached(kBodyImage, kBodyKey);
    if (_upperHalfCircle == nullptr || _body == nullptr) {
        log("ScrollViewBar: the built-in images could not be made");
        return false;
    }
    // The anchor is the middle of the flat edge, so the cap sits on the body's end and scales away
    // from it.
    _upperHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_upperHalfCircle);

    // The whole image, as the upper one shows it, mirrored.
    _lowerHalfCircle = Sprite::createWithTexture(_upperHalfCircle->getTexture());
    if (_lowerHalfCircle == nullptr) return false;
    // The negative scale flips the cap about its anchor, so it hangs below the bar's origin.
    _lowerHalfCircle->setScaleY(-1.0f);
    _lowerHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_lowerHalfCircle);

    _body->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_body);

    setColor(kDefaultColor);
    // Needs all three sprites in place, since it stretches the body. It can also start the hide
    // timer and show the bar, so the opacity and timer are reset after it: a new bar starts
    // hidden.
    onScrolled(Vec2());
    setDisplayedOpacity(0);
    _autoHideRemainingTime = 0.0f;
    // The bar is always laid out upright; turned a quarter, its length runs to the right from its
    // position.
    if (_direction == ScrollView::Direction::HORIZONTAL) setRotation(90.0f);
    return true;
}

void ScrollViewBar::onEnter()
{
    ProtectedNode::onEnter();
    scheduleUpdate();
}

void ScrollViewBar::setPositionFromCorner(const Vec2& positionFromCorner)
{
    // For a vertical bar x is the gap to the side edge and y the inset at both ends; a horizontal
    // bar swaps them.
    if (_direction == ScrollView::Direction::VERTICAL) {
        _marginFromBoundary = positionFromCorner.x;
        _marginForLength = positionFromCorner.y;
    } else {
        _marginForLength = positionFromCorner.x;
        _marginFromBoundary = positionFromCorner.y;
    }
}

Vec2 ScrollViewBar::getPositionFromCorner() const
{
    if (_direction == ScrollView::Direction::VERTICAL) return Vec2(_marginFromBoundary, _marginForLength);
    return Vec2(_marginForLength, _marginFromBoundary);
}

void ScrollViewBar::setWidth(float width)
{
    const float scale = width / _body->getContentSize().width;
    _body->setScaleX(scale);
    _upperHalfCircle->setScale(scale);
    // Negative to keep the lower cap flipped. The body's vertical scale is left alone because it
    // holds the length.
    _lowerHalfCircle->setScale(-scale);
}

float ScrollViewBar::getWidth() const
{
    // Measured before the bar's own rotation, so this is the thickness in both directions.
    return _body->getBoundingBox().size.width;
}

void ScrollViewBar::setAutoHideEnabled(bool enabled)
{
    _autoHideEnabled = enabled;
    const bool idle = !_autoHideEnabled && !_touching && _autoHideRemainingTime <= 0.0f;
    setDisplayedOpacity(idle ? _opacity : 0);
}

void ScrollViewBar::onTouchBegan()
{
    if (_autoHideEnabled) _touching = true;
}

void ScrollViewBar::onTouchEnded()
{
    if (!_autoHideEnabled) return;
    _touching = false;
    // The fade starts again from full once the finger is up.
    if (_autoHideRemainingTime > 0.0f) _autoHideRemainingTime = _autoHideTime;
}

void ScrollViewBar::update(float deltaTime)
{
    processAutoHide(deltaTime);
}

void ScrollViewBar::processAutoHide(float deltaTime)
{
    if (!_autoHideEnabled || _autoHideRemainingTime <= 0.0f || _touching) return;
    _autoHideRemainingTime -= deltaTime;
    if (_autoHideRemainingTime <= _autoHideTime) {
        // Clamped before the cast, as a negative value would not fit an unsigned byte. With a
        // quarter of the hide time left, opacity 200 shows as 50.
        _autoHideRemainingTime = std::max(0.0f, _autoHideRemainingTime);
        setDisplayedOpacity(static_cast<std::uint8_t>(_opacity * (_autoHideRemainingTime / _autoHideTime)));
    }
}

void ScrollViewBar::onScrolled(const Vec2& outOfBoundary)
{
    if (_autoHideEnabled) {
        _autoHideRemainingTime = _autoHideTime;
        setDisplayedOpacity(_opacity);
    }
    Layout* inner = _parent->getInnerContainer();
    if (inner == nullptr) return;

    const bool vertical = _direction == ScrollView::Direction::VERTICAL;
    const float innerLength = vertical ? inner->getContentSize().height : inner->getContentSize().width;
    const float viewLength = vertical ? _parent->getContentSize().height : _parent->getContentSize().width;
    const float out = vertical ? outOfBoundary.y : outOfBoundary.x;
    // The container moves against the view, so its negated position is the distance from the
    // bottom or left edge.
    const float position = vertical ? -inner->getPositionY() : -inner->getPositionX();

    // Pulled past an edge, the bar shrinks fast.
    float denominator = innerLength;
    if (out != 0.0f) denominator += std::abs(out) * 20.0f;
    // View 200, content 800, margin 20: 160 * 200 / 800 = 40. Pulled 10 past an edge the divisor
    // is 1000 and the length 32.
    const float length = std::abs(viewLength - 2.0f * _marginForLength) * viewLength / denominator;
    updateLength(length);

    float travel = innerLength - viewLength;
    if (out != 0.0f) travel += std::abs(out);
    // Content as long as the view leaves no travel, and the zero check avoids dividing by it.
    const float ratio = travel == 0.0f ? 0.0f : std::clamp(position / travel, 0.0f, 1.0f);
    // In the same example, halfway gives 20 + 0.5 * 120 = 80; at the far end 140 + 40 stops 20
    // short of the edge.
    const float along = _marginForLength + ratio * (viewLength - length - 2.0f * _marginForLength);
    if (vertical) {
        setPosition(Vec2(_parent->getContentSize().width - _marginFromBoundary, along));
    } else {
        setPosition(Vec2(along, _marginFromBoundary));
    }
}

void ScrollViewBar::updateLength(float length)
{
    // The body's image is one texel high and untrimmed: its content size is its texture rectangle.
    const float ratio = length / _body->getContentSize().height;
    _body->setScaleY(ratio);
    // The body grows upward from its bottom anchor, so only the upper cap has to move.
    _upperHalfCircle->setPositionY(_body->getPositionY() + length);
}

} // namespace ui
} // namespace engine
