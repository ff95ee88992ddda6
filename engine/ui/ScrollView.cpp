/*
 * Moves an inner container behind a clipping view and reports the movement. Children added to the
 * view go into that container, while the container and the bars are protected children of the view
 * itself. Drags pass through handleMoveLogic() and scrollChildren(), automatic scrolls through
 * update() and processAutoScrolling(); both meet in moveInnerContainer() and
 * setInnerContainerPosition(), which marks the cached distance past the edges as stale. A release
 * starts a bounce back or, failing that, an inertia scroll. The fixed scroll targets take the
 * container's position as its lower left corner, so 0 means left or bottom.
 */
#include "engine/ui/ScrollView.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/InputClock.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Touch.h"
#include "engine/platform/Device.h"
#include "engine/platform/GLView.h"
#include "engine/ui/ScrollViewBar.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace engine {
namespace ui {

namespace {

// Amounts within this of zero count as inside the boundaries.
constexpr float kBoundaryTolerance = 0.0001f;
// A throw covers this share of one second's travel: 1000 points per second carry the content 700
// points.
constexpr float kInertiaShare = 0.7f;
constexpr float kBounceBackSeconds = 1.0f;
// The number of latest moves from which the release velocity is averaged.
constexpr int kTouchHistory = 5;

bool isAlmostZero(const Vec2& v)
{
    return std::fabs(v.x) <= kBoundaryTolerance && std::fabs(v.y) <= kBoundaryTolerance;
}

// Quintic ease-out.
float easeOut(float percentage)
{
    // Runs fast at first and slows towards the end: halfway through the time, t is -0.5 and the
    // result 0.96875. An input of 1 gives exactly 1.
    const float t = percentage - 1.0f;
    return t * t * t * t * t + 1.0f;
}

} // namespace

ObjectFactory::TypeInfo ScrollView::s_typeInfo("ScrollView", &ScrollView::createInstance);

ScrollView::ScrollView()
{
    setTouchEnabled(true);
    // A scroll view never hands its own drags up to a parent widget.
    _propagateTouchEvents = false;
}

ScrollView::~ScrollView() = default;

Ref* ScrollView::createInstance()
{
    return create();
}

bool ScrollView::init()
{
    if (!Layout::init()) return false;
    // initRenderer() creates the container and must have run by now. Most methods below use the
    // pointer without a check, so the view must not be used when this fails.
    if (_innerContainer == nullptr) {
        log("ScrollView: no inner container");
        return false;
    }
    setClippingEnabled(true);
    // The container covers the view, so it must not take touches that the view has to handle.
    _innerContainer->setTouchEnabled(false);
    if (_scrollBarEnabled) initScrollBar();
    return true;
}

void ScrollView::initRenderer()
{
    Layout::initRenderer();
    _innerContainer = Layout::create();
    if (_innerContainer == nullptr) return;
    _innerContainer->setColor(RGBByteColor(255, 255, 255));
    _innerContainer->setOpacity(255);
    _innerContainer->setCascadeColorEnabled(true);
    _innerContainer->setCascadeOpacityEnabled(true);
    // Attached as a protected child because addChild() would send it into the container itself.
    // Its order of 1 puts it below the bars, which use 2.
    addProtectedChild(_innerContainer, 1, 1);
}

// ---- children go to the inner container ----

void ScrollView::addChild(Node* child)
{
    if (child == nullptr) return;
    // The shorter overloads fill in the child's own order and tag, so that the routing into the
    // container happens in one place.
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder)
{
    if (child == nullptr) return;
    addChild(child, localZOrder, child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder, int tag)
{
    if (child == nullptr) return;
    // The child takes over the view's global order before it is attached, so that it is drawn in
    // the same global layer as the view.
    child->setGlobalZOrder(_globalZOrder);
    _innerContainer->addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (child == nullptr) return;
    child->setGlobalZOrder(_globalZOrder);
    _innerContainer->addChild(child, localZOrder, name);
}

Node* ScrollView::getChildByTag(int tag) const
{
    // Lookups, counts and removals see the scrolled children only; the container and the bars are
    // not among them.
    return _innerContainer->getChildByTag(tag);
}

Node* ScrollView::getChildByName(const std::string& name) const
{
    return _innerContainer->getChildByName(name);
}

Vector<Node*>& ScrollView::getChildren()
{
    // This is the container's own list and not a copy, so changes to it act on the container
    // directly.
    return _innerContainer->getChildren();
}

const Vector<Node*>& ScrollView::getChildren() const
{
    // The cast selects the const overload: inside a const method the pointer is const, but the
    // layout it points to is not.
    return static_cast<const Layout*>(_innerContainer)->getChildren();
}

ssize_t ScrollView::getChildrenCount() const
{
    return _innerContainer->getChildrenCount();
}

void ScrollView::removeChild(Node* child, bool cleanup)
{
    _innerContainer->removeChild(child, cleanup);
}

void ScrollView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup)
{
    _innerContainer->removeAllChildrenWithCleanup(cleanup);
}

void ScrollView::setLayoutType(Type type)
{
    _innerContainer->setLayoutType(type);
}

Layout::Type ScrollView::getLayoutType() const
{
    return _innerContainer->getLayoutType();
}

void ScrollView::doLayout()
{
    // Nothing is arranged here, as the scrolled children belong to the container and follow its
    // layout type. Just the flag is cleared.
    _doLayoutDirty = false;
}

Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    // A linear container knows the order of its children and picks the next one itself. For other
    // types the search goes to Widget, passing over the version in Layout.
    const Type type = getLayoutType();
    if (type == Type::VERTICAL || type == Type::HORIZONTAL) {
        return _innerContainer->findNextFocusedWidget(direction, current);
    }
    return Widget::findNextFocusedWidget(direction, current);
}

// ---- structure ----

const Vec2& ScrollView::getInnerContainerPosition() const
{
    return _innerContainer->getPosition();
}

const Size& ScrollView::getInnerContainerSize() const
{
    return _innerContainer->getContentSize();
}

void ScrollView::setInnerContainerPosition(const Vec2& position)
{
    // An unchanged position sends no events and leaves the cached distance valid.
    if (position == _innerContainer->getPosition()) return;
    _innerContainer->setPosition(position);
    // Must be set before the loop below, which would otherwise judge the new position by the old
    // distance.
    _outOfBoundaryAmountDirty = true;
    // Kept alive while its callbacks run, so a callback may remove it.
    retain();
    if (_bounceEnabled) {
        const EventType sides[] = {EventType::BOUNCE_TOP, EventType::BOUNCE_BOTTOM, EventType::BOUNCE_LEFT,
                                   EventType::BOUNCE_RIGHT};
        // One event goes out for each side that is passed, so a container pulled past a corner
        // reports two. They repeat with every move made out there.
        for (EventType side : sides) {
            if (isOutOfBoundary(side)) dispatchEvent(static_cast<int>(side), side);
        }
    }
    // No legacy code: only the callbacks hear of moves.
    if (_eventCallback) _eventCallback(this, EventType::CONTAINER_MOVED);
    if (_enEventCallback) _enEventCallback(this, static_cast<int>(EventType::CONTAINER_MOVED));
    release();
}

void ScrollView::setInnerContainerSize(const Size& size)
{
    const Size& viewSize = _contentSize;
    // The container never gets smaller than the view, which the edge tests rely on. In a view of
    // 300 x 200, a request for 100 x 500 gives 300 x 500.
    const float innerWidth = std::max(size.width, viewSize.width);
    const float innerHeight = std::max(size.height, viewSize.height);
    _innerContainer->setContentSize(Size(innerWidth, innerHeight));

    // The content's top-left corner stays at the view's top-left corner.
    Vec2 position = _innerContainer->getPosition();
    const Vec2& anchor = _innerContainer->getAnchorPoint();
    // The new size must be in place before the edges are read. With a view 200 high, a container
    // 500 high and an anchor of 0, y becomes -300, which puts the upper edge at -300 + 500 = 200.
    if (_innerContainer->getLeftBoundary() != 0.0f) position.x = anchor.x * innerWidth;
    if (_innerContainer->getTopBoundary() != viewSize.height) {
        position.y = viewSize.height - (1.0f - anchor.y) * innerHeight;
    }
    setInnerContainerPosition(position);
    forEachScrollBar([](ScrollViewBar* bar) { bar->onScrolled(Vec2()); });
}

void ScrollView::onSizeChanged()
{
    Layout::onSizeChanged();
    // Only the top and right limits depend on the view's size. They must be up to date before the
    // container is placed, since placing it measures against them.
    _topBoundary = _contentSize.height;
    _rightBoundary = _contentSize.width;
    // The size can change before initRenderer() has made the container.
    if (_innerContainer == nullptr) return;
    Size inner = _innerContainer->getContentSize();
    inner.width = std::max(inner.width, _contentSize.width);
    inner.height = std::max(inner.height, _contentSize.height);
    _innerContainer->setContentSize(inner);
    // Resizing the view scrolls back to the top left corner.
    setInnerContainerPosition(Vec2(0.0f, _contentSize.height - inner.height));
    const Vec2 out = getHowMuchOutOfBoundary();
    forEachScrollBar([&out](ScrollViewBar* bar) { bar->onScrolled(out); });
}

void ScrollView::setDirection(Direction direction)
{
    _direction = direction;
    if (_scrollBarEnabled) {
        // Bars are made for one axis each, so a new direction needs new ones. Width and auto-hide
        // settings made on the old bars are lost with them.
        removeScrollBar();
        initScrollBar();
    }
}

void ScrollView::setScrollBarEnabled(bool enabled)
{
    if (enabled == _scrollBarEnabled) return;
    _scrollBarEnabled = enabled;
    if (enabled) {
        initScrollBar();
    } else {
        removeScrollBar();
    }
}

void ScrollView::setScrollBarWidth(float width)
{
    // Reaches just the bars that exist now and stores nothing here, so call it after
    // setDirection() and with the bars enabled.
    forEachScrollBar([width](ScrollViewBar* bar) { bar->setWidth(width); });
}

void ScrollView::setScrollBarAutoHideEnabled(bool enabled)
{
    forEachScrollBar([enabled](ScrollViewBar* bar) { bar->setAutoHideEnabled(enabled); });
}

void ScrollView::initScrollBar()
{
    constexpr int kBarZ = 2;
    // Each bar is made unless the direction excludes its axis. An existing bar is kept, so a
    // repeated call adds none.
    if (_direction != Direction::HORIZONTAL && _verticalScrollBar == nullptr) {
        _verticalScrollBar = ScrollViewBar::create(this, Direction::VERTICAL);
        if (_verticalScrollBar != nullptr) addProtectedChild(_verticalScrollBar, kBarZ);
    }
    if (_direction != Direction::VERTICAL && _horizontalScrollBar == nullptr) {
        _horizontalScrollBar = ScrollViewBar::create(this, Direction::HORIZONTAL);
        if (_horizontalScrollBar != nullptr) addProtectedChild(_horizontalScrollBar, kBarZ);
    }
}

void ScrollView::removeScrollBar()
{
    if (_verticalScrollBar != nullptr) {
        removeProtectedChild(_verticalScrollBar, true);
        // Cleared at once because removal may destroy the bar; forEachScrollBar() then skips it.
        _verticalScrollBar = nullptr;
    }
    if (_horizontalScrollBar != nullptr) {
        removeProtectedChild(_horizontalScrollBar, true);
        _horizontalScrollBar = nullptr;
    }
}

void ScrollView::forEachScrollBar(const std::function<void(ScrollViewBar*)>& action)
{
    if (_verticalScrollBar != nullptr) action(_verticalScrollBar);
    if (_horizontalScrollBar != nullptr) action(_horizontalScrollBar);
}

void ScrollView::addEventListener(const EventCallback& callback)
{
    _eventCallback = callback;
}

void ScrollView::setLegacyEventListener(Ref* target, LegacyEventSelector selector)
{
    // Legacy events need both the target and the selector; with either one null, dispatchEvent()
    // leaves this listener out.
    _scrollViewEventListener = target;
    _scrollViewEventSelector = selector;
}

// ---- life cycle ----

void ScrollView::onEnter()
{
    Layout::onEnter();
    // Automatic scrolling advances in update(), so it needs this schedule to move at all.
    scheduleUpdate();
}

void ScrollView::onExit()
{
    Layout::onExit();
    // Ends a drag or an automatic scroll, so that neither goes on when the view enters a scene
    // again. Listeners still receive the ended events.
    stopOverallScroll();
}

void ScrollView::update(float dt)
{
    if (_autoScrolling) processAutoScrolling(dt);
}

// ---- boundaries ----

Vec2 ScrollView::flattenVectorByDirection(const Vec2& vector) const
{
    switch (_direction) {
    case Direction::VERTICAL: return Vec2(0.0f, vector.y);
    case Direction::HORIZONTAL: return Vec2(vector.x, 0.0f);
    // For the remaining directions the vector passes unchanged.
    default: return vector;
    }
}

Vec2 ScrollView::getHowMuchOutOfBoundary(const Vec2& addition)
{
    const bool zero = addition == Vec2();
    // Only the distance at the current position is cached. A query with an addition asks about a
    // future position, so it is computed anew and leaves the cache alone.
    if (zero && !_outOfBoundaryAmountDirty) return _outOfBoundaryAmount;

    const Vec2 out = outOfBoundaries(addition, _leftBoundary, _rightBoundary, _topBoundary, _bottomBoundary);
    if (zero) {
        _outOfBoundaryAmount = out;
        _outOfBoundaryAmountDirty = false;
    }
    return out;
}

Vec2 ScrollView::outOfBoundaries(const Vec2& addition, float leftBoundary, float rightBoundary, float topBoundary,
                                 float bottomBoundary) const
{
    Vec2 out;
    const float left = _innerContainer->getLeftBoundary() + addition.x;
    const float right = _innerContainer->getRightBoundary() + addition.x;
    // The result is the move that would bring the container back, not the overshoot itself: a left
    // edge at 20 with its limit at 0 gives -20. One side per axis is enough, as the container is
    // at least as large as the view.
    if (left > leftBoundary) {
        out.x = leftBoundary - left;
    } else if (right < rightBoundary) {
        out.x = rightBoundary - right;
    }
    const float top = _innerContainer->getTopBoundary() + addition.y;
    const float bottom = _innerContainer->getBottomBoundary() + addition.y;
    // Vertically, a container whose top has sunk to 180 in a view 200 high yields +20, a move
    // upwards.
    if (top < topBoundary) {
        out.y = topBoundary - top;
    } else if (bottom > bottomBoundary) {
        out.y = bottomBoundary - bottom;
    }
    return out;
}

bool ScrollView::isOutOfBoundary(EventType bounceSide)
{
    const Vec2 out = getHowMuchOutOfBoundary();
    switch (bounceSide) {
    // The signs follow from the correcting move: a gap at the top needs a move up and is positive,
    // a gap at the left needs a move left and is negative. These tests use exact zero; the
    // overload without a side allows a small tolerance.
    case EventType::BOUNCE_TOP: return out.y > 0.0f;
    case EventType::BOUNCE_BOTTOM: return out.y < 0.0f;
    case EventType::BOUNCE_LEFT: return out.x < 0.0f;
    case EventType::BOUNCE_RIGHT: return out.x > 0.0f;
    default: return false;
    }
}

bool ScrollView::isOutOfBoundary()
{
    return !isAlmostZero(getHowMuchOutOfBoundary());
}

// ---- movement ----

void ScrollView::moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack)
{
    setInnerContainerPosition(_innerContainer->getPosition() + flattenVectorByDirection(deltaMove));
    // Read again after the move, as the bars need the distance at the new position.
    const Vec2 out = getHowMuchOutOfBoundary();
    forEachScrollBar([&out](ScrollViewBar* bar) { bar->onScrolled(out); });
    // Drags pass false here: a bounce back must not pull against a finger that is still down.
    // Jumps and the last step of an automatic scroll pass true.
    if (_bounceEnabled && canStartBounceBack) startBounceBackIfNeeded();
}

void ScrollView::scrollChildren(const Vec2& deltaMove)
{
    // Only the scrolled axes count: sideways jitter neither scrolls nor reaches an edge.
    Vec2 realMove = flattenVectorByDirection(deltaMove);
    if (_bounceEnabled) {
        // Dragging past an edge moves at half speed on that axis.
        const Vec2 out = getHowMuchOutOfBoundary();
        if (out.x != 0.0f) realMove.x *= 0.5f;
        if (out.y != 0.0f) realMove.y *= 0.5f;
    } else {
        // Without bouncing, the move is cut so that it ends on the edge. With the bottom at -10
        // and its limit at 0, a move of +30 would overshoot by 20, so the correction of -20 leaves
        // 10.
        realMove += getHowMuchOutOfBoundary(realMove);
    }

    bool toBottom = false;
    bool toTop = false;
    bool toLeft = false;
    bool toRight = false;
    // Worked out before the move, because the edges read here shift with it; the events follow
    // after it. Only the edge in the direction of travel counts, and a drag that continues past it
    // reports it again.
    if (realMove.y > 0.0f) {
        toBottom = _innerContainer->getBottomBoundary() + realMove.y >= _bottomBoundary;
    } else if (realMove.y < 0.0f) {
        toTop = _innerContainer->getTopBoundary() + realMove.y <= _topBoundary;
    }
    if (realMove.x < 0.0f) {
        toRight = _innerContainer->getRightBoundary() + realMove.x <= _rightBoundary;
    } else if (realMove.x > 0.0f) {
        toLeft = _innerContainer->getLeftBoundary() + realMove.x >= _leftBoundary;
    }

    moveInnerContainer(realMove, false);
    if (realMove != Vec2()) processScrollingEvent();
    if (toBottom) dispatchEvent(static_cast<int>(EventType::SCROLL_TO_BOTTOM), EventType::SCROLL_TO_BOTTOM);
    if (toTop) dispatchEvent(static_cast<int>(EventType::SCROLL_TO_TOP), EventType::SCROLL_TO_TOP);
    if (toLeft) dispatchEvent(static_cast<int>(EventType::SCROLL_TO_LEFT), EventType::SCROLL_TO_LEFT);
    if (toRight) dispatchEvent(static_cast<int>(EventType::SCROLL_TO_RIGHT), EventType::SCROLL_TO_RIGHT);
}

void ScrollView::processScrollingEvent()
{
    if (!_scrolling) {
        // Set before the event, so SCROLLING_BEGAN goes out once per scroll, while SCROLLING
        // follows every move.
        _scrolling = true;
        dispatchEvent(9, EventType::SCROLLING_BEGAN);
    }
    dispatchEvent(static_cast<int>(EventType::SCROLLING), EventType::SCROLLING);
}

void ScrollView::processScrollingEndedEvent()
{
    // Cleared first, so that a callback already finds the view at rest.
    _scrolling = false;
    dispatchEvent(10, EventType::SCROLLING_ENDED);
}

void ScrollView::dispatchEvent(int legacyCode, EventType eventType)
{
    // A listener may drop the last outside reference to the view. This one keeps it alive until
    // the remaining listeners have been called.
    retain();
    if (_scrollViewEventListener != nullptr && _scrollViewEventSelector != nullptr) {
        (_scrollViewEventListener->*_scrollViewEventSelector)(this, legacyCode);
    }
    if (_eventCallback) _eventCallback(this, eventType);
    if (_enEventCallback) _enEventCallback(this, static_cast<int>(eventType));
    release();
}

// ---- automatic scrolling ----

void ScrollView::startAutoScrollToDestination(const Vec2& destination, float timeInSec, bool attenuated)
{
    // The destination is a container position, turned here into a distance from where the
    // container is now.
    startAutoScroll(destination - _innerContainer->getPosition(), timeInSec, attenuated);
}

void ScrollView::startAutoScroll(const Vec2& deltaMove, float timeInSec, bool attenuated)
{
    const Vec2 adjusted = flattenVectorByDirection(deltaMove);
    // Replaces a scroll already under way, without an ended event for it. The clock and braking
    // state start afresh, and the start position is kept because later steps are computed from it
    // and not from the step before.
    _autoScrolling = true;
    _autoScrollTargetDelta = adjusted;
    _autoScrollAttenuate = attenuated;
    _autoScrollStartPosition = _innerContainer->getPosition();
    _autoScrollTotalTime = timeInSec;
    _autoScrollAccumulatedTime = 0.0f;
    _autoScrollBraking = false;
    _autoScrollBrakingStartPosition = Vec2();

    const Vec2 current = getHowMuchOutOfBoundary();
    if (isAlmostZero(current)) return;
    // A scroll that begins outside has not just crossed an edge, so isNecessaryAutoScrollBrake()
    // must not take it for one. A bounce back ends with a distance of 0, which makes the products
    // below 0 and lets it run unbraked.
    _autoScrollCurrentlyOutOfBoundary = true;
    // A destination past the same edge brakes from the start.
    const Vec2 after = getHowMuchOutOfBoundary(adjusted);
    if (current.x * after.x > 0.0f || current.y * after.y > 0.0f) _autoScrollBraking = true;
}

void ScrollView::startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity)
{
    // The fourth root keeps fast throws from lasting too long: a speed of 80 takes 2 seconds,
    // while 1280, sixteen times as fast, takes 4.
    const float time = std::sqrt(std::sqrt(initialVelocity.length() / 5.0f));
    startAutoScroll(deltaMove, time, true);
}

void ScrollView::startInertiaScroll(const Vec2& touchMoveVelocity)
{
    // At 1280 points per second, the content travels 896 points in 4 seconds, slowing down on the
    // way.
    startAttenuatingAutoScroll(touchMoveVelocity * kInertiaShare, touchMoveVelocity);
}

bool ScrollView::startBounceBackIfNeeded()
{
    if (!_bounceEnabled) return false;
    const Vec2 bounceBack = getHowMuchOutOfBoundary();
    if (isAlmostZero(bounceBack)) return false;
    // The distance out of bounds already is the correcting move, so it can serve as the scroll's
    // delta. The true result tells handleReleaseLogic() not to start an inertia scroll on top.
    startAutoScroll(bounceBack, kBounceBackSeconds, true);
    return true;
}

bool ScrollView::isNecessaryAutoScrollBrake()
{
    // Once braking has begun, it lasts until this scroll ends.
    if (_autoScrollBraking) return true;
    if (isOutOfBoundary()) {
        // Just crossed an edge: brake from here.
        if (!_autoScrollCurrentlyOutOfBoundary) {
            _autoScrollCurrentlyOutOfBoundary = true;
            _autoScrollBraking = true;
            _autoScrollBrakingStartPosition = _innerContainer->getPosition();
            return true;
        }
    } else {
        // Back inside: the next time an edge is passed counts as a fresh crossing.
        _autoScrollCurrentlyOutOfBoundary = false;
    }
    return false;
}

float ScrollView::getAutoScrollStopEpsilon() const
{
    // Practically requires the full time to pass. PageView overrides this with 0.001, which an
    // eased scroll already meets at about three quarters of its time.
    return FLT_EPSILON;
}

void ScrollView::processAutoScrolling(float deltaTime)
{
    // Braking runs the clock twenty times faster and scales the remaining movement down.
    const float brakingFactor = isNecessaryAutoScrollBrake() ? _outOfBoundaryBrakingFactor : 1.0f;
    _autoScrollAccumulatedTime += deltaTime * (1.0f / brakingFactor);

    // The cap keeps a late frame from overshooting. It also makes a total time of zero finish in
    // the first step that has any time to add.
    float percentage = std::min(1.0f, _autoScrollAccumulatedTime / _autoScrollTotalTime);
    if (_autoScrollAttenuate) percentage = easeOut(percentage);

    // Close to the end, the exact target is used, so that no rounding error remains in the final
    // position.
    bool reachedEnd = std::fabs(percentage - 1.0f) <= getAutoScrollStopEpsilon();
    Vec2 newPosition = reachedEnd ? _autoScrollStartPosition + _autoScrollTargetDelta
                                  : _autoScrollStartPosition + _autoScrollTargetDelta * percentage;
    if (_bounceEnabled) {
        // Shrinks the distance travelled since the edge was crossed: from a crossing at 10, a
        // target of 30 with a factor of 0.05 gives 11. With a factor of 1 the position is
        // unchanged.
        newPosition = _autoScrollBrakingStartPosition + (newPosition - _autoScrollBrakingStartPosition) * brakingFactor;
    } else {
        // Without bouncing an automatic scroll stops at the edge it reaches.
        const Vec2 out = getHowMuchOutOfBoundary(newPosition - _innerContainer->getPosition());
        if (!isAlmostZero(out)) {
            newPosition += out;
            reachedEnd = true;
        }
    }
    if (reachedEnd) {
        // Must be cleared before the final move below, which may start a bounce back and set it
        // again. The event also precedes that move, so listeners still see the position of the
        // previous step.
        _autoScrolling = false;
        dispatchEvent(11, EventType::AUTOSCROLL_ENDED);
    }
    moveInnerContainer(newPosition - _innerContainer->getPosition(), reachedEnd);
}

void ScrollView::jumpToDestination(const Vec2& destination)
{
    // A running automatic scroll is dropped without an ended event. If bouncing is on, a
    // destination past an edge is reached first and then bounces back.
    _autoScrolling = false;
    moveInnerContainer(destination - _innerContainer->getPosition(), true);
}

void ScrollView::stopScroll()
{
    if (!_scrolling) return;
    forEachScrollBar([](ScrollViewBar* bar) { bar->onTouchEnded(); });
    // Both flags are cleared before the bounce back and the event, so later moves of the same
    // touch are ignored and a callback finds the drag over.
    _scrolling = false;
    _bePressed = false;
    startBounceBackIfNeeded();
    dispatchEvent(10, EventType::SCROLLING_ENDED);
}

void ScrollView::stopAutoScroll()
{
    if (!_autoScrolling) return;
    forEachScrollBar([](ScrollViewBar* bar) { bar->onTouchEnded(); });
    // The container stays where it is, even past an edge; no bounce back is started here.
    _autoScrolling = false;
    _autoScrollAttenuate = true;
    _autoScrollTotalTime = 0.0f;
    _autoScrollAccumulatedTime = 0.0f;
    dispatchEvent(11, EventType::AUTOSCROLL_ENDED);
}

void ScrollView::stopOverallScroll()
{
    // The order matters: stopScroll() may start a bounce back, which stopAutoScroll() then
    // cancels. The other way round, the view would still be moving afterwards.
    stopScroll();
    stopAutoScroll();
}

// ---- scrolling and jumping on request ----

void ScrollView::scrollToBottom(float timeInSec, bool attenuated)
{
    // At y = 0 the container's bottom edge meets the view's. The x position is passed unchanged,
    // so this axis does not move.
    startAutoScrollToDestination(Vec2(_innerContainer->getPositionX(), 0.0f), timeInSec, attenuated);
}

void ScrollView::scrollToTop(float timeInSec, bool attenuated)
{
    // Zero or negative, as the container is at least as high as the view: 200 - 500 = -300 lines
    // up the upper edges.
    const float y = _contentSize.height - _innerContainer->getContentSize().height;
    startAutoScrollToDestination(Vec2(_innerContainer->getPositionX(), y), timeInSec, attenuated);
}

void ScrollView::scrollToLeft(float timeInSec, bool attenuated)
{
    startAutoScrollToDestination(Vec2(0.0f, _innerContainer->getPositionY()), timeInSec, attenuated);
}

void ScrollView::scrollToRight(float timeInSec, bool attenuated)
{
    // Lines up the right edges: a view 300 wide and a container 800 wide give -500.
    const float x = _contentSize.width - _innerContainer->getContentSize().width;
    startAutoScrollToDestination(Vec2(x, _innerContainer->getPositionY()), timeInSec, attenuated);
}

void ScrollView::scrollToTopLeft(float timeInSec, bool attenuated)
{
    // Corners need both axes. In other directions the request is ignored entirely, not carried out
    // on one axis.
    if (_direction != Direction::BOTH) return;
    const float y = _contentSize.height - _innerContainer->getContentSize().height;
    startAutoScrollToDestination(Vec2(0.0f, y), timeInSec, attenuated);
}

void ScrollView::scrollToTopRight(float timeInSec, bool attenuated)
{
    if (_direction != Direction::BOTH) return;
    const Size& inner = _innerContainer->getContentSize();
    startAutoScrollToDestination(Vec2(_contentSize.width - inner.width, _contentSize.height - inner.height),
                                 timeInSec, attenuated);
}

void ScrollView::scrollToBottomLeft(float timeInSec, bool attenuated)
{
    if (_direction != Direction::BOTH) return;
    startAutoScrollToDestination(Vec2(), timeInSec, attenuated);
}

void ScrollView::scrollToBottomRight(float timeInSec, bool attenuated)
{
    if (_direction != Direction::BOTH) return;
    const float x = _contentSize.width - _innerContainer->getContentSize().width;
    startAutoScrollToDestination(Vec2(x, 0.0f), timeInSec, attenuated);
}

void ScrollView::scrollToPercentVertical(float percent, float timeInSec, bool attenuated)
{
    // 0 percent is the top and 100 the bottom. With minY at -300, 25 percent gives -300 + 75 =
    // -225. Percentages outside 0 to 100 are not cut and lead past the edges.
    const float minY = _contentSize.height - _innerContainer->getContentSize().height;
    startAutoScrollToDestination(Vec2(_innerContainer->getPositionX(), minY - minY * percent / 100.0f), timeInSec,
                                 attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float timeInSec, bool attenuated)
{
    // Counts from the left: with 500 points of hidden width, 50 percent gives -250. The minus sign
    // is there because the container moves left to show what lies on the right.
    const float x = -(_innerContainer->getContentSize().width - _contentSize.width) * percent / 100.0f;
    startAutoScrollToDestination(Vec2(x, _innerContainer->getPositionY()), timeInSec, attenuated);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float timeInSec, bool attenuated)
{
    if (_direction != Direction::BOTH) return;
    const Size& inner = _innerContainer->getContentSize();
    // The two formulas differ because 0 percent is the top left corner, where x is 0 but y is at
    // its lowest.
    const float minY = _contentSize.height - inner.height;
    const float x = -(inner.width - _contentSize.width) * percent.x / 100.0f;
    startAutoScrollToDestination(Vec2(x, minY - minY * percent.y / 100.0f), timeInSec, attenuated);
}

void ScrollView::jumpToBottom()
{
    // The jumps use the same targets as the matching scrolls, but arrive within the call.
    jumpToDestination(Vec2(_innerContainer->getPositionX(), 0.0f));
}

void ScrollView::jumpToTop()
{
    jumpToDestination(Vec2(_innerContainer->getPositionX(), _contentSize.height - _innerContainer->getContentSize().height));
}

void ScrollView::jumpToLeft()
{
    jumpToDestination(Vec2(0.0f, _innerContainer->getPositionY()));
}

void ScrollView::jumpToRight()
{
    jumpToDestination(Vec2(_contentSize.width - _innerContainer->getContentSize().width, _innerContainer->getPositionY()));
}

void ScrollView::jumpToTopLeft()
{
    if (_direction != Direction::BOTH) return;
    jumpToDestination(Vec2(0.0f, _contentSize.height - _innerContainer->getContentSize().height));
}

void ScrollView::jumpToTopRight()
{
    if (_direction != Direction::BOTH) return;
    const Size& inner = _innerContainer->getContentSize();
    jumpToDestination(Vec2(_contentSize.width - inner.width, _contentSize.height - inner.height));
}

void ScrollView::jumpToBottomLeft()
{
    // An empty vector is the bottom left corner, the container's origin placed on the view's.
    if (_direction != Direction::BOTH) return;
    jumpToDestination(Vec2());
}

void ScrollView::jumpToBottomRight()
{
    if (_direction != Direction::BOTH) return;
    jumpToDestination(Vec2(_contentSize.width - _innerContainer->getContentSize().width, 0.0f));
}

void ScrollView::jumpToPercentVertical(float percent)
{
    // Same scale as the scrolling version: minY at the top, 0 at the bottom.
    const float minY = _contentSize.height - _innerContainer->getContentSize().height;
    jumpToDestination(Vec2(_innerContainer->getPositionX(), minY - minY * percent / 100.0f));
}

void ScrollView::jumpToPercentHorizontal(float percent)
{
    const float x = -(_innerContainer->getContentSize().width - _contentSize.width) * percent / 100.0f;
    jumpToDestination(Vec2(x, _innerContainer->getPositionY()));
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent)
{
    // As with the corner jumps, nothing happens unless both axes scroll.
    if (_direction != Direction::BOTH) return;
    const Size& inner = _innerContainer->getContentSize();
    const float minY = _contentSize.height - inner.height;
    const float x = -(inner.width - _contentSize.width) * percent.x / 100.0f;
    jumpToDestination(Vec2(x, minY - minY * percent.y / 100.0f));
}

// ---- touches ----

bool ScrollView::calculateCurrAndPrevTouchPoints(Touch* touch, Vec3* currPt, Vec3* prevPt)
{
    // Both points are found through the camera that registered the touch. If either one misses,
    // the result is false and the caller leaves this movement out.
    if (_hittedByCamera == nullptr) return false;
    if (!hitTest(touch->getLocation(), _hittedByCamera, currPt)) return false;
    return hitTest(touch->getPreviousLocation(), _hittedByCamera, prevPt);
}

void ScrollView::gatherTouchMove(const Vec2& delta)
{
    // The two lists are filled and trimmed together, so that entries at the same place belong to
    // the same move.
    while (_touchMoveDisplacements.size() >= static_cast<std::size_t>(kTouchHistory)) {
        _touchMoveDisplacements.pop_front();
        _touchMoveTimeDeltas.pop_front();
    }
    _touchMoveDisplacements.push_back(delta);
    const long long now = InputClock::nowMilliseconds();
    // Milliseconds become seconds, so 16 ms is stored as 0.016. The time runs from the previous
    // sample, or from the press for the first one.
    _touchMoveTimeDeltas.push_back(static_cast<float>(now - _touchMovePreviousTimestamp) / 1000.0f);
    _touchMovePreviousTimestamp = now;
}

Vec2 ScrollView::calculateTouchMoveVelocity() const
{
    float totalTime = 0.0f;
    for (float delta : _touchMoveTimeDeltas) totalTime += delta;
    // A finger that rested before lifting throws nothing.
    if (totalTime == 0.0f || totalTime >= _touchTotalTimeThreshold) return Vec2();
    Vec2 totalMovement;
    for (const Vec2& displacement : _touchMoveDisplacements) totalMovement += displacement;
    // Five moves of 10 points at 16 ms each make 50 points in 0.08 seconds, or 625 points per
    // second.
    return totalMovement * (1.0f / totalTime);
}

void ScrollView::handlePressLogic(Touch* /*touch*/)
{
    _bePressed = true;
    // Touching the view halts an automatic scroll at once, without an ended event.
    _autoScrolling = false;
    _touchMovePreviousTimestamp = InputClock::nowMilliseconds();
    // Samples of an earlier touch would distort the velocity of this one.
    _touchMoveDisplacements.clear();
    _touchMoveTimeDeltas.clear();
    forEachScrollBar([](ScrollViewBar* bar) { bar->onTouchBegan(); });
}

void ScrollView::handleMoveLogic(Touch* touch)
{
    if (!_bePressed) return;
    Vec3 current;
    Vec3 previous;
    if (!calculateCurrAndPrevTouchPoints(touch, &current, &previous)) return;
    const Vec2 delta(current.x - previous.x, current.y - previous.y);
    scrollChildren(delta);
    // The finger's own movement is recorded, not the halved or cut one that scrollChildren()
    // applies.
    gatherTouchMove(delta);
}

void ScrollView::handleReleaseLogic(Touch* touch)
{
    if (!_bePressed) return;
    Vec3 current;
    Vec3 previous;
    if (calculateCurrAndPrevTouchPoints(touch, &current, &previous)) {
        // This last sample brings in the time since the last move, which
        // calculateTouchMoveVelocity() needs to notice a resting finger.
        gatherTouchMove(Vec2(current.x - previous.x, current.y - previous.y));
    }
    _bePressed = false;
    // Going back inside takes precedence: a throw starts only if there was nothing to bounce back
    // from.
    if (!startBounceBackIfNeeded() && _inertiaScrollEnabled) {
        const Vec2 velocity = calculateTouchMoveVelocity();
        if (velocity != Vec2()) startInertiaScroll(velocity);
    }
    forEachScrollBar([](ScrollViewBar* bar) { bar->onTouchEnded(); });
    if (_scrolling) processScrollingEndedEvent();
}

bool ScrollView::onTouchBegan(Touch* touch, Event* event)
{
    const bool claimed = Layout::onTouchBegan(touch, event);
    // The base call comes first because _hitted is read after it. When a child's touch was
    // intercepted, interceptTouchEvent() has already handled the press, and a second one would
    // discard its samples.
    if (!_isInterceptTouch && _hitted) handlePressLogic(touch);
    return claimed;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event)
{
    Layout::onTouchMoved(touch, event);
    if (!_isInterceptTouch) handleMoveLogic(touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event)
{
    Layout::onTouchEnded(touch, event);
    if (!_isInterceptTouch) handleReleaseLogic(touch);
    // Cleared after the check, so an intercepted release is not handled twice and the next touch
    // starts out as the view's own.
    _isInterceptTouch = false;
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event)
{
    Layout::onTouchCancelled(touch, event);
    // A cancelled touch ends like a lifted one, with a bounce back or a throw.
    if (!_isInterceptTouch) handleReleaseLogic(touch);
    _isInterceptTouch = false;
}

float ScrollView::convertDistanceFromPointToInch(const Vec2& distance) const
{
    GLView* view = Director::getInstance()->getOpenGLView();
    const float scaleX = view != nullptr ? view->getScaleX() : 1.0f;
    const float scaleY = view != nullptr ? view->getScaleY() : 1.0f;
    const float dpi = static_cast<float>(Device::getDPI());
    // Points become pixels through the view's scale and inches through the screen density: 32
    // points at a scale of 2 and 320 dpi are 0.2 inches. This gives a threshold the same physical
    // length on every screen.
    return Vec2(distance.x * scaleX / dpi, distance.y * scaleY / dpi).length();
}

void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    // With its own touches off, the view does not scroll and leaves the event to Layout.
    if (!_touchEnabled) {
        Layout::interceptTouchEvent(event, sender, touch);
        return;
    }
    if (_direction == Direction::NONE) return;

    const Vec2 location = touch->getLocation();
    switch (event) {
    case TouchEventType::BEGAN:
        // From here on the child passes the touch in, so the view's own touch handlers must skip
        // their drag logic.
        _isInterceptTouch = true;
        _touchBeganPosition = location;
        handlePressLogic(touch);
        break;
    case TouchEventType::MOVED: {
        _touchMovePosition = location;
        // Measured along the scrolled axes only, from where the child's touch began.
        const Vec2 travel = sender->getTouchBeganPosition() - location;
        Vec2 along;
        switch (_direction) {
        case Direction::VERTICAL: along = Vec2(0.0f, std::fabs(travel.y)); break;
        case Direction::HORIZONTAL: along = Vec2(std::fabs(travel.x), 0.0f); break;
        default: along = travel; break;
        }
        // Short movements stay with the child, so that a tap on it survives a little jitter.
        // Beyond the threshold, the child loses its highlight and the view follows the finger.
        if (convertDistanceFromPointToInch(along) > _childFocusCancelOffsetInInch) {
            sender->setHighlighted(false);
            handleMoveLogic(touch);
        }
        break;
    }
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
        _touchEndPosition = location;
        handleReleaseLogic(touch);
        // If the child swallows the touch, the view's own onTouchEnded() will not come to clear
        // the flag. Otherwise the flag must stay set for that call, or the release would be
        // handled twice.
        if (sender->isSwallowTouches()) _isInterceptTouch = false;
        break;
    }
}

// ---- cloning ----

Widget* ScrollView::createCloneInstance()
{
    return ScrollView::create();
}

void ScrollView::copyClonedWidgetChildren(Widget* model)
{
    Layout::copyClonedWidgetChildren(model);
}

void ScrollView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<ScrollView*>(widget);
    // Anything but a scroll view has none of these fields, so nothing is copied from it.
    if (model == nullptr) return;
    Layout::copySpecialProperties(model);
    // The layout's copy set the type from its own field; the inner container holds the real one.
    setLayoutType(model->getLayoutType());
    setDirection(model->_direction);
    setInnerContainerPosition(model->getInnerContainerPosition());
    setInnerContainerSize(model->getInnerContainerSize());
    _topBoundary = model->_topBoundary;
    _bottomBoundary = model->_bottomBoundary;
    _leftBoundary = model->_leftBoundary;
    _rightBoundary = model->_rightBoundary;
    _bePressed = model->_bePressed;
    _childFocusCancelOffsetInInch = model->_childFocusCancelOffsetInInch;
    _touchMoveDisplacements = model->_touchMoveDisplacements;
    _touchMoveTimeDeltas = model->_touchMoveTimeDeltas;
    _touchMovePreviousTimestamp = model->_touchMovePreviousTimestamp;
    // The state of a scroll under way is copied too, so the clone carries on with the model's
    // automatic scroll once it is updated.
    _scrolling = model->_scrolling;
    _autoScrolling = model->_autoScrolling;
    _autoScrollAttenuate = model->_autoScrollAttenuate;
    _autoScrollStartPosition = model->_autoScrollStartPosition;
    _autoScrollTargetDelta = model->_autoScrollTargetDelta;
    _autoScrollTotalTime = model->_autoScrollTotalTime;
    _autoScrollAccumulatedTime = model->_autoScrollAccumulatedTime;
    _autoScrollCurrentlyOutOfBoundary = model->_autoScrollCurrentlyOutOfBoundary;
    _autoScrollBraking = model->_autoScrollBraking;
    _autoScrollBrakingStartPosition = model->_autoScrollBrakingStartPosition;
    _inertiaScrollEnabled = model->_inertiaScrollEnabled;
    _bounceEnabled = model->_bounceEnabled;
    // Listeners are copied after the container has been moved and resized, so that those set-up
    // steps do not reach the model's listeners.
    _scrollViewEventListener = model->_scrollViewEventListener;
    _scrollViewEventSelector = model->_scrollViewEventSelector;
    _eventCallback = model->_eventCallback;
    _enEventCallback = model->_enEventCallback;

    // Comes after setDirection(), so that bars made here fit the copied direction.
    setScrollBarEnabled(model->_scrollBarEnabled);
    if (!_scrollBarEnabled) return;
    if (_direction != Direction::HORIZONTAL && _verticalScrollBar != nullptr && model->_verticalScrollBar != nullptr) {
        _verticalScrollBar->setPositionFromCorner(model->_verticalScrollBar->getPositionFromCorner());
    }
    if (_direction != Direction::VERTICAL && _horizontalScrollBar != nullptr && model->_horizontalScrollBar != nullptr) {
        _horizontalScrollBar->setPositionFromCorner(model->_horizontalScrollBar->getPositionFromCorner());
    }
    // Width, colour and hiding are read from one bar, the vertical one if there is one, and given
    // to all bars of the clone. Only the positions above are copied bar by bar.
    ScrollViewBar* modelBar =
        model->_verticalScrollBar != nullptr ? model->_verticalScrollBar : model->_horizontalScrollBar;
    if (modelBar == nullptr) return;
    const float width = modelBar->getWidth();
    const RGBByteColor color = modelBar->getColor();
    const bool autoHide = modelBar->isAutoHideEnabled();
    const float autoHideTime = modelBar->getAutoHideTime();
    forEachScrollBar([&](ScrollViewBar* bar) {
        bar->setWidth(width);
        bar->setColor(color);
        bar->setAutoHideEnabled(autoHide);
        bar->setAutoHideTime(autoHideTime);
    });
}

} // namespace ui
} // namespace engine
