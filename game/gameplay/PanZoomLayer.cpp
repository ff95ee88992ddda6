/*
 * Turns touches into camera moves by shifting and scaling the layer itself. The touch events keep
 * a list of held fingers: one finger drags, the first two pinch. A drag also builds up the
 * direction and speed with which update lets the layer glide once no finger is held. Drags,
 * pinches, glides and scale changes end in setPositionClamped; its limits depend on the scale, so
 * each scale change has to clamp the position again. Touches arrive only between onEnter and
 * onExit, which add and remove the listener.
 */
#include "game/gameplay/PanZoomLayer.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Touch.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQClock.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerBackground.h"

#include <algorithm>
#include <cmath>
#include <new>

using engine::Vec2;

namespace {

constexpr float kDeadZone = 30.0f;
constexpr float kSameDirectionDegrees = 30.0f;
constexpr std::int64_t kDragMillis = 150;
// In seconds, about 1/55: a frame of 1/60 s passes the test in update, one of 1/30 s does not.
constexpr float kSlowFrame = 0.0181818f;
constexpr int kListenerPriority = -20;

float degreesOf(const Vec2& v)
{
    return std::atan2(v.y, v.x) * 57.29578f;
}

// The difference of two directions in degrees, 0 to 180, so that 179 and -179 are 2 apart.
float angleBetween(float a, float b)
{
    float difference = std::fmod(std::fabs(a - b), 360.0f);
    if (difference > 180.0f) difference = 360.0f - difference;
    return difference;
}

} // namespace


bool PanZoomLayer::init()
{
    if (!engine::LayerColor::initWithColor(engine::RGBAByteColor(255, 0, 0, 0))) return false;
    setAnchorPoint(Vec2(0.0f, 0.0f));
    _flingSpeed = 0.0;
    _maxScale = 8.0f;
    _minScale = 0.1f;
    _touchesDisabled = false;
    return true;
}

void PanZoomLayer::onEnter()
{
    engine::LayerColor::onEnter();
    scheduleUpdate();
    _listener = engine::EventListenerTouchAllAtOnce::create();
    _listener->onTouchesBegan = [this](const std::vector<engine::Touch*>& t, engine::Event* e) { onTouchesBegan(t, e); };
    _listener->onTouchesMoved = [this](const std::vector<engine::Touch*>& t, engine::Event* e) { onTouchesMoved(t, e); };
    _listener->onTouchesEnded = [this](const std::vector<engine::Touch*>& t, engine::Event* e) { onTouchesEnded(t, e); };
    _listener->onTouchesCancelled = [this](const std::vector<engine::Touch*>& t, engine::Event* e) {
        onTouchesCancelled(t, e);
    };
    getEventDispatcher()->addEventListenerWithFixedPriority(_listener, kListenerPriority);
}

void PanZoomLayer::onExit()
{
    unscheduleUpdate();
    // The listener's callbacks hold a bare pointer to this layer, so it must not outlive the
    // layer's time on stage.
    if (_listener != nullptr) getEventDispatcher()->removeEventListener(_listener);
    _listener = nullptr;
    engine::LayerColor::onExit();
    _touches.clear();
}

void PanZoomLayer::disableTouches()
{
    _touchesDisabled = true;
    // onTouchesEnded does nothing while touches are disabled, so fingers kept here would stay
    // listed after they lift.
    _touches.clear();
}

// --- Clamping ---

void PanZoomLayer::setPositionClamped(const Vec2& position)
{
    setPosition(position);
    if (_panBounds.equals(engine::Rect::ZERO)) return;
    const float s = getScaleX();
    const engine::Size& size = getContentSize();
    const float viewWidth = size.width / s;
    const float viewHeight = size.height / s;
    const float minX = position.x / s;
    const float minY = position.y / s;
    // Every test reads the unclamped view; each correction sets only its own axis.
    Vec2 clamped = position;
    // On each axis the limits work out to the bounds' low edge * s + the content size, and the
    // high edge * s. With a width of 1000 and bounds from 0 to 3000, x stays within 1000 to 3000
    // at scale 1 and within 1000 to 6000 at scale 2. When the view is larger than the bounds, both
    // tests of an axis can hold and the later one wins: the high limit for x, the low one for y.
    if (minX < _panBounds.getMinX() + viewWidth) clamped.x = (_panBounds.getMinX() + viewWidth) * s;
    if (minX + viewWidth > _panBounds.getMaxX() + viewWidth) clamped.x = (_panBounds.getMaxX() + viewWidth) * s - size.width;
    if (minY + viewHeight > _panBounds.getMaxY() + viewHeight) clamped.y = (_panBounds.getMaxY() + viewHeight) * s - size.height;
    if (minY < _panBounds.getMinY() + viewHeight) clamped.y = (_panBounds.getMinY() + viewHeight) * s;
    setPosition(clamped);
}

void PanZoomLayer::setPosition3D(const engine::Vec3& position)
{
    setPositionZ(position.z);
    setPositionClamped(Vec2(position.x, position.y));
}

void PanZoomLayer::setScale(float scale)
{
    const float clamped = std::min(std::max(scale, _minScale), _maxScale);
    engine::LayerColor::setScale(clamped);
    // The limits moved with the scale, so the old position may now lie outside them.
    setPositionClamped(getPosition());
}

void PanZoomLayer::setScaleX(float scale)
{
    const float clamped = std::min(std::max(scale, _minScale), _maxScale);
    engine::LayerColor::setScale(clamped, clamped);
    setPositionClamped(getPosition());
}

void PanZoomLayer::setScaleY(float scale)
{
    // One scale serves both axes, which lets the clamping and the pinch read getScaleX alone.
    setScaleX(scale);
}

// --- Touches ---

void PanZoomLayer::onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* /*event*/)
{
    if (_touchesDisabled) return;
    for (engine::Touch* touch : touches) {
        // A touch listed twice would make one finger count as a pinch.
        if (!_touches.contains(touch)) _touches.pushBack(touch);
    }
    // A new finger, a second one included, stops the glide and restarts the hold time.
    _flingDirection = Vec2();
    _flingSpeed = 0.0;
    _touchStartMillis = BQClock::getInstance()->getWallMillis();
}

void PanZoomLayer::onTouchesMoved(const std::vector<engine::Touch*>& /*touches*/, engine::Event* /*event*/)
{
    if (_touchesDisabled || _touches.empty()) return;
    if (_touches.size() == 1) {
        // The dead zone is measured from where the finger went down, so a finger that comes back
        // within 30 points of it stops panning. The early return also skips the drag mark below.
        engine::Touch* touch = _touches.at(0);
        // Measured in view points, the same distance as in GL points without the projection's rounding.
        if (touch->getLocationInView().distance(touch->getStartLocationInView()) < kDeadZone) return;
        drag(touch);
    } else {
        pinch(_touches.at(0), _touches.at(1));
    }
    // A finger held this long is a pan: lifting it is no tap on the map.
    if (BQClock::getInstance()->getWallMillis() - _touchStartMillis > kDragMillis) {
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        if (scene != nullptr && scene->getBackgroundLayer() != nullptr) scene->getBackgroundLayer()->setDragged(true);
    }
}

void PanZoomLayer::drag(engine::Touch* touch)
{
    const Vec2 step = touch->getLocation() - touch->getPreviousLocation();
    setPositionClamped(getPosition() + step);
    // While the finger keeps its course, the direction is just the latest step; after a turn of
    // more than 30 degrees the new step is added to the old direction, so a reversal cancels it.
    // The speed adds up over the moves. On content 1000 wide, a step of 10 to the right gives
    // direction 0.01 and adds 0.04 to the speed; a following step of 10 back brings the direction
    // to 0 and adds nothing.
    if (angleBetween(degreesOf(_lastMoveStep), degreesOf(step)) <= kSameDirectionDegrees) _flingDirection = Vec2();
    _lastMoveStep = step;
    const engine::Size& size = getContentSize();
    _flingDirection += Vec2(step.x / size.width, step.y / size.height);
    _flingSpeed += 4.0 * _flingDirection.length();
}

void PanZoomLayer::pinch(engine::Touch* first, engine::Touch* second)
{
    const Vec2 current1 = first->getLocation();
    const Vec2 current2 = second->getLocation();
    const Vec2 previous1 = first->getPreviousLocation();
    const Vec2 previous2 = second->getPreviousLocation();
    const Vec2 currentMid = (current1 + current2) * 0.5f;
    const Vec2 previousMid = (previous1 + previous2) * 0.5f;
    const float previousDistance = previous1.distance(previous2);
    // Two fingers that were on one point give no ratio: no zoom in this step.
    if (previousDistance > 0.0f) {
        const float oldScale = getScaleX();
        // The map point under the fingers, taken before the scale changes, is the one that must stay there.
        const Vec2 pinched = convertToNodeSpaceAR(currentMid);
        // Fingers going from 100 to 150 apart at scale 2 ask for scale 3; setScale may cut that to
        // its limits, so the result is read back.
        setScale(oldScale * current1.distance(current2) / previousDistance);
        const float newScale = getScaleX();
        if (newScale != oldScale) {
            const Vec2 position = getPosition();
            // Keeps the pinched point in place: with the layer at x 100 and the fingers at 300,
            // the point is 200 at scale 1. At scale 2 the layer moves to 100 - 200 * 1 = -100, and
            // -100 + 200 * 2 is 300 again.
            setPositionClamped(Vec2(position.x - pinched.x * (newScale - oldScale),
                                    position.y - pinched.y * (newScale - oldScale)));
        }
    }
    // Two fingers moving together pan the map, even when the zoom step was skipped.
    if (currentMid != previousMid) setPositionClamped(getPosition() + currentMid - previousMid);
}

void PanZoomLayer::onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* /*event*/)
{
    if (_touchesDisabled) return;
    for (engine::Touch* touch : touches) _touches.eraseObject(touch);
}

void PanZoomLayer::onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event)
{
    onTouchesEnded(touches, event);
}

// --- Inertia ---

void PanZoomLayer::update(float dt)
{
    if (dt > kSlowFrame) return;
    engine::LayerColor::update(dt);
    if (_touches.size() == 1) {
        // At 1/60 s this leaves about 63% of the speed per frame, so a finger that rests before
        // lifting leaves little or no glide.
        _flingSpeed *= dt * 40.0 * 0.95;
        return;
    }
    if (_touches.size() >= 2) return;
    _flingSpeed = std::fabs(_flingSpeed);
    if (_flingSpeed < 0.00000011920929) return;
    if (_flingSpeed < 0.004) {
        _flingSpeed = 0.0;
        return;
    }
    // At 1/60 s the cap makes d 0.99, and the next line keeps about 96.5% of the speed: 0.1
    // becomes 0.0965. The direction stays as the last drag left it, so the glide runs straight and
    // slows down until the speed falls below 0.004.
    const double d = std::min(static_cast<double>(dt) * 60.0, 0.99);
    _flingSpeed = d * (_flingSpeed + d * (-_flingSpeed * 0.025));
    const engine::Size& size = getContentSize();
    const float glide = static_cast<float>(2.5 * _flingSpeed);
    setPositionClamped(getPosition() + Vec2(_flingDirection.x * size.width, _flingDirection.y * size.height) * glide);
}

// --- Placement and named positions ---

float PanZoomLayer::lowY() const
{
    // Must agree with the y limits of setPositionClamped, or the top and bottom placements would
    // miss the ends of the range.
    return _panBounds.getMinY() * getScaleX() + getContentSize().height;
}

float PanZoomLayer::highY() const
{
    return _panBounds.getMaxY() * getScaleX();
}

void PanZoomLayer::placeCamera(const Vec2& point, bool top, bool bottom)
{
    if (_panBounds.equals(engine::Rect::ZERO)) return;
    const float yLow = lowY();
    const float yHigh = highY();
    // The middle of the range plus the given y: limits of 768 and 1536 with a y of 100 give 1252.
    // With top or bottom the given y is ignored, and top wins if both are set. The x is a
    // position, not an offset from the middle.
    float y = yHigh + (yHigh - yLow) * -0.5f + point.y;
    if (top) {
        y = yLow;
    } else if (bottom) {
        y = yHigh;
    }
    setPositionClamped(Vec2(point.x, y));
}

Vec2 PanZoomLayer::getCameraOffset()
{
    if (_panBounds.equals(engine::Rect::ZERO)) return Vec2();
    const float yLow = lowY();
    const float yHigh = highY();
    // Reads the clamped position, so a point that placeCamera had to pull back into the bounds
    // does not come back as it was given.
    return Vec2(getPositionX(), getPositionY() - (yHigh + (yHigh - yLow) * -0.5f));
}

Vec2 PanZoomLayer::getPosShowing(const std::string& horizontal, const std::string& vertical)
{
    const float s = getScaleX();
    // The width is taken in map units and multiplied by the scale again below, while the height
    // stays unscaled until the "top" case divides it. The result is neither clamped nor applied:
    // that is left to the caller.
    const float w = getContentSize().width / s;
    const float h = getContentSize().height;
    Vec2 result;
    if (horizontal == "center" || horizontal == "s16-b-center") {
        result.x = s * (1024.0f - w) * 0.5f;
    } else if (horizontal == "right" || horizontal == "s16-b-right") {
        result.x = s * (w - 512.0f);
    } else if (horizontal == "left" || horizontal == "s16-b-left") {
        result.x = s * 512.0f;
    } else if (horizontal == "s16-a-center") {
        result.x = s * (w * 0.5f - 1024.0f);
    } else if (horizontal == "s16-a-right") {
        result.x = s * (w - 1536.0f);
    } else if (horizontal == "s16-a-left") {
        result.x = s * -512.0f;
    }
    if (vertical == "middle" || vertical == "bottom") {
        result.y = s * 384.0f;
    } else if (vertical == "top") {
        result.y = s * (h / s - 768.0f) * 0.5f;
    }
    engine::log("getPosShowing(%s,%s) = %f,%f", horizontal.c_str(), vertical.c_str(), result.x, result.y);
    return result;
}

// --- Moves ---

void PanZoomLayer::moveTo(const Vec2& position, float duration)
{
    if (duration == 0.0f) {
        // Actions already running are not stopped here, so an unfinished move would go on from its
        // next step.
        setPositionClamped(position);
        return;
    }
    // This ends a running zoom as well. To move and zoom together, start the move first and then
    // call zoomTo with stopRunning false.
    stopAllActions();
    runAction(engine::Sequence::create(engine::EaseInOut::create(engine::MoveTo::create(duration, position), 2.0f),
                                       nullptr));
}

void PanZoomLayer::moveBy(const Vec2& offset, float duration)
{
    // Counts from where the layer is now, not from the target of a move still under way.
    moveTo(getPosition() + offset, duration);
}

void PanZoomLayer::zoomTo(bool stopRunning, float scale, float duration)
{
    if (stopRunning) stopAllActions();
    runAction(engine::EaseInOut::create(engine::ScaleTo::create(duration, scale), 2.0f));
}
