/*
 * Handles touch, highlight, focus, percentage layout, mirroring and cloning for interface
 * elements. A touch claimed in onTouchBegan is followed through move, end or cancel; each step is
 * first offered to the chain of parent widgets and then reported to this widget's own callbacks.
 * Size changes run down the tree: setContentSize ends in onSizeChanged, which makes the child
 * widgets recompute size and position against the new parent size. The focused widget is one
 * static pointer shared by all widgets, moved by a focus dispatch that a completed click can
 * start.
 */
#include "engine/ui/Widget.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventFocus.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Touch.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutComponent.h"
#include "engine/ui/LayoutParameter.h"

namespace engine {
namespace ui {

namespace {

// Fractions of the parent size per axis; 0 on an axis where the parent size is not positive.
Vec2 fractionOf(const Size& size, const Size& parentSize)
{
    // Each axis is guarded separately: size 50x20 in a parent of 200x0 gives (0.25, 0), so a flat
    // parent never causes a division by zero.
    return Vec2(parentSize.width > 0.0f ? size.width / parentSize.width : 0.0f,
                parentSize.height > 0.0f ? size.height / parentSize.height : 0.0f);
}

// Keeps a widget alive while its callbacks run, so a callback may remove it from its parent.
class RetainGuard {
public:
    explicit RetainGuard(Ref* ref) : _ref(ref) { _ref->retain(); }
    ~RetainGuard() { _ref->release(); }
    // A copy would release a reference it never retained, so copying is ruled out.
    RetainGuard(const RetainGuard&) = delete;
    RetainGuard& operator=(const RetainGuard&) = delete;

private:
    Ref* _ref;
};

} // namespace

Widget* Widget::s_focusedWidget = nullptr;

Widget::~Widget()
{
    // The listener's lambdas capture a raw this, so it has to leave the dispatcher before the
    // widget is gone. The release then pairs with the retain in setTouchEnabled.
    if (_touchListener != nullptr) {
        if (_eventDispatcher != nullptr) _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
    // The focused widget is a plain pointer: it must not outlive the widget.
    if (s_focusedWidget == this) s_focusedWidget = nullptr;
    // Pairs with the retain in setLayoutParameter; the map holds one reference per stored kind.
    for (auto& entry : _layoutParameterDictionary) entry.second->release();
    _layoutParameterDictionary.clear();
}

bool Widget::init()
{
    if (!ProtectedNode::init()) return false;
    // Must precede setBright, whose look hooks are where subclasses show the renderers created
    // here.
    initRenderer();
    setBright(true);
    // Bound as a replaceable callback. A replacement that does not call onFocusChange leaves the
    // focus flags and the static pointer to the other widget's callback.
    onFocusChanged = [this](Widget* losing, Widget* gaining) { onFocusChange(losing, gaining); };
    onNextFocusedWidget = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // _ignoreSize starts out false, so this call passes the early return and fits the content size
    // to the renderer.
    ignoreContentAdaptWithSize(true);
    return true;
}

// ---- states ----

void Widget::setEnabled(bool enabled)
{
    // Overwrites any separate bright setting, so a caller that wants enabled but not bright must
    // call setBright afterwards.
    _enabled = enabled;
    setBright(enabled);
}

void Widget::setBright(bool bright)
{
    // Runs the look hook even when the value is unchanged, which lets init show the first look.
    // Turning bright on also resets the style to NORMAL, while _highlight keeps its value; turning
    // it off leaves the last style in place.
    _bright = bright;
    if (_bright) {
        _brightStyle = BrightStyle::NORMAL;
        onPressStateChangedToNormal();
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setHighlighted(bool highlighted)
{
    // Every touch move calls this, so an unchanged state must not run the look hooks again.
    if (highlighted == _highlight) return;
    _highlight = highlighted;
    // A widget that is not bright records the highlight, which onTouchEnded needs to tell a click
    // from a cancel, but keeps its disabled look and its style.
    if (!_bright) {
        onPressStateChangedToDisabled();
        return;
    }
    const BrightStyle wanted = _highlight ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL;
    if (_brightStyle == wanted) return;
    _brightStyle = wanted;
    if (_highlight) {
        onPressStateChangedToPressed();
    } else {
        onPressStateChangedToNormal();
    }
}

// ---- touch set-up ----

void Widget::setTouchEnabled(bool enabled)
{
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    if (!enabled) {
        // Removed from the dispatcher before the reference is dropped, and the pointer is cleared
        // so that the destructor does not release it a second time.
        if (_eventDispatcher != nullptr) _eventDispatcher->removeEventListener(_touchListener);
        if (_touchListener != nullptr) _touchListener->release();
        _touchListener = nullptr;
        return;
    }
    _touchListener = EventListenerTouchOneByOne::create();
    if (_touchListener == nullptr) return;
    // The widget's own reference keeps the pointer valid for later calls such as
    // setSwallowTouches, independently of the dispatcher.
    _touchListener->retain();
    _touchListener->setSwallowTouches(true);
    _touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    _touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    if (_eventDispatcher != nullptr) _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
}

void Widget::setSwallowTouches(bool swallow)
{
    if (_touchListener != nullptr) _touchListener->setSwallowTouches(swallow);
}

bool Widget::isSwallowTouches() const
{
    return _touchListener != nullptr && _touchListener->isSwallowTouches();
}

// ---- hit test ----

bool Widget::hitTest(const Vec2& point, const Camera* camera, Vec3* hitPoint) const
{
    // Half of the extension goes to each side: content 100x40 with extension 20x10 gives a
    // rectangle from (-10, -5) of size 120x50 in the widget's own space.
    const float ew = _touchAreaExtension.width;
    const float eh = _touchAreaExtension.height;
    const Rect rect(-ew / 2.0f, -eh / 2.0f, _contentSize.width + ew, _contentSize.height + eh);
    return isScreenPointInRect(point, camera, getWorldToNodeTransform(), rect, hitPoint);
}

bool Widget::isClippingParentContainsPoint(const Vec2& point)
{
    // Also refreshes _affectByClipping, which ends up true exactly when some clipping ancestor was
    // found, whatever the result of the test.
    _affectByClipping = false;
    Widget* clippingParent = nullptr;
    // Stops at the nearest clipping widget; plain nodes and widgets that do not clip are passed
    // over.
    for (Node* node = _parent; node != nullptr && clippingParent == nullptr; node = node->getParent()) {
        auto* widget = dynamic_cast<Widget*>(node);
        if (widget != nullptr && widget->clipsChildTouches()) clippingParent = widget;
    }
    if (clippingParent == nullptr) return true;
    _affectByClipping = true;
    const Camera* camera = Camera::getVisitingCamera();
    if (camera == nullptr) camera = _hittedByCamera;
    if (!clippingParent->hitTest(point, camera, nullptr)) return false;
    // The clipping parent repeats the search from its own parent, so the point must lie inside
    // every clipping ancestor up to the root.
    return clippingParent->isClippingParentContainsPoint(point);
}

Widget* Widget::getAncestorWidget(Node* node)
{
    // Starts at the parent, so a widget is never its own ancestor and isTouchable's loop moves up
    // at each step.
    for (Node* parent = node != nullptr ? node->getParent() : nullptr; parent != nullptr;
         parent = parent->getParent()) {
        auto* widget = dynamic_cast<Widget*>(parent);
        if (widget != nullptr) return widget;
    }
    return nullptr;
}

bool Widget::isTouchable()
{
    if (!_visible || !_enabled) return false;
    // Enabled is a widget property, so this walk visits widgets alone; visibility belongs to every
    // node, so the next loop also checks the plain nodes in between.
    for (Widget* widget = getAncestorWidget(this); widget != nullptr;
         widget = getAncestorWidget(widget)) {
        if (!widget->isEnabled()) return false;
    }
    for (const Node* node = _parent; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

// ---- touch handling ----

bool Widget::onTouchBegan(Touch* touch, Event* /*event*/)
{
    // Cleared first so that a rejected touch leaves no claim behind from an earlier one.
    _hitted = false;
    if (isTouchable()) {
        _touchBeganPosition = touch->getLocation();
        const Camera* camera = Camera::getVisitingCamera();
        if (hitTest(_touchBeganPosition, camera, nullptr) && isClippingParentContainsPoint(_touchBeganPosition)) {
            // Remembered because moves are hit-tested through the camera that claimed the touch.
            _hittedByCamera = camera;
            _hitted = true;
        }
    }
    if (!_hitted) return false;
    // Callbacks run from here on, and the guard must outlast the last of them because members are
    // still used in between.
    RetainGuard guard(this);
    setHighlighted(true);
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::BEGAN, this, touch);
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event* /*event*/)
{
    RetainGuard guard(this);
    _touchMovePosition = touch->getLocation();
    // Sliding out of the hit rectangle drops the highlight and sliding back in restores it, so the
    // position at the last move decides between click and cancel.
    setHighlighted(hitTest(_touchMovePosition, _hittedByCamera, nullptr));
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::MOVED, this, touch);
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event* /*event*/)
{
    RetainGuard guard(this);
    _touchEndPosition = touch->getLocation();
    // Runs before _highlight is read below, so an ancestor that clears the sender's highlight
    // while intercepting turns the release into a cancel.
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::ENDED, this, touch);
    // A release outside the hit rectangle is a cancel, not a click.
    const bool wasHighlighted = _highlight;
    setHighlighted(false);
    if (wasHighlighted) {
        releaseUpEvent();
    } else {
        cancelUpEvent();
    }
}

void Widget::onTouchCancelled(Touch* touch, Event* /*event*/)
{
    RetainGuard guard(this);
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::CANCELED, this, touch);
    setHighlighted(false);
    cancelUpEvent();
}

void Widget::propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    // Only a direct parent widget receives the event; a plain node in between ends the chain.
    auto* widgetParent = dynamic_cast<Widget*>(_parent);
    if (widgetParent == nullptr) return;
    // Restored rather than cleared: a parent that claimed the same touch itself still needs its camera.
    const Camera* parentCamera = widgetParent->_hittedByCamera;
    // Lent for the duration of the call so that the parent can hit-test with the sender's camera.
    // The default intercept passes the event on, so the camera climbs with it, and each level
    // restores its own on the way back.
    widgetParent->_hittedByCamera = _hittedByCamera;
    widgetParent->interceptTouchEvent(event, sender, touch);
    widgetParent->_hittedByCamera = parentCamera;
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    // Keeps the original sender at every level, so a distant container still sees which widget was
    // touched. An override that does not call this stops the event there.
    propagateTouchEvent(event, sender, touch);
}

void Widget::pushDownEvent()
{
    RetainGuard guard(this);
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::BEGAN);
}

void Widget::moveEvent()
{
    RetainGuard guard(this);
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::MOVED);
}

void Widget::releaseUpEvent()
{
    RetainGuard guard(this);
    // Focus moves before the callbacks, so a click handler already sees this widget as the target
    // of the focus change.
    if (_focusEnabled && s_focusedWidget != this) dispatchFocusEvent(s_focusedWidget, this);
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::ENDED);
    if (_clickEventListener) _clickEventListener(this);
}

void Widget::cancelUpEvent()
{
    RetainGuard guard(this);
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::CANCELED);
}

// ---- geometry ----

float Widget::getLeftBoundary() const
{
    return getBoundingBox().origin.x;
}

float Widget::getBottomBoundary() const
{
    return getBoundingBox().origin.y;
}

float Widget::getRightBoundary() const
{
    const Rect box = getBoundingBox();
    return box.origin.x + box.size.width;
}

float Widget::getTopBoundary() const
{
    const Rect box = getBoundingBox();
    return box.origin.y + box.size.height;
}

// ---- size and position ----

Size Widget::parentContentSize() const
{
    return _parent != nullptr ? _parent->getContentSize() : Size();
}

void Widget::setContentSize(const Size& size)
{
    // An equal size returns before _customSize is recorded, which is why setSizePercent and
    // updateSizeAndPosition assign _customSize themselves afterwards.
    if (size.equals(_contentSize)) return;
    // Applied before the renderer is asked, because the default getVirtualRendererSize answers the
    // content size. While ignoring size, a request of 80x30 therefore stays 80x30 on a plain
    // widget, but with a 64x64 renderer the content becomes 64x64 and the custom size 80x30.
    ProtectedNode::setContentSize(size);
    _customSize = size;
    if (!_unifySize && _ignoreSize) ProtectedNode::setContentSize(getVirtualRendererSize());
    if (!_usingLayoutComponent && _running) _sizePercent = fractionOf(_customSize, parentContentSize());
    // Comes last, as the children read the final content size. The cascade ends at any child whose
    // size does not change.
    onSizeChanged();
}

void Widget::onSizeChanged()
{
    if (_usingLayoutComponent) return;
    for (ssize_t i = 0; i < _children.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(_children.at(i));
        if (widget != nullptr) widget->updateSizeAndPosition();
    }
}

void Widget::setSizePercent(const Vec2& percent)
{
    if (_usingLayoutComponent) {
        LayoutComponent* component = getOrCreateLayoutComponent();
        if (component == nullptr) return;
        component->setUsingPercentContentSize(true);
        component->setPercentContentSize(percent);
        component->refreshLayout();
        return;
    }
    _sizePercent = percent;
    // Outside a running scene the parent's size is not consulted: the custom size stays and only
    // the fractions are stored.
    Size size = _customSize;
    if (_running) {
        const Size parentSize = parentContentSize();
        size = Size(parentSize.width * percent.x, parentSize.height * percent.y);
    }
    setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
    _customSize = size;
}

void Widget::ignoreContentAdaptWithSize(bool ignore)
{
    // With a unified size the argument is not used and _ignoreSize keeps its value; the custom
    // size is simply applied again.
    if (_unifySize) {
        setContentSize(_customSize);
        return;
    }
    if (_ignoreSize == ignore) return;
    _ignoreSize = ignore;
    setContentSize(ignore ? getVirtualRendererSize() : _customSize);
}

void Widget::updateContentSizeWithTextureSize(const Size& size)
{
    setContentSize(_unifySize || _ignoreSize ? size : _customSize);
}

void Widget::updateSizeAndPosition()
{
    if (_parent == nullptr) return;
    updateSizeAndPosition(_parent->getContentSize());
}

void Widget::updateSizeAndPosition(const Size& parentSize)
{
    // An absolute size is the source and the fractions follow: 50x20 in 200x100 gives (0.25, 0.2).
    // A percent size works the other way, so the same fractions in a 400x100 parent give 100x20.
    if (_sizeType == SizeType::ABSOLUTE) {
        setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
        _sizePercent = fractionOf(_customSize, parentSize);
    } else {
        const Size size(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
        setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
        // Needed after setContentSize, which may have returned early or stored the renderer's size
        // as the custom one.
        _customSize = size;
    }

    Vec2 position = _position;
    if (_positionType == PositionType::ABSOLUTE) {
        const bool positive = parentSize.width > 0.0f && parentSize.height > 0.0f;
        // Unlike the size fractions, both axes become zero when either parent dimension is not
        // positive.
        _positionPercent = positive ? Vec2(position.x / parentSize.width, position.y / parentSize.height) : Vec2();
    } else {
        position = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
    }
    setPosition(position);
}

void Widget::setPosition(const Vec2& position)
{
    auto* widgetParent = dynamic_cast<Widget*>(_parent);
    // While running, a manual move also updates the fractions, so a percent-positioned widget
    // keeps its new relative place at the next parent resize: (50, 50) in 200x100 is stored as
    // (0.25, 0.5) and becomes (100, 50) in 400x100.
    if (!_usingLayoutComponent && _running && widgetParent != nullptr) {
        const Size& parentSize = widgetParent->getContentSize();
        const bool positive = parentSize.width > 0.0f && parentSize.height > 0.0f;
        _positionPercent = positive ? Vec2(position.x / parentSize.width, position.y / parentSize.height) : Vec2();
    }
    ProtectedNode::setPosition(position);
}

// ---- mirroring ----

void Widget::setFlippedX(bool flippedX)
{
    // Read before the flag changes, because the getter's sign depends on it. With a stored scale
    // of 2, flipping reads 2 and stores -2, and getScaleX still answers 2.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY)
{
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

void Widget::setScaleX(float scaleX)
{
    ProtectedNode::setScaleX(_flippedX ? -scaleX : scaleX);
}

float Widget::getScaleX() const
{
    const float stored = ProtectedNode::getScaleX();
    return _flippedX ? -stored : stored;
}

void Widget::setScaleY(float scaleY)
{
    ProtectedNode::setScaleY(_flippedY ? -scaleY : scaleY);
}

float Widget::getScaleY() const
{
    const float stored = ProtectedNode::getScaleY();
    return _flippedY ? -stored : stored;
}

void Widget::setScale(float scale)
{
    // Goes through this class's setters so that a mirrored axis keeps its negative sign.
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}

void Widget::setScale(float scaleX, float scaleY)
{
    setScaleX(scaleX);
    setScaleY(scaleY);
}

// ---- layout parameters ----

void Widget::setLayoutParameter(LayoutParameter* parameter)
{
    if (parameter == nullptr) return;
    const int type = static_cast<int>(parameter->getLayoutType());
    // Retained before the old one is released, so setting the parameter already stored cannot
    // destroy it.
    parameter->retain();
    // A kind seen for the first time gets a null slot from the map, hence the check before the
    // release.
    LayoutParameter*& slot = _layoutParameterDictionary[type];
    if (slot != nullptr) slot->release();
    slot = parameter;
    _layoutParameterType = type;
}

LayoutParameter* Widget::getLayoutParameter() const
{
    const auto it = _layoutParameterDictionary.find(_layoutParameterType);
    return it != _layoutParameterDictionary.end() ? it->second : nullptr;
}

// ---- cloning ----

Widget* Widget::clone()
{
    Widget* clonedWidget = createCloneInstance();
    if (clonedWidget == nullptr) return nullptr;
    // Runs on the clone, so the overrides of its own class do the copying.
    clonedWidget->copyProperties(this);
    clonedWidget->copyClonedWidgetChildren(this);
    return clonedWidget;
}

void Widget::copyClonedWidgetChildren(Widget* model)
{
    for (Node* child : model->getChildren()) {
        auto* widget = dynamic_cast<Widget*>(child);
        // Plain nodes among the children are not cloned.
        if (widget == nullptr) continue;
        Widget* copy = widget->clone();
        if (copy != nullptr) addChild(copy);
    }
}

void Widget::copyProperties(Widget* model)
{
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    // Must follow setEnabled, which has just set bright to the enabled value.
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    _actionTag = model->_actionTag;
    // Assigned directly, since ignoreContentAdaptWithSize would resize the widget at once.
    _ignoreSize = model->_ignoreSize;
    setContentSize(model->_contentSize);
    // Restores what the line above replaced: for a model shown at 64x64 with a custom size of
    // 80x30, setContentSize records 64x64 as custom.
    _customSize = model->_customSize;
    _sizeType = model->_sizeType;
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    // The getters give the unmirrored scale, so the sign is added once, by the flips below: a
    // stored -2 is read as 2, set as 2 and then flipped back to -2.
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    setCascadeColorEnabled(model->isCascadeColorEnabled());
    setCascadeOpacityEnabled(model->isCascadeOpacityEnabled());
    // The function objects are copied, so both widgets run the same handlers; the sender argument
    // tells them apart.
    _touchEventCallback = model->_touchEventCallback;
    _clickEventListener = model->_clickEventListener;
    _focused = model->_focused;
    _focusEnabled = model->_focusEnabled;
    _propagateTouchEvents = model->_propagateTouchEvents;
    copySpecialProperties(model);
    // The model's current kind is set last so that it stays the current kind of the copy.
    for (const auto& entry : model->_layoutParameterDictionary) {
        if (entry.first == model->_layoutParameterType) continue;
        setLayoutParameter(entry.second->clone());
    }
    const auto current = model->_layoutParameterDictionary.find(model->_layoutParameterType);
    if (current != model->_layoutParameterDictionary.end()) setLayoutParameter(current->second->clone());
}

void Widget::refreshDisplayedColorAndOpacity()
{
    const RGBByteColor color = getColor();
    setColor(color);
    setOpacity(getOpacity());
}

LayoutComponent* Widget::getOrCreateLayoutComponent()
{
    // Looked up by name, so the type still has to be checked. Creating the component does not
    // switch on _usingLayoutComponent.
    Component* existing = getComponent(LayoutComponent::kComponentName);
    if (existing != nullptr) {
        auto* component = dynamic_cast<LayoutComponent*>(existing);
        if (component == nullptr)
            log("Widget: the component \"%s\" is not a layout component", LayoutComponent::kComponentName);
        return component;
    }
    LayoutComponent* component = LayoutComponent::create();
    if (component == nullptr || !addComponent(component)) {
        log("Widget: could not add a layout component");
        return nullptr;
    }
    return component;
}

// ---- focus ----

void Widget::onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus)
{
    // Run twice per move when both widgets keep the default callback; the second run repeats the
    // same assignments and changes nothing.
    if (widgetLostFocus != nullptr) widgetLostFocus->_focused = false;
    if (widgetGetFocus != nullptr) {
        widgetGetFocus->_focused = true;
        s_focusedWidget = widgetGetFocus;
    }
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    // The override callback is asked once: a second call could answer differently (or have side effects).
    if (onNextFocusedWidget) {
        Widget* next = onNextFocusedWidget(direction);
        if (next != nullptr) {
            dispatchFocusEvent(this, next);
            return next;
        }
    }
    const bool currentIsLayout = dynamic_cast<Layout*>(current) != nullptr;
    // Without focus here and with no layout to search, there is nowhere to go. Otherwise the
    // search is handed to the parent layout first, and to current itself only when the parent is
    // not a layout.
    if (!isFocused() && !currentIsLayout) return current;
    if (auto* parentLayout = dynamic_cast<Layout*>(_parent)) return parentLayout->findNextFocusedWidget(direction, current);
    if (currentIsLayout) return current->findNextFocusedWidget(direction, current);
    return current;
}

void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus)
{
    // A caller may name a widget that no longer has the focus; the static pointer then supplies
    // the real one, so that the right flag is cleared.
    if (widgetLoseFocus != nullptr && !widgetLoseFocus->isFocused()) widgetLoseFocus = s_focusedWidget;
    if (widgetGetFocus == widgetLoseFocus) return;
    if (widgetGetFocus != nullptr && widgetGetFocus->onFocusChanged) {
        widgetGetFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    }
    if (widgetLoseFocus != nullptr && widgetLoseFocus->onFocusChanged) {
        widgetLoseFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    }
    EventFocus event(widgetLoseFocus, widgetGetFocus);
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (dispatcher != nullptr) dispatcher->dispatchEvent(&event);
}

// ---- life cycle ----

void Widget::onEnter()
{
    // The parent may have been resized, or the widget given a new one, while outside the scene, so
    // size and position are recomputed before the base enters.
    if (!_usingLayoutComponent) updateSizeAndPosition();
    ProtectedNode::onEnter();
}

void Widget::onExit()
{
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags)
{
    if (!_visible) return;
    // Done at each visit before drawing, so size changes made since the last frame reach the
    // renderers together.
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

} // namespace ui
} // namespace engine
