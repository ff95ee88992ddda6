// engine::ui::ScrollView: a clipping layout whose content lives in an inner container that a finger drags,
// with inertia, bouncing at the edges, scrolls and jumps on request, auto-hiding scroll bars and scroll events.
#pragma once

#include "engine/foundation/ObjectFactory.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vec3.h"
#include "engine/ui/Layout.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace engine {
namespace ui {

class ScrollViewBar;

class ScrollView : public Layout {
public:
    enum class Direction : int { NONE = 0, VERTICAL = 1, HORIZONTAL = 2, BOTH = 3 };
    enum class EventType : int {
        SCROLL_TO_TOP = 0,
        SCROLL_TO_BOTTOM = 1,
        SCROLL_TO_LEFT = 2,
        SCROLL_TO_RIGHT = 3,
        SCROLLING = 4,
        BOUNCE_TOP = 5,
        BOUNCE_BOTTOM = 6,
        BOUNCE_LEFT = 7,
        BOUNCE_RIGHT = 8,
        CONTAINER_MOVED = 9,
        SCROLLING_BEGAN = 10,
        SCROLLING_ENDED = 11,
        AUTOSCROLL_ENDED = 12,
    };
    // The legacy handler: called on its target with (sender, legacy event code).
    using LegacyEventSelector = void (Ref::*)(Ref*, int);
    using EventCallback = std::function<void(Ref*, EventType)>;

    // Null on failure, else autoreleased.
    ENGINE_CREATE_FUNC(ScrollView)
    static Ref* createInstance();

    ~ScrollView() override;
    ScrollView(const ScrollView&) = delete;
    ScrollView& operator=(const ScrollView&) = delete;

    std::string getDescription() const override { return "ScrollView"; }
    bool init() override;

    // ---- structure ----
    Layout* getInnerContainer() const { return _innerContainer; }
    const Vec2& getInnerContainerPosition() const;
    // Sends the bounce and moved events; nothing when the position is unchanged.
    void setInnerContainerPosition(const Vec2& position);
    // At least the view's size on each axis; keeps the content's top-left corner in place.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    // Recreates the scroll bars for the new direction.
    virtual void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }
    void setScrollBarEnabled(bool enabled);
    bool isScrollBarEnabled() const { return _scrollBarEnabled; }
    void setScrollBarWidth(float width);
    void setScrollBarAutoHideEnabled(bool enabled);
    ScrollViewBar* getVerticalScrollBar() const { return _verticalScrollBar; }
    ScrollViewBar* getHorizontalScrollBar() const { return _horizontalScrollBar; }
    bool isScrolling() const { return _scrolling; }
    bool isAutoScrolling() const { return _autoScrolling; }

    // ---- scrolling on request (seconds; attenuated eases out) ----
    virtual void stopScroll();
    virtual void stopAutoScroll();
    virtual void stopOverallScroll();
    virtual void scrollToBottom(float timeInSec, bool attenuated);
    virtual void scrollToTop(float timeInSec, bool attenuated);
    virtual void scrollToLeft(float timeInSec, bool attenuated);
    virtual void scrollToRight(float timeInSec, bool attenuated);
    // The corner and both-axis forms need direction BOTH.
    virtual void scrollToTopLeft(float timeInSec, bool attenuated);
    virtual void scrollToTopRight(float timeInSec, bool attenuated);
    virtual void scrollToBottomLeft(float timeInSec, bool attenuated);
    virtual void scrollToBottomRight(float timeInSec, bool attenuated);
    // Percent 0 is the top (vertical) or left (horizontal) edge, 100 the other one.
    virtual void scrollToPercentVertical(float percent, float timeInSec, bool attenuated);
    virtual void scrollToPercentHorizontal(float percent, float timeInSec, bool attenuated);
    virtual void scrollToPercentBothDirection(const Vec2& percent, float timeInSec, bool attenuated);
    virtual void jumpToBottom();
    virtual void jumpToTop();
    virtual void jumpToLeft();
    virtual void jumpToRight();
    virtual void jumpToTopLeft();
    virtual void jumpToTopRight();
    virtual void jumpToBottomLeft();
    virtual void jumpToBottomRight();
    virtual void jumpToPercentVertical(float percent);
    virtual void jumpToPercentHorizontal(float percent);
    virtual void jumpToPercentBothDirection(const Vec2& percent);

    // ---- events ----
    virtual void addEventListener(const EventCallback& callback);
    // The legacy target and handler, called first on every event that has a legacy code.
    void setLegacyEventListener(Ref* target, LegacyEventSelector selector);

    // ---- scroll bars ----
    virtual void initScrollBar();
    virtual void removeScrollBar();

    // ---- the drag steps a subclass may run itself on release ----
    // The touch's current and previous locations in this view's space; false when either misses the view or
    // no camera claimed the touch.
    bool calculateCurrAndPrevTouchPoints(Touch* touch, Vec3* currPt, Vec3* prevPt);
    // Records one drag step and the time since the previous one; at most five are kept.
    void gatherTouchMove(const Vec2& delta);
    // Starts the spring back when bouncing is on and the content is past an edge.
    bool startBounceBackIfNeeded();
    // Points per second over the kept steps; zero when they span no time or half a second or more.
    Vec2 calculateTouchMoveVelocity() const;
    // Moves on by 0.7 of a second's travel at the velocity, easing out.
    void startInertiaScroll(const Vec2& touchMoveVelocity);
    // Ends a drag: SCROLLING_ENDED, whether or not it scrolled.
    void processScrollingEndedEvent();

    // How far (added to the position) the content must move to come back inside after moving by addition.
    virtual Vec2 getHowMuchOutOfBoundary(const Vec2& addition = Vec2());
    // The vector with the axes this view does not scroll zeroed.
    Vec2 flattenVectorByDirection(const Vec2& vector) const;

    // ---- node and widget overrides ----
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    ssize_t getChildrenCount() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    // The inner container lays the children out; this only clears the flag.
    void doLayout() override;

    static ObjectFactory::TypeInfo s_typeInfo;

protected:
    ScrollView();

    void initRenderer() override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    virtual void moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack);
    virtual void startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity);
    // One drag step: drag resistance past an edge, or none past it without bouncing; the drag events.
    virtual void scrollChildren(const Vec2& deltaMove);
    virtual void handlePressLogic(Touch* touch);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);
    // How close to its end an automatic scroll must come to count as arrived.
    virtual float getAutoScrollStopEpsilon() const;

    void startAutoScroll(const Vec2& deltaMove, float timeInSec, bool attenuated);
    void startAutoScrollToDestination(const Vec2& destination, float timeInSec, bool attenuated);
    void jumpToDestination(const Vec2& destination);
    void processAutoScrolling(float deltaTime);
    bool isNecessaryAutoScrollBrake();
    // Top, bottom, left, right as the EventType of their bounce.
    // What must be added to the inner container moved by addition to bring it inside the given boundaries.
    Vec2 outOfBoundaries(const Vec2& addition, float leftBoundary, float rightBoundary, float topBoundary,
                         float bottomBoundary) const;
    bool isOutOfBoundary(EventType bounceSide);
    bool isOutOfBoundary();
    void processScrollingEvent();
    // Legacy handler, then the typed callback, then the widget's generic callback.
    void dispatchEvent(int legacyCode, EventType eventType);
    float convertDistanceFromPointToInch(const Vec2& distance) const;
    void forEachScrollBar(const std::function<void(ScrollViewBar*)>& action);

    Layout* _innerContainer = nullptr;
    Direction _direction = Direction::VERTICAL;
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    bool _bePressed = false;
    float _childFocusCancelOffsetInInch = 0.04375f;
    std::deque<Vec2> _touchMoveDisplacements;
    std::deque<float> _touchMoveTimeDeltas;
    long long _touchMovePreviousTimestamp = 0;
    float _touchTotalTimeThreshold = 0.5f;
    bool _scrolling = false;
    bool _autoScrolling = false;
    bool _autoScrollAttenuate = true;
    Vec2 _autoScrollStartPosition;
    Vec2 _autoScrollTargetDelta;
    float _autoScrollTotalTime = 0.0f;
    float _autoScrollAccumulatedTime = 0.0f;
    bool _autoScrollCurrentlyOutOfBoundary = false;
    bool _autoScrollBraking = false;
    Vec2 _autoScrollBrakingStartPosition;
    bool _inertiaScrollEnabled = true;
    bool _bounceEnabled = false;
    Vec2 _outOfBoundaryAmount;
    bool _outOfBoundaryAmountDirty = true;
    float _outOfBoundaryBrakingFactor = 0.05f;
    bool _scrollBarEnabled = true;
    ScrollViewBar* _verticalScrollBar = nullptr;
    ScrollViewBar* _horizontalScrollBar = nullptr;
    // Not owned.
    Ref* _scrollViewEventListener = nullptr;
    LegacyEventSelector _scrollViewEventSelector = nullptr;
    EventCallback _eventCallback;

    friend class ScrollViewTestAccess;
};

} // namespace ui
} // namespace engine
