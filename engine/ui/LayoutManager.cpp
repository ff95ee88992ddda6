// The line and relative layout managers.
#include "engine/ui/LayoutManager.h"

#include "engine/foundation/Log.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutParameter.h"

#include <new>

namespace engine {
namespace ui {

namespace {

// The child's parameter when it is a widget (or another layout-parameter carrier) with a linear one; else null.
LinearLayoutParameter* linearParameterOf(Node* child)
{
    // A node is not itself a parameter carrier, so this casts across to the protocol. The second
    // cast also turns an unset parameter or one of another kind into null, which leaves callers a
    // single check.
    auto* carrier = dynamic_cast<LayoutParameterProtocol*>(child);
    if (carrier == nullptr) return nullptr;
    return dynamic_cast<LinearLayoutParameter*>(carrier->getLayoutParameter());
}

RelativeLayoutParameter* relativeParameterOf(const Widget* widget)
{
    return dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
}

} // namespace

// ---- vertical line ----

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create()
{
    auto* manager = new (std::nothrow) LinearVerticalLayoutManager();
    if (manager != nullptr) manager->autorelease();
    return manager;
}

// Works down from the layout's top edge with a running boundary, y growing upwards. In a layout
// 300 high, a child 40 high with anchor 0.5, top margin 10 and bottom margin 5 lands at y = 300 -
// 20 - 10 = 270, and the next child starts from 270 - 20 - 5 = 245.
void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout)
{
    if (layout == nullptr) return;
    const Size layoutSize = layout->getLayoutContentSize();
    float topBoundary = layoutSize.height;
    for (Node* child : layout->getLayoutElements()) {
        LinearLayoutParameter* parameter = linearParameterOf(child);
        // A skipped child takes no room in the line, because the boundary does not move.
        if (parameter == nullptr) continue;
        const Vec2 ap = child->getAnchorPoint();
        const Size cs = child->getBoundingBox().size;
        // Left alignment is the starting value; it stays for LEFT, NONE and the gravities that
        // concern the vertical axis.
        float x = ap.x * cs.width;
        switch (parameter->getGravity()) {
        case LinearLayoutParameter::LinearGravity::RIGHT:
            x = layoutSize.width - (1.0f - ap.x) * cs.width;
            break;
        case LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL:
            // Centres the box whatever the anchor: layout 300, child 100 and anchor 0 give 150 -
            // 50 = 100, so the child spans 100 to 200.
            x = layoutSize.width / 2.0f - cs.width * (0.5f - ap.x);
            break;
        default:
            break;
        }
        float y = topBoundary - (1.0f - ap.y) * cs.height;
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        child->setPosition(Vec2(x, y));
        // The position is read back from the child instead of reusing y, so the next child follows
        // the place this one really took.
        topBoundary = child->getPosition().y - ap.y * child->getBoundingBox().size.height - margin.bottom;
    }
}

// ---- horizontal line ----

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create()
{
    auto* manager = new (std::nothrow) LinearHorizontalLayoutManager();
    if (manager != nullptr) manager->autorelease();
    return manager;
}

// The boundary runs from the left edge to the right. A first child 50 wide with anchor 0.5, left
// margin 10 and right margin 5 gets x = 25 + 10 = 35; its right side is then at 60 and the next
// child starts from 65.
void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout)
{
    if (layout == nullptr) return;
    const Size layoutSize = layout->getLayoutContentSize();
    float leftBoundary = 0.0f;
    for (Node* child : layout->getLayoutElements()) {
        // Stricter than the vertical manager, which accepts any parameter carrier: the step to the
        // next child needs the widget's right boundary.
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget == nullptr) continue;
        LinearLayoutParameter* parameter = linearParameterOf(widget);
        if (parameter == nullptr) continue;
        const Vec2 ap = widget->getAnchorPoint();
        const Size cs = widget->getBoundingBox().size;
        float x = leftBoundary + ap.x * cs.width;
        // Top alignment is the starting value and stays for TOP, NONE and the gravities that
        // concern the horizontal axis.
        float y = layoutSize.height - (1.0f - ap.y) * cs.height;
        switch (parameter->getGravity()) {
        case LinearLayoutParameter::LinearGravity::BOTTOM:
            y = ap.y * cs.height;
            break;
        case LinearLayoutParameter::LinearGravity::CENTER_VERTICAL:
            y = layoutSize.height / 2.0f - cs.height * (0.5f - ap.y);
            break;
        default:
            break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        // The top margin lowers the child under each gravity, as y grows upwards.
        y -= margin.top;
        widget->setPosition(Vec2(x, y));
        leftBoundary = widget->getRightBoundary() + margin.right;
    }
}

// ---- relative rules ----

RelativeLayoutManager* RelativeLayoutManager::create()
{
    auto* manager = new (std::nothrow) RelativeLayoutManager();
    if (manager != nullptr) manager->autorelease();
    return manager;
}

// Builds the working set for one doLayout call. The placed flag lives in the parameter and
// survives from the previous layout, so without the reset doLayout would take the widget as done
// and skip it.
void RelativeLayoutManager::getAllWidgets(LayoutProtocol* layout)
{
    for (Node* child : layout->getLayoutElements()) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget == nullptr) continue;
        RelativeLayoutParameter* parameter = relativeParameterOf(widget);
        if (parameter == nullptr) {
            engine::log("RelativeLayoutManager: widget '%s' has no relative layout parameter; not placed",
                        widget->getName().c_str());
            // Such a widget stays out of the set, so siblings cannot find it by name either.
            continue;
        }
        parameter->_put = false;
        // The count becomes the number of passes doLayout makes.
        _unlayoutChildCount += 1;
        _widgetChildren.pushBack(widget);
    }
}

// Searches in child order, so the first of several widgets with the same name wins. A match also
// stores that widget's parameter in _relativeWidgetLP, through which the caller learns whether it
// has been placed; a miss leaves the field alone, and doLayout nulls it before each widget.
Widget* RelativeLayoutManager::getRelativeWidget(Widget* widget)
{
    RelativeLayoutParameter* parameter = relativeParameterOf(widget);
    if (parameter == nullptr) return nullptr;
    const std::string& relativeName = parameter->getRelativeToWidgetName();
    // Without this exit, a widget that refers to nobody would match the first candidate that has
    // no name of its own.
    if (relativeName.empty()) return nullptr;
    for (Widget* candidate : _widgetChildren) {
        RelativeLayoutParameter* candidateParameter = relativeParameterOf(candidate);
        if (candidateParameter != nullptr && candidateParameter->getRelativeName() == relativeName) {
            _relativeWidgetLP = candidateParameter;
            return candidate;
        }
    }
    return nullptr;
}

// Works out where _widget's anchor point goes, in the layout's coordinates, and leaves it in the
// two final-position fields. False means only that the sibling has still to be placed, so doLayout
// tries again in its next pass.
bool RelativeLayoutManager::calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout)
{
    using Align = RelativeLayoutParameter::RelativeAlign;
    const Vec2 ap = _widget->getAnchorPoint();
    const Size cs = _widget->getBoundingBox().size;
    // The fields still hold the previous widget's result, and the sibling rules can return without
    // assigning them.
    _finalPositionX = 0.0f;
    _finalPositionY = 0.0f;
    Widget* relative = getRelativeWidget(_widget);
    const Size layoutSize = layout->getLayoutContentSize();
    // The parameter is used unchecked: doLayout has already passed over widgets without a relative
    // one.
    const Align align = relativeParameterOf(_widget)->getAlign();

    // Parent rules.
    switch (align) {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
        _finalPositionX = ap.x * cs.width;
        _finalPositionY = layoutSize.height - (1.0f - ap.y) * cs.height;
        return true;
    case Align::PARENT_TOP_CENTER_HORIZONTAL:
        // Centres the box, not the anchor point: layout 400, widget 100 and anchor 0 give 200 - 50
        // = 150, so the widget spans 150 to 250.
        _finalPositionX = layoutSize.width / 2.0f - (0.5f - ap.x) * cs.width;
        _finalPositionY = layoutSize.height - (1.0f - ap.y) * cs.height;
        return true;
    case Align::PARENT_TOP_RIGHT:
        _finalPositionX = layoutSize.width - (1.0f - ap.x) * cs.width;
        _finalPositionY = layoutSize.height - (1.0f - ap.y) * cs.height;
        return true;
    case Align::PARENT_LEFT_CENTER_VERTICAL:
        _finalPositionX = ap.x * cs.width;
        _finalPositionY = layoutSize.height / 2.0f - (0.5f - ap.y) * cs.height;
        return true;
    case Align::CENTER_IN_PARENT:
        _finalPositionX = layoutSize.width / 2.0f - (0.5f - ap.x) * cs.width;
        _finalPositionY = layoutSize.height / 2.0f - (0.5f - ap.y) * cs.height;
        return true;
    case Align::PARENT_RIGHT_CENTER_VERTICAL:
        _finalPositionX = layoutSize.width - (1.0f - ap.x) * cs.width;
        _finalPositionY = layoutSize.height / 2.0f - (0.5f - ap.y) * cs.height;
        return true;
    case Align::PARENT_LEFT_BOTTOM:
        _finalPositionX = ap.x * cs.width;
        _finalPositionY = ap.y * cs.height;
        return true;
    case Align::PARENT_BOTTOM_CENTER_HORIZONTAL:
        _finalPositionX = layoutSize.width / 2.0f - (0.5f - ap.x) * cs.width;
        _finalPositionY = ap.y * cs.height;
        return true;
    case Align::PARENT_RIGHT_BOTTOM:
        _finalPositionX = layoutSize.width - (1.0f - ap.x) * cs.width;
        _finalPositionY = ap.y * cs.height;
        return true;
    default:
        break;
    }

    // Sibling rules: without a sibling the widget stays at (0, 0); an unplaced sibling makes it wait.
    const int rule = static_cast<int>(align);
    // The range test relies on the sibling rules being numbered without gaps from
    // LOCATION_ABOVE_LEFTALIGN to LOCATION_BELOW_RIGHTALIGN; a new sibling rule has to fall within
    // it. Returning true still counts as placed, so the margins are added to (0, 0) afterwards:
    // LOCATION_ABOVE_LEFTALIGN with no sibling and margins of 5 ends at (5, 5).
    if (rule < static_cast<int>(Align::LOCATION_ABOVE_LEFTALIGN) ||
        rule > static_cast<int>(Align::LOCATION_BELOW_RIGHTALIGN) || relative == nullptr) {
        return true;
    }
    // A widget that names itself, or two that name each other, get false here in every pass and
    // are never moved.
    if (_relativeWidgetLP != nullptr && !_relativeWidgetLP->_put) return false;
    // The sibling already stands at its final place, margins included, because its flag is set
    // after it has been moved.
    const Size rs = relative->getBoundingBox().size;
    const float rLeft = relative->getLeftBoundary();
    const float rRight = relative->getRightBoundary();
    const float rBottom = relative->getBottomBoundary();
    const float rTop = relative->getTopBoundary();
    switch (align) {
    case Align::LOCATION_ABOVE_LEFTALIGN:
        // Left edges line up and the widget's bottom rests on the sibling's top. With the
        // sibling's left at 50 and top at 80, a 40 by 20 widget anchored in its middle goes to
        // (70, 90).
        _finalPositionX = rLeft + ap.x * cs.width;
        _finalPositionY = rTop + ap.y * cs.height;
        break;
    case Align::LOCATION_ABOVE_CENTER:
        // Middle on middle: sibling left 50 and width 100, widget width 40 and anchor 0.5 give 50
        // + 50 + 20 - 20 = 100.
        _finalPositionX = rLeft + rs.width / 2.0f + ap.x * cs.width - cs.width / 2.0f;
        _finalPositionY = rTop + ap.y * cs.height;
        break;
    case Align::LOCATION_ABOVE_RIGHTALIGN:
        _finalPositionX = rRight - (1.0f - ap.x) * cs.width;
        _finalPositionY = rTop + ap.y * cs.height;
        break;
    case Align::LOCATION_LEFT_OF_TOPALIGN:
        // The widget's right edge touches the sibling's left: left edge 50, width 40 and anchor
        // 0.5 give 30, a span from 10 to 50.
        _finalPositionX = rLeft - (1.0f - ap.x) * cs.width;
        _finalPositionY = rTop - (1.0f - ap.y) * cs.height;
        break;
    case Align::LOCATION_LEFT_OF_CENTER:
        _finalPositionX = rLeft - (1.0f - ap.x) * cs.width;
        _finalPositionY = rBottom + rs.height / 2.0f + ap.y * cs.height - cs.height / 2.0f;
        break;
    case Align::LOCATION_LEFT_OF_BOTTOMALIGN:
        _finalPositionX = rLeft - (1.0f - ap.x) * cs.width;
        _finalPositionY = rBottom + ap.y * cs.height;
        break;
    case Align::LOCATION_RIGHT_OF_TOPALIGN:
        // The widget's left edge starts where the sibling ends, and the top edges line up.
        _finalPositionX = rRight + ap.x * cs.width;
        _finalPositionY = rTop - (1.0f - ap.y) * cs.height;
        break;
    case Align::LOCATION_RIGHT_OF_CENTER:
        _finalPositionX = rRight + ap.x * cs.width;
        _finalPositionY = rBottom + rs.height / 2.0f + ap.y * cs.height - cs.height / 2.0f;
        break;
    case Align::LOCATION_RIGHT_OF_BOTTOMALIGN:
        _finalPositionX = rRight + ap.x * cs.width;
        _finalPositionY = rBottom + ap.y * cs.height;
        break;
    case Align::LOCATION_BELOW_LEFTALIGN:
        _finalPositionX = rLeft + ap.x * cs.width;
        // The widget's top touches the sibling's bottom: bottom 60, height 20 and anchor 0.5 give
        // 50, a span from 40 to 60.
        _finalPositionY = rBottom - (1.0f - ap.y) * cs.height;
        break;
    case Align::LOCATION_BELOW_CENTER:
        _finalPositionX = rLeft + rs.width / 2.0f + ap.x * cs.width - cs.width / 2.0f;
        _finalPositionY = rBottom - (1.0f - ap.y) * cs.height;
        break;
    case Align::LOCATION_BELOW_RIGHTALIGN:
        _finalPositionX = rRight - (1.0f - ap.x) * cs.width;
        _finalPositionY = rBottom - (1.0f - ap.y) * cs.height;
        break;
    default:
        break;
    }
    return true;
}

// Second half of the placement, to be run once after calculateFinalPositionWithRelativeWidget has
// succeeded, since it adds to the fields that call filled. Each margin pushes the widget away from
// the side its rule aligned it to, be it the layout's edge or the sibling's; an axis that is
// centred takes no margin.
void RelativeLayoutManager::calculateFinalPositionWithRelativeAlign()
{
    using Align = RelativeLayoutParameter::RelativeAlign;
    RelativeLayoutParameter* parameter = relativeParameterOf(_widget);
    const Margin& m = parameter->getMargin();
    switch (parameter->getAlign()) {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
    // Here the left margin is the gap to the sibling, while the top margin lowers the widget from
    // the sibling's top line.
    case Align::LOCATION_RIGHT_OF_TOPALIGN:
    case Align::LOCATION_BELOW_LEFTALIGN:
        _finalPositionX += m.left;
        _finalPositionY -= m.top;
        break;
    case Align::PARENT_TOP_CENTER_HORIZONTAL:
    case Align::LOCATION_BELOW_CENTER:
        _finalPositionY -= m.top;
        break;
    case Align::PARENT_TOP_RIGHT:
    case Align::LOCATION_LEFT_OF_TOPALIGN:
    case Align::LOCATION_BELOW_RIGHTALIGN:
        _finalPositionX -= m.right;
        _finalPositionY -= m.top;
        break;
    case Align::PARENT_LEFT_CENTER_VERTICAL:
    case Align::LOCATION_RIGHT_OF_CENTER:
        _finalPositionX += m.left;
        break;
    // Centred on both axes, so all four margins are ignored.
    case Align::CENTER_IN_PARENT:
        break;
    case Align::PARENT_RIGHT_CENTER_VERTICAL:
    case Align::LOCATION_LEFT_OF_CENTER:
        _finalPositionX -= m.right;
        break;
    case Align::PARENT_LEFT_BOTTOM:
    case Align::LOCATION_ABOVE_LEFTALIGN:
    case Align::LOCATION_RIGHT_OF_BOTTOMALIGN:
        _finalPositionX += m.left;
        _finalPositionY += m.bottom;
        break;
    case Align::PARENT_BOTTOM_CENTER_HORIZONTAL:
    case Align::LOCATION_ABOVE_CENTER:
        _finalPositionY += m.bottom;
        break;
    case Align::PARENT_RIGHT_BOTTOM:
    case Align::LOCATION_ABOVE_RIGHTALIGN:
    case Align::LOCATION_LEFT_OF_BOTTOMALIGN:
        _finalPositionX -= m.right;
        _finalPositionY += m.bottom;
        break;
    default:
        break;
    }
}

void RelativeLayoutManager::doLayout(LayoutProtocol* layout)
{
    if (layout == nullptr) return;
    getAllWidgets(layout);
    // Each pass walks the whole list and places whatever has its sibling ready. If C refers to B
    // and B to A, and they are listed as C, B, A, the passes place A, then B, then C, so one pass
    // per widget is enough for the longest chain. The fixed count also ends the loop when
    // references form a circle.
    while (_unlayoutChildCount > 0) {
        for (Widget* widget : _widgetChildren) {
            RelativeLayoutParameter* parameter = relativeParameterOf(widget);
            if (parameter == nullptr || parameter->_put) continue;
            _widget = widget;
            _relativeWidgetLP = nullptr;
            if (calculateFinalPositionWithRelativeWidget(layout)) {
                calculateFinalPositionWithRelativeAlign();
                _widget->setPosition(Vec2(_finalPositionX, _finalPositionY));
                // Set within the pass, so widgets further down the list can already be placed
                // against this one.
                parameter->_put = true;
            }
        }
        _unlayoutChildCount -= 1;
    }
    // getAllWidgets appends, so the set must be empty before the next call; this also lets go of
    // the widgets.
    _widgetChildren.clear();
    _widget = nullptr;
    _relativeWidgetLP = nullptr;
}

} // namespace ui
} // namespace engine
