// engine::ui::ListView: a scroll view whose widget children form an ordered list of items, laid out in a line
// with a gravity and a margin, that can snap to an item and reports which item a press began or ended on.
#pragma once

#include "engine/foundation/ObjectFactory.h"
#include "engine/foundation/Vector.h"
#include "engine/ui/ScrollView.h"

#include <functional>
#include <string>

namespace engine {
namespace ui {

class ListView : public ScrollView {
public:
    enum class Gravity : int {
        LEFT = 0,
        RIGHT = 1,
        CENTER_HORIZONTAL = 2,
        TOP = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
    };
    enum class MagneticType : int { NONE = 0, CENTER = 1, BOTH_END = 2, LEFT = 3, RIGHT = 4, TOP = 5, BOTTOM = 6 };
    enum class EventType : int { ON_SELECTED_ITEM_START = 0, ON_SELECTED_ITEM_END = 1 };
    using ItemEventCallback = std::function<void(Ref*, EventType)>;

    // Null on failure, else autoreleased.
    ENGINE_CREATE_FUNC(ListView)
    static Ref* createInstance();

    ~ListView() override;
    ListView(const ListView&) = delete;
    ListView& operator=(const ListView&) = delete;

    std::string getDescription() const override { return "ListView"; }
    bool init() override;

    // ---- items ----
    // Gives the item its layout parameter, adds it and asks for a layout.
    void pushBackItem(Widget* item);
    const Vector<Widget*>& getItems() const { return _items; }
    // Null outside the list.
    Widget* getItem(ssize_t index) const;
    // -1 for null or an item not in the list.
    ssize_t getIndex(Widget* item) const;
    ssize_t getCurSelectedIndex() const { return _curSelectedIndex; }
    // Null is ignored; the model is retained.
    void setItemModel(Widget* model);
    Widget* getItemModel() const { return _model; }

    // ---- layout settings ----
    void setGravity(Gravity gravity);
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    // Snaps at once to the new type's anchor.
    void setMagneticType(MagneticType type);
    MagneticType getMagneticType() const { return _magneticType; }
    // Negative durations are ignored.
    void setScrollDuration(float time);
    float getScrollDuration() const { return _scrollTime; }
    void setDirection(Direction direction) override;
    void requestDoLayout() override;
    // Places the items when a layout was asked for.
    void doLayout() override;

    // ---- items in view (ratio: a point of the view as fractions of its size; anchor: the item's matching point) ----
    Widget* getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const;
    Widget* getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView, const Vec2& itemAnchorPoint) const;
    Widget* getCenterItemInCurrentView() const;
    Vec2 calculateItemPositionWithAnchor(Widget* item, const Vec2& itemAnchorPoint) const;
    // The inner container position that puts the item's anchor on the view's ratio point.
    Vec2 calculateItemDestination(const Vec2& positionRatioInView, Widget* item, const Vec2& itemAnchorPoint) const;
    void jumpToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint, float timeInSec);

    void jumpToBottom() override;
    void jumpToTop() override;
    void jumpToLeft() override;
    void jumpToRight() override;
    void jumpToTopLeft() override;
    void jumpToTopRight() override;
    void jumpToBottomLeft() override;
    void jumpToBottomRight() override;
    void jumpToPercentVertical(float percent) override;
    void jumpToPercentHorizontal(float percent) override;
    void jumpToPercentBothDirection(const Vec2& percent) override;

    // ---- events ----
    void addEventListener(const ItemEventCallback& callback) { _eventCallback = callback; }
    using ScrollView::addEventListener;
    // The legacy target and handler of the item events.
    void setLegacyItemEventListener(Ref* target, LegacyEventSelector selector);

    // With magnetic overscroll the first and last items may stop at the magnetic point, past the edge.
    Vec2 getHowMuchOutOfBoundary(const Vec2& addition = Vec2()) override;

    // ---- node and widget overrides ----
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

    static ObjectFactory::TypeInfo s_typeInfo;

protected:
    ListView();

    virtual void onItemListChanged();
    // The linear parameter for the item's place in the list: gravity and margins.
    virtual void applyItemLayoutParameter(Widget* item);

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;
    void startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity) override;
    void handleReleaseLogic(Touch* touch) override;

    void updateInnerContainerSize();
    void startMagneticScroll();
    void selectedItemEvent(TouchEventType event);
    static Vec2 getAnchorPointByMagneticType(MagneticType type);

    Widget* _model = nullptr;
    Vector<Widget*> _items;
    Gravity _gravity = Gravity::CENTER_VERTICAL;
    MagneticType _magneticType = MagneticType::NONE;
    bool _magneticAllowedOutOfBoundary = true;
    float _itemsMargin = 0.0f;
    float _leftPadding = 0.0f;
    float _topPadding = 0.0f;
    float _rightPadding = 0.0f;
    float _bottomPadding = 0.0f;
    float _scrollTime = 1.0f;
    ssize_t _curSelectedIndex = -1;
    bool _innerContainerDoLayoutDirty = true;
    // Not owned.
    Ref* _listViewEventListener = nullptr;
    LegacyEventSelector _listViewEventSelector = nullptr;
    ItemEventCallback _eventCallback;

private:
    // The halving search over [first, last] on the distances at its ends.
    Widget* findClosestItem(const Vec2& target, const Vec2& anchor, ssize_t first, float distanceFromFirst,
                            ssize_t last, float distanceFromLast) const;
};

} // namespace ui
} // namespace engine
