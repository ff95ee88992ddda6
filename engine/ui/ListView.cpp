/*
 * A scroll view that stacks its widget children in one line, follows the selected one and can snap
 * items to a chosen point of the view. Children live in the base's container and are mirrored in
 * an item list, and adding, removing and clearing keep the two in step. Layout is lazy: changes
 * raise a flag, and the layout pass then renews each item's parameter, sizes the inner container
 * and has it place the items. Jumps run that pass first because they read item positions. Snapping
 * looks for the item nearest to a point and turns it into a scroll destination.
 */
#include "engine/ui/ListView.h"

#include "engine/foundation/Log.h"
#include "engine/ui/LayoutParameter.h"


namespace engine {
namespace ui {

namespace {

// Turns a fraction of a box into a point in it: a 200 by 100 box with ratio (0.5, 1) gives (100,
// 100).
Vec2 times(const Size& size, const Vec2& ratio)
{
    return Vec2(size.width * ratio.x, size.height * ratio.y);
}

Vec2 asVec2(const Size& size)
{
    return Vec2(size.width, size.height);
}

} // namespace

ObjectFactory::TypeInfo ListView::s_typeInfo("ListView", &ListView::createInstance);

ListView::ListView()
{
    setTouchEnabled(true);
}

ListView::~ListView()
{
    _items.clear();
    // Gives back the reference that setItemModel took.
    if (_model != nullptr) _model->release();
}

Ref* ListView::createInstance()
{
    return create();
}

bool ListView::init()
{
    if (!ScrollView::init()) return false;
    // Goes through this class's own setDirection, so the container's layout type is set along with
    // the direction.
    setDirection(Direction::VERTICAL);
    return true;
}

// ---- items ----

void ListView::pushBackItem(Widget* item)
{
    if (item == nullptr) return;
    // The item is not in the list yet, so its margins are provisional; doLayout sets them again
    // from its real index.
    applyItemLayoutParameter(item);
    addChild(item);
    requestDoLayout();
}

void ListView::addChild(Node* child)
{
    if (child == nullptr) return;
    // The short overloads fill in the child's own z-order and name and end in the overload that
    // takes a name. Only that one and the tag overload touch the item list.
    addChild(child, child->getLocalZOrder(), child->getName());
}

void ListView::addChild(Node* child, int localZOrder)
{
    if (child == nullptr) return;
    addChild(child, localZOrder, child->getName());
}

void ListView::addChild(Node* child, int localZOrder, int tag)
{
    if (child == nullptr) return;
    ScrollView::addChild(child, localZOrder, tag);
    // Children that are not widgets are still added to the view but never become items, so indices
    // count widgets alone.
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        _items.pushBack(widget);
        onItemListChanged();
    }
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (child == nullptr) return;
    ScrollView::addChild(child, localZOrder, name);
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        _items.pushBack(widget);
        onItemListChanged();
    }
}

void ListView::removeChild(Node* child, bool cleanup)
{
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        // Taken before the item is erased, as the selection has to be corrected by the old index:
        // with item 3 selected, removing item 1 leaves 2 selected.
        const ssize_t index = getIndex(widget);
        if (index >= 0 && _curSelectedIndex >= 0) {
            // The selection follows its item; the selected item itself leaves no selection.
            if (_curSelectedIndex > index) {
                --_curSelectedIndex;
            } else if (_curSelectedIndex == index) {
                _curSelectedIndex = -1;
            }
        }
        // Kept alive until the container has let it go too.
        widget->retain();
        _items.eraseObject(widget);
        onItemListChanged();
        ScrollView::removeChild(child, cleanup);
        widget->release();
    } else {
        ScrollView::removeChild(child, cleanup);
    }
    requestDoLayout();
}

void ListView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void ListView::removeAllChildrenWithCleanup(bool cleanup)
{
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    _curSelectedIndex = -1;
    _items.clear();
    onItemListChanged();
}

// An index out of range gives null, which the jump and scroll methods rely on to do nothing.
Widget* ListView::getItem(ssize_t index) const
{
    if (index < 0 || index >= _items.size()) return nullptr;
    return _items.at(index);
}

ssize_t ListView::getIndex(Widget* item) const
{
    if (item == nullptr) return -1;
    return _items.getIndex(item);
}

// Drops only the cached out-of-boundary amount, which depends on the first and last items; the
// layout flag is raised separately through requestDoLayout.
void ListView::onItemListChanged()
{
    _outOfBoundaryAmountDirty = true;
}

void ListView::setItemModel(Widget* model)
{
    if (model == nullptr) return;
    // Retained before the old one is released, so setting the same model again cannot destroy it
    // in between.
    model->retain();
    if (_model != nullptr) _model->release();
    _model = model;
}

// ---- layout ----

void ListView::setGravity(Gravity gravity)
{
    if (gravity == _gravity) return;
    _gravity = gravity;
    requestDoLayout();
}

void ListView::setItemsMargin(float margin)
{
    if (margin == _itemsMargin) return;
    _itemsMargin = margin;
    requestDoLayout();
}

void ListView::setMagneticType(MagneticType type)
{
    _magneticType = type;
    // The allowed scroll range depends on the type, so the cached amount no longer holds. The snap
    // that follows moves the list at once if it has items and the type is not NONE.
    _outOfBoundaryAmountDirty = true;
    startMagneticScroll();
}

void ListView::setScrollDuration(float time)
{
    // A negative time is ignored and the former one kept; zero is accepted.
    if (time >= 0.0f) _scrollTime = time;
}

void ListView::setDirection(Direction direction)
{
    switch (direction) {
    case Direction::VERTICAL: setLayoutType(Type::VERTICAL); break;
    case Direction::HORIZONTAL: setLayoutType(Type::HORIZONTAL); break;
    case Direction::NONE:
    // These two keep the present layout type but are still passed to the base; a value outside the
    // enum is dropped altogether.
    case Direction::BOTH: break;
    default: return;
    }
    ScrollView::setDirection(direction);
}

void ListView::requestDoLayout()
{
    _innerContainerDoLayoutDirty = true;
}

void ListView::onSizeChanged()
{
    ScrollView::onSizeChanged();
    // The inner container takes its extent across the line from the view, so a resize calls for a
    // new layout.
    requestDoLayout();
}

// Writes the list's gravity, padding and spacing into the item's linear parameter, replacing the
// margins it had. Spacing sits in front of each item but the first, so n items have n - 1 gaps,
// the same count updateInnerContainerSize uses.
void ListView::applyItemLayoutParameter(Widget* item)
{
    using Gravity2 = LinearLayoutParameter::LinearGravity;
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    // An existing linear parameter is changed in place; only an item with none, or with one of
    // another kind, gets a new one.
    const bool created = parameter == nullptr;
    if (created) parameter = LinearLayoutParameter::create();
    if (parameter == nullptr) return;
    const ssize_t index = getIndex(item);
    const ssize_t last = _items.size() - 1;

    switch (_direction) {
    case Direction::VERTICAL:
        // A list gravity meant for the other direction matches none of these tests, and the
        // parameter keeps the gravity it had.
        if (_gravity == Gravity::LEFT) parameter->setGravity(Gravity2::LEFT);
        if (_gravity == Gravity::RIGHT) parameter->setGravity(Gravity2::RIGHT);
        if (_gravity == Gravity::CENTER_HORIZONTAL) parameter->setGravity(Gravity2::CENTER_HORIZONTAL);
        // Tested before the last item, so a single item counts as the first and carries no bottom
        // padding; the container's height includes that padding anyway.
        if (index == 0) {
            parameter->setMargin(Margin(_leftPadding, _topPadding, _rightPadding, 0.0f));
        } else if (index == last) {
            parameter->setMargin(Margin(_leftPadding, _itemsMargin, _rightPadding, _bottomPadding));
        } else {
            parameter->setMargin(Margin(_leftPadding, _itemsMargin, _rightPadding, 0.0f));
        }
        break;
    case Direction::HORIZONTAL:
        if (_gravity == Gravity::TOP) parameter->setGravity(Gravity2::TOP);
        if (_gravity == Gravity::BOTTOM) parameter->setGravity(Gravity2::BOTTOM);
        if (_gravity == Gravity::CENTER_VERTICAL) parameter->setGravity(Gravity2::CENTER_VERTICAL);
        if (index == 0) {
            parameter->setMargin(Margin(_leftPadding, _topPadding, 0.0f, _bottomPadding));
        } else if (index == last) {
            parameter->setMargin(Margin(_itemsMargin, _topPadding, _rightPadding, _bottomPadding));
        } else {
            parameter->setMargin(Margin(_itemsMargin, _topPadding, 0.0f, _bottomPadding));
        }
        break;
    default:
        break;
    }
    if (created) item->setLayoutParameter(parameter);
}

// The order matters: the item parameters and the container's size must be set before the container
// is laid out, because its layout manager reads both.
void ListView::doLayout()
{
    if (!_innerContainerDoLayoutDirty) return;
    for (ssize_t i = 0; i < _items.size(); ++i) {
        Widget* item = _items.at(i);
        // The z-order repeats the list order, so it is renumbered after items were added or
        // removed.
        item->setLocalZOrder(static_cast<int>(i));
        applyItemLayoutParameter(item);
    }
    updateInnerContainerSize();
    _innerContainer->forceDoLayout();
    // Lowered last, so a request raised while the pass runs is taken as served by it.
    _innerContainerDoLayoutDirty = false;
}

void ListView::updateInnerContainerSize()
{
    const ssize_t count = _items.size();
    // The check for an empty list keeps the gaps from becoming minus one margin.
    const float gaps = count > 0 ? _itemsMargin * static_cast<float>(count - 1) : 0.0f;
    if (_direction == Direction::HORIZONTAL) {
        float width = gaps + _leftPadding + _rightPadding;
        for (Widget* item : _items) width += item->getContentSize().width;
        setInnerContainerSize(Size(width, _contentSize.height));
    } else if (_direction == Direction::VERTICAL) {
        // Three items 50 high with margin 10 and paddings of 5 give 20 + 10 + 150 = 180.
        float height = gaps + _topPadding + _bottomPadding;
        for (Widget* item : _items) height += item->getContentSize().height;
        setInnerContainerSize(Size(_contentSize.width, height));
    }
}

// ---- items in view ----

Vec2 ListView::calculateItemPositionWithAnchor(Widget* item, const Vec2& itemAnchorPoint) const
{
    // The result is in the inner container's coordinates and does not change when the list
    // scrolls.
    return Vec2(item->getLeftBoundary(), item->getBottomBoundary()) + times(item->getContentSize(), itemAnchorPoint);
}

Vec2 ListView::calculateItemDestination(const Vec2& positionRatioInView, Widget* item,
                                        const Vec2& itemAnchorPoint) const
{
    // This is a position for the inner container, not for the item. In a view 300 high, bringing
    // an item whose centre is at y = 500 to the middle gives 150 - 500 = -350.
    return times(_contentSize, positionRatioInView) - calculateItemPositionWithAnchor(item, itemAnchorPoint);
}

Widget* ListView::getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const
{
    if (_items.empty()) return nullptr;
    const ssize_t first = 0;
    const ssize_t last = _items.size() - 1;
    // The two end distances are measured once here and handed down, so each step of the search
    // measures only a new middle.
    const float distanceFromFirst = targetPosition.distance(calculateItemPositionWithAnchor(_items.at(first), itemAnchorPoint));
    const float distanceFromLast = targetPosition.distance(calculateItemPositionWithAnchor(_items.at(last), itemAnchorPoint));
    return findClosestItem(targetPosition, itemAnchorPoint, first, distanceFromFirst, last, distanceFromLast);
}

// Snapping depends on this search's choices: it halves on the end distances, it does not look at every item.
Widget* ListView::findClosestItem(const Vec2& target, const Vec2& anchor, ssize_t first, float distanceFromFirst,
                                  ssize_t last, float distanceFromLast) const
{
    // Five items centred at 25, 75, 125, 175 and 225 with target 80: the ends are 55 and 145 away,
    // so the range becomes items 0 to 2. The middle one, 5 away, then replaces the first, since 55
    // is more than 45, and item 1 is returned. This relies on the items lying in order along the
    // line.
    if (first == last) return _items.at(first);
    // On a tie the earlier item wins.
    if (last - first == 1) return distanceFromFirst <= distanceFromLast ? _items.at(first) : _items.at(last);
    const ssize_t middle = (first + last) / 2;
    const float distanceFromMiddle = target.distance(calculateItemPositionWithAnchor(_items.at(middle), anchor));
    if (distanceFromFirst <= distanceFromLast) {
        return findClosestItem(target, anchor, first, distanceFromFirst, middle, distanceFromMiddle);
    }
    return findClosestItem(target, anchor, middle, distanceFromMiddle, last, distanceFromLast);
}

Widget* ListView::getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView,
                                                        const Vec2& itemAnchorPoint) const
{
    // Subtracting the container's position turns a point of the view into a point of the content:
    // view point 150 with the container at -350 is content point 500.
    const Vec2 target = times(_contentSize, positionRatioInView) - _innerContainer->getPosition();
    return getClosestItemToPosition(target, itemAnchorPoint);
}

Widget* ListView::getCenterItemInCurrentView() const
{
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
}

void ListView::jumpToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint)
{
    Widget* item = getItem(itemIndex);
    if (item == nullptr) return;
    // The destination is computed from item positions, so pending layout changes must be applied
    // first.
    doLayout();
    Vec2 destination = calculateItemDestination(positionRatioInView, item, itemAnchorPoint);
    // The boundary check expects a movement and not a position, hence the difference to the
    // container's present place; what it returns is added as a correction.
    if (!_bounceEnabled) {
        // Without bouncing the content never stops past an edge.
        destination += getHowMuchOutOfBoundary(destination - _innerContainer->getPosition());
    }
    jumpToDestination(destination);
}

void ListView::scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint)
{
    scrollToItem(itemIndex, positionRatioInView, itemAnchorPoint, _scrollTime);
}

void ListView::scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                            float timeInSec)
{
    Widget* item = getItem(itemIndex);
    if (item == nullptr) return;
    startAutoScrollToDestination(calculateItemDestination(positionRatioInView, item, itemAnchorPoint), timeInSec, true);
}

// The requests need the items in place first.
void ListView::jumpToBottom()
{
    doLayout();
    ScrollView::jumpToBottom();
}

void ListView::jumpToTop()
{
    doLayout();
    ScrollView::jumpToTop();
}

void ListView::jumpToLeft()
{
    doLayout();
    ScrollView::jumpToLeft();
}

void ListView::jumpToRight()
{
    doLayout();
    ScrollView::jumpToRight();
}

void ListView::jumpToTopLeft()
{
    doLayout();
    ScrollView::jumpToTopLeft();
}

void ListView::jumpToTopRight()
{
    doLayout();
    ScrollView::jumpToTopRight();
}

void ListView::jumpToBottomLeft()
{
    doLayout();
    ScrollView::jumpToBottomLeft();
}

void ListView::jumpToBottomRight()
{
    doLayout();
    ScrollView::jumpToBottomRight();
}

void ListView::jumpToPercentVertical(float percent)
{
    doLayout();
    ScrollView::jumpToPercentVertical(percent);
}

void ListView::jumpToPercentHorizontal(float percent)
{
    doLayout();
    ScrollView::jumpToPercentHorizontal(percent);
}

void ListView::jumpToPercentBothDirection(const Vec2& percent)
{
    doLayout();
    ScrollView::jumpToPercentBothDirection(percent);
}

// ---- magnetic scrolling ----

Vec2 ListView::getAnchorPointByMagneticType(MagneticType type)
{
    switch (type) {
    case MagneticType::CENTER: return Vec2(0.5f, 0.5f);
    // One corner serves both directions: x = 0 is the left side for a horizontal list and y = 1
    // the top for a vertical one.
    case MagneticType::BOTH_END: return Vec2(0.0f, 1.0f);
    case MagneticType::LEFT: return Vec2(0.0f, 0.5f);
    case MagneticType::RIGHT: return Vec2(1.0f, 0.5f);
    case MagneticType::TOP: return Vec2(0.5f, 1.0f);
    case MagneticType::BOTTOM: return Vec2(0.5f, 0.0f);
    case MagneticType::NONE: break;
    }
    return Vec2();
}

// The same anchor is used on the view and on the item, so with TOP the item whose top is nearest
// to the view's top is scrolled until the two meet.
void ListView::startMagneticScroll()
{
    if (_items.empty() || _magneticType == MagneticType::NONE) return;
    const Vec2 anchor = getAnchorPointByMagneticType(_magneticType);
    // The point of the content now under the view's anchor.
    const Vec2 target = times(_contentSize, anchor) - _innerContainer->getPosition();
    // Not null here, as an empty list has already returned.
    Widget* item = getClosestItemToPosition(target, anchor);
    scrollToItem(getIndex(item), anchor, anchor);
}

// Bends the end of a fling so that it stops with an item on the magnetic point. Moving the
// container by a delta moves the content point under the anchor by minus that delta. With the
// point now at 400 and a delta of 130 the fling would end at 270; if the nearest item's point is
// 250, the delta becomes 400 - 250 = 150.
void ListView::startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity)
{
    Vec2 adjusted = deltaMove;
    if (!_items.empty() && _magneticType != MagneticType::NONE) {
        adjusted = flattenVectorByDirection(deltaMove);
        // A destination past an edge is left to the bounce-back.
        if (getHowMuchOutOfBoundary(adjusted) == Vec2()) {
            Vec2 anchor = getAnchorPointByMagneticType(_magneticType);
            if (_magneticType == MagneticType::BOTH_END) {
                if (_direction == Direction::HORIZONTAL) {
                    // Content moving right brings earlier items into view, so the left ends are
                    // matched; moving left, the right ends.
                    anchor = adjusted.x > 0.0f ? Vec2(0.0f, 0.5f) : Vec2(1.0f, 0.5f);
                } else if (_direction == Direction::VERTICAL) {
                    // Content moving up brings lower items into view, so the bottom ends are
                    // matched; moving down, the top ends.
                    anchor = adjusted.y > 0.0f ? Vec2(0.5f, 0.0f) : Vec2(0.5f, 1.0f);
                }
            }
            const Vec2 here = times(_contentSize, anchor) - _innerContainer->getPosition();
            Widget* item = getClosestItemToPosition(here - adjusted, anchor);
            adjusted = here - calculateItemPositionWithAnchor(item, anchor);
        }
    }
    ScrollView::startAttenuatingAutoScroll(adjusted, initialVelocity);
}

// Tells how far the container, moved by the addition, would lie outside its limits. For the five
// single-point magnetic types the limits are widened, so that the first and last items can also
// reach the magnetic point; the other types, an empty list or a disabled allowance use the base's
// limits.
Vec2 ListView::getHowMuchOutOfBoundary(const Vec2& addition)
{
    const bool widened = _magneticType == MagneticType::CENTER || _magneticType == MagneticType::LEFT ||
                         _magneticType == MagneticType::RIGHT || _magneticType == MagneticType::TOP ||
                         _magneticType == MagneticType::BOTTOM;
    if (!_magneticAllowedOutOfBoundary || _items.empty() || !widened) {
        return ScrollView::getHowMuchOutOfBoundary(addition);
    }
    const bool zero = addition == Vec2();
    // Only the amount for no movement is cached, since other additions differ from call to call.
    if (zero && !_outOfBoundaryAmountDirty) return _outOfBoundaryAmount;

    const Vec2 view = asVec2(_contentSize);
    const Vec2 firstSize = asVec2(_items.front()->getContentSize());
    const Vec2 lastSize = asVec2(_items.back()->getContentSize());
    Vec2 first;
    Vec2 last;
    switch (_magneticType) {
    case MagneticType::CENTER:
        // With a view of 300 and a first item of 100 this adds 100 of slack, just enough for that
        // item to rest in the middle.
        first = (view - firstSize) * 0.5f;
        last = (view - lastSize) * 0.5f;
        break;
    case MagneticType::LEFT:
    case MagneticType::TOP:
        // The first item reaches the left or top by itself; only the last needs room, 200 for an
        // item of 100 in a view of 300.
        last = view - lastSize;
        break;
    default:
        // Only RIGHT and BOTTOM get here, as the test above let five types through; it mirrors the
        // case before, with the slack at the first item.
        first = view - firstSize;
        break;
    }
    // The signs push each limit outwards: the top limit is lowered by the first item's slack and
    // the bottom limit raised by the last one's.
    const Vec2 out = outOfBoundaries(addition, _leftBoundary + first.x, _rightBoundary - last.x,
                                     _topBoundary - first.y, _bottomBoundary + last.y);
    if (zero) {
        _outOfBoundaryAmount = out;
        _outOfBoundaryAmountDirty = false;
    }
    return out;
}

void ListView::handleReleaseLogic(Touch* touch)
{
    ScrollView::handleReleaseLogic(touch);
    // If the base left an auto scroll running, a snap started here would compete with it; the snap
    // is for a release after which the list stands still.
    if (!_autoScrolling) startMagneticScroll();
}

// ---- item events ----

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    ScrollView::interceptTouchEvent(event, sender, touch);
    // Movement is dropped before the selection is looked up, so dragging neither changes the
    // selected index nor reports an item event.
    if (!_touchEnabled || event == TouchEventType::MOVED) return;
    // The item is the sender's ancestor (or the sender) that sits right in the inner container.
    for (Node* node = sender; node != nullptr && node != _innerContainer; node = node->getParent()) {
        if (node->getParent() != _innerContainer) continue;
        // If the ancestor found is not a widget, the cast gives null and the selection becomes -1.
        // If the climb never meets the inner container, the former selection stays.
        _curSelectedIndex = getIndex(dynamic_cast<Widget*>(node));
        break;
    }
    if (sender->isHighlighted()) selectedItemEvent(event);
}

void ListView::selectedItemEvent(TouchEventType event)
{
    // A callback may drop the last outside reference to the list; this one keeps it alive until
    // all of them have run.
    retain();
    // Every event other than BEGAN, a cancelled touch included, is reported as the end of the
    // selection.
    const EventType type =
        event == TouchEventType::BEGAN ? EventType::ON_SELECTED_ITEM_START : EventType::ON_SELECTED_ITEM_END;
    if (_listViewEventListener != nullptr && _listViewEventSelector != nullptr) {
        (_listViewEventListener->*_listViewEventSelector)(this, static_cast<int>(type));
    }
    if (_eventCallback) _eventCallback(this, type);
    if (_enEventCallback) _enEventCallback(this, static_cast<int>(type));
    release();
}

void ListView::setLegacyItemEventListener(Ref* target, LegacyEventSelector selector)
{
    // The target is not retained, so it must stay alive while registered here; passing null for
    // either argument turns the call off.
    _listViewEventListener = target;
    _listViewEventSelector = selector;
}

// ---- cloning ----

Widget* ListView::createCloneInstance()
{
    return ListView::create();
}

void ListView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<ListView*>(widget);
    if (model == nullptr) return;
    ScrollView::copySpecialProperties(model);
    // The item model is shared and not cloned; each list holds its own reference to it.
    setItemModel(model->_model);
    setItemsMargin(model->_itemsMargin);
    setGravity(model->_gravity);
    _listViewEventListener = model->_listViewEventListener;
    _listViewEventSelector = model->_listViewEventSelector;
    _eventCallback = model->_eventCallback;
}

void ListView::copyClonedWidgetChildren(Widget* model)
{
    auto* listModel = dynamic_cast<ListView*>(model);
    if (listModel == nullptr) return;
    for (Widget* item : listModel->getItems()) {
        Widget* copy = item->clone();
        // A child that cannot be cloned is left out, and the copies after it move up one index.
        if (copy == nullptr) continue;
        applyItemLayoutParameter(copy);
        addChild(copy);
    }
    // Adding the copies does not raise the layout flag itself, and their margins still have to be
    // set by final index.
    requestDoLayout();
}

} // namespace ui
} // namespace engine
