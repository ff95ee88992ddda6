// engine::ui::Widget: the base of every touchable interface element: touch handling, hit test, states and size.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vec3.h"
#include "engine/scene/ProtectedNode.h"

#include <functional>
#include <map>
#include <string>

namespace engine {

class Camera;
class Event;
class EventListenerTouchOneByOne;
class Touch;

namespace ui {

class LayoutComponent;
class LayoutParameter;

// How layout managers reach a child's layout parameter.
class LayoutParameterProtocol {
public:
    virtual ~LayoutParameterProtocol() = default;
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

class Widget : public ProtectedNode, public LayoutParameterProtocol {
public:
    enum class FocusDirection { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };
    enum class PositionType { ABSOLUTE = 0, PERCENT = 1 };
    enum class SizeType { ABSOLUTE = 0, PERCENT = 1 };
    enum class TouchEventType { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
    enum class BrightStyle { NONE = -1, NORMAL = 0, HIGHLIGHT = 1 };

    using TouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ClickCallback = std::function<void(Ref*)>;
    using EventCallback = std::function<void(Ref*, int)>;

    ENGINE_CREATE_FUNC(Widget)

    // Unregisters the touch listener and forgets this widget when it holds the focus.
    ~Widget() override;

    std::string getDescription() const override { return "Widget"; }
    bool init() override;

    // ---- states ----
    // Also sets bright to the same value and shows the matching look.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    // Shows the normal look (bright) or the disabled look, even when unchanged.
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    // Whether a touch is down on the widget and inside its hit rectangle.
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlight; }
    BrightStyle getBrightStyle() const { return _brightStyle; }

    // ---- touch ----
    // Creates (or removes) the swallowing one-by-one listener bound to this widget's touch handlers.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    // Forwarded to the listener; false and nothing without one.
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }
    // Extra width and height of the hit rectangle, kept centred on the content rectangle.
    void setTouchAreaExtension(const Size& extension) { _touchAreaExtension = extension; }
    const Size& getTouchAreaExtension() const { return _touchAreaExtension; }
    // Replaces the touch callback (sender, event type).
    void addTouchEventListener(const TouchCallback& callback) { _touchEventCallback = callback; }
    // Replaces the generic callback that subclasses fire with their own event codes.
    virtual void addEventCallback(const EventCallback& callback) { _enEventCallback = callback; }
    // World (GL) locations of the last touch events.
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    // The ray through the screen point, seen by the camera, against the extended content rectangle.
    virtual bool hitTest(const Vec2& point, const Camera* camera, Vec3* hitPoint) const;
    // False when some clipping ancestor layout does not contain the point.
    bool isClippingParentContainsPoint(const Vec2& point);
    bool isAffectByClipping() const { return _affectByClipping; }

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // Hands the event to the parent widget; containers override it to take over a child's drag.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    void propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch);

    // ---- geometry ----
    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;

    // ---- size and position ----
    // Sets the custom size; the content size follows the renderer instead while ignoring size.
    void setContentSize(const Size& size) override;
    virtual void setSize(const Size& size) { setContentSize(size); }
    // The custom size as fractions of the parent's content size; a widget using a layout component hands the
    // fractions to it instead.
    virtual void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent() const { return _sizePercent; }
    SizeType getSizeType() const { return _sizeType; }
    PositionType getPositionType() const { return _positionType; }
    const Vec2& getPositionPercent() const { return _positionPercent; }
    const Size& getCustomSize() const { return _customSize; }
    virtual const Size& getLayoutSize() { return _contentSize; }
    // True makes the content size follow the renderer's natural size.
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    virtual Node* getVirtualRenderer() { return this; }
    virtual Size getVirtualRendererSize() const { return _contentSize; }
    // Recomputes size and position against the parent's content size (the widget must have a parent).
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);
    // Also stores the position as fractions of a parent widget's content size while running.
    void setPosition(const Vec2& position) override;
    using ProtectedNode::setPosition;

    // ---- mirroring (by negative scale; the getters answer the unmirrored scale) ----
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    float getScale() const override { return getScaleX(); }
    void setScale(float scaleX, float scaleY) override;

    // ---- layout parameters ----
    // Replaces (retains) the stored parameter of its kind and makes that kind current; null does nothing.
    void setLayoutParameter(LayoutParameter* parameter);
    // The parameter of the kind last set; null when none.
    LayoutParameter* getLayoutParameter() const override;

    // ---- cloning ----
    // A fresh widget of the same kind with this widget's properties and cloned widget children.
    Widget* clone();
    void copyProperties(Widget* model);
    int getActionTag() const { return _actionTag; }
    void setActionTag(int tag) { _actionTag = tag; }

    // The node's layout component, created and added when there is none; null (with a log line) when the
    // name is held by a component of another kind or the component cannot be made or added.
    LayoutComponent* getOrCreateLayoutComponent();

    // Re-applies colour and opacity so the cascaded values reach a new renderer.
    void refreshDisplayedColorAndOpacity();

    // ---- focus ----
    static Widget* getCurrentFocusedWidget() { return s_focusedWidget; }
    bool isFocused() const { return _focused; }
    bool isFocusEnabled() const { return _focusEnabled; }
    void setFocusEnabled(bool enable) { _focusEnabled = enable; }
    // The widget that gets the focus when moving from current in the direction; current when none.
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    // Runs both widgets' focus-changed callbacks, then dispatches an EventFocus through the director.
    void dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus);

    void onEnter() override;
    void onExit() override;
    // Fits the renderers to the content size, then draws like a protected node.
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using ProtectedNode::visit;

    // Run on both widgets when focus moves (losing, gaining); init binds onFocusChange.
    std::function<void(Widget*, Widget*)> onFocusChanged;
    // Optional override of directional focus navigation.
    std::function<Widget*(FocusDirection)> onNextFocusedWidget;

protected:
    Widget() = default;

    // Calls updateSizeAndPosition on every widget child.
    virtual void onSizeChanged();
    // Subclasses create their renderers here.
    virtual void initRenderer() {}
    // The three looks; subclasses show their renderers.
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    // Notifications to the callbacks, each with the widget kept alive.
    void pushDownEvent();
    void moveEvent();
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    // Subclasses fit their renderers to the content size here; runs every visit.
    virtual void adaptRenderers() {}
    virtual Widget* createCloneInstance() { return Widget::create(); }
    virtual void copySpecialProperties(Widget* /*model*/) {}
    virtual void copyClonedWidgetChildren(Widget* model);
    // Renderer subclasses call it after loading an image of that natural size.
    void updateContentSizeWithTextureSize(const Size& size);
    // The default focus-changed callback: moves the process-wide focused widget.
    void onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);
    // Whether this widget clips its children's touches; a clipping layout answers true.
    virtual bool clipsChildTouches() const { return false; }

    // The nearest ancestor that is a widget, skipping plain nodes; null when none.
    static Widget* getAncestorWidget(Node* node);

    bool _usingLayoutComponent = false;
    bool _unifySize = false;
    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlight = false;
    bool _affectByClipping = false;
    bool _ignoreSize = false;
    Size _touchAreaExtension;
    bool _propagateTouchEvents = true;
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;
    int _actionTag = 0;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    bool _hitted = false;
    // Not owned: the camera through which the claimed touch began.
    const Camera* _hittedByCamera = nullptr;
    // Retained while touch is enabled.
    EventListenerTouchOneByOne* _touchListener = nullptr;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX = false;
    bool _flippedY = false;
    // One parameter per kind, retained.
    std::map<int, LayoutParameter*> _layoutParameterDictionary;
    int _layoutParameterType = 0;
    bool _focused = false;
    bool _focusEnabled = true;
    TouchCallback _touchEventCallback;
    ClickCallback _clickEventListener;
    EventCallback _enEventCallback;

    static Widget* s_focusedWidget;

private:
    // Whether the widget and its ancestors allow a touch to begin on it.
    bool isTouchable();
    // The size against which sizes and positions are fractions: the parent's content size.
    Size parentContentSize() const;
};

} // namespace ui
} // namespace engine
