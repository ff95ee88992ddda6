/*
 * Keeps an owner node's size and position tied to its parent's content size, solving the
 * horizontal and vertical axes separately with one shared helper. The percent setters resize the
 * owner at once and then measure its margins again, so the stored margins describe the box it now
 * has. A refresh works the other way: it packs the stored margins, edges and fractions into one
 * record per axis, computes a new size and position, writes them to the owner and lays out what is
 * below it. Without an owner or a parent no geometry is touched.
 */
#include "engine/ui/LayoutComponent.h"

#include "engine/scene/Node.h"
#include "engine/ui/PageView.h"
#include "engine/ui/WidgetUtils.h"

#include <algorithm>
#include <typeinfo>

namespace engine {
namespace ui {

namespace {

// Edge values shared by both axes: left/bottom = 1, right/top = 2.
constexpr int kEdgeNone = 0;
constexpr int kEdgeNear = 1;
constexpr int kEdgeFar = 2;
constexpr int kEdgeCenter = 3;

// One axis of the placement: the owner's extent and position against the parent's extent.
struct Axis {
    int edge;
    float nearMargin;
    float farMargin;
    bool usingPositionPercent;
    float positionPercent;
    bool usingStretch;
    float percentSize;
    bool usingPercentSize;
};

// Both size and position come in holding the owner's present values, and a branch that does not
// assign one leaves it as it was. The position is that of the anchor point, not of the near edge.
void layoutAxis(const Axis& axis, bool percentOnly, float parent, float anchor, float& size, float& position)
{
    switch (axis.edge) {
    case kEdgeNone:
        // With no edge, a stretched size comes from the fraction and not from the margins. In
        // percent-only mode the stretch is passed over and the two percentage switches below
        // decide.
        if (axis.usingStretch && !percentOnly) {
            size = parent * axis.percentSize;
            position = axis.nearMargin + anchor * size;
        } else {
            if (axis.usingPositionPercent) position = parent * axis.positionPercent;
            if (axis.usingPercentSize) size = parent * axis.percentSize;
        }
        break;
    case kEdgeNear:
        // Percent-only mode leaves an axis that is tied to an edge untouched; only the case
        // without an edge still reacts.
        if (percentOnly) break;
        if (axis.usingPercentSize || axis.usingStretch) size = parent * axis.percentSize;
        position = axis.nearMargin + anchor * size;
        break;
    case kEdgeFar:
        if (percentOnly) break;
        if (axis.usingPercentSize || axis.usingStretch) size = parent * axis.percentSize;
        // Measured back from the parent's far side: parent 200, far margin 10, size 40 and anchor
        // 0.5 give 200 - (10 + 20) = 170, so the box ends at 190.
        position = parent - (axis.farMargin + (1.0f - anchor) * size);
        break;
    case kEdgeCenter:
        if (percentOnly) break;
        if (axis.usingStretch) {
            // Both margins stay fixed and the size takes the rest: parent 200 with margins 10 and
            // 30 gives 160, and anchor 0.5 then puts the position at 90. Margins wider than the
            // parent give zero instead of a negative size.
            size = std::max(0.0f, parent - axis.nearMargin - axis.farMargin);
            position = axis.nearMargin + anchor * size;
        } else {
            if (axis.usingPercentSize) size = parent * axis.percentSize;
            // The fraction is used here whatever usingPositionPercent says; 0.5 puts the anchor
            // point in the middle.
            position = parent * axis.positionPercent;
        }
        break;
    default:
        break;
    }
}

} // namespace

LayoutComponent::LayoutComponent()
{
    _name = kComponentName;
}

Node* LayoutComponent::ownerParent() const
{
    return _owner != nullptr ? _owner->getParent() : nullptr;
}

void LayoutComponent::setUsingPercentContentSize(bool usingPercent)
{
    // Only the switches change here; the owner is resized by the next percent setter or refresh.
    _usingPercentWidth = usingPercent;
    _usingPercentHeight = usingPercent;
}

void LayoutComponent::setPercentContentSize(const Vec2& percent)
{
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

void LayoutComponent::setPercentWidth(float percentWidth)
{
    // Stored before the checks, so a value set while the mode is off or the owner has no parent is
    // still there for a later refreshLayout.
    _percentWidth = percentWidth;
    Node* parent = ownerParent();
    if (!_usingPercentWidth || parent == nullptr) return;
    Size size = _owner->getContentSize();
    size.width = parent->getContentSize().width * _percentWidth;
    _owner->setContentSize(size);
    // The position stayed while the width changed, so both side margins have moved.
    refreshHorizontalMargin();
}

void LayoutComponent::setPercentHeight(float percentHeight)
{
    _percentHeight = percentHeight;
    Node* parent = ownerParent();
    if (!_usingPercentHeight || parent == nullptr) return;
    Size size = _owner->getContentSize();
    size.height = parent->getContentSize().height * _percentHeight;
    _owner->setContentSize(size);
    refreshVerticalMargin();
}

void LayoutComponent::refreshHorizontalMargin()
{
    Node* parent = ownerParent();
    if (parent == nullptr) return;
    const float x = _owner->getPosition().x;
    const float anchor = _owner->getAnchorPoint().x;
    const float width = _owner->getContentSize().width;
    // The inverse of layoutAxis: parent 400, width 100, x 150 and anchor 0.5 give a left margin of
    // 100 and a right margin of 200.
    _leftMargin = x - anchor * width;
    _rightMargin = parent->getContentSize().width - (x + (1.0f - anchor) * width);
}

void LayoutComponent::refreshVerticalMargin()
{
    Node* parent = ownerParent();
    if (parent == nullptr) return;
    const float y = _owner->getPosition().y;
    const float anchor = _owner->getAnchorPoint().y;
    const float height = _owner->getContentSize().height;
    _bottomMargin = y - anchor * height;
    _topMargin = parent->getContentSize().height - (y + (1.0f - anchor) * height);
}

void LayoutComponent::refreshLayout()
{
    Node* parent = ownerParent();
    if (!_actived || parent == nullptr) return;
    const Size parentSize = parent->getContentSize();
    const Vec2 anchor = _owner->getAnchorPoint();
    Size size = _owner->getContentSize();
    Vec2 position = _owner->getPosition();

    const Axis horizontal{_horizontalEdge, _leftMargin,           _rightMargin,       _usingPositionPercentX,
                          _positionPercentX, _usingStretchWidth,  _percentWidth,      _usingPercentWidth};
    const Axis vertical{_verticalEdge,      _bottomMargin,        _topMargin,         _usingPositionPercentY,
                        _positionPercentY,  _usingStretchHeight,  _percentHeight,     _usingPercentHeight};
    layoutAxis(horizontal, _isPercentOnly, parentSize.width, anchor.x, size.width, position.x);
    layoutAxis(vertical, _isPercentOnly, parentSize.height, anchor.y, size.height, position.y);

    // Keep the owner alive: its setters may run callbacks of subclasses.
    Node* owner = _owner;
    owner->retain();
    owner->setPosition(position);
    owner->setContentSize(size);
    // A page view (exactly that kind) lays its pages out first and then refreshes each page's children.
    if (typeid(*owner) == typeid(PageView)) {
        // The exact type match above is what makes this unchecked cast valid.
        auto* pageView = static_cast<PageView*>(owner);
        pageView->forceDoLayout();
        for (Widget* page : pageView->getItems()) WidgetUtils::doLayout(page);
    } else {
        WidgetUtils::doLayout(owner);
    }
    owner->release();
}

} // namespace ui
} // namespace engine
