// The layout component (edges with margins, percentages, stretching, refreshing after a parent resize), the
// widget utilities (child refresh, cap-inset restriction) and a widget's percent size through its component.
#include "engine/ui/LayoutComponent.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/Node.h"
#include "engine/ui/Widget.h"
#include "engine/ui/WidgetUtils.h"
#include "tests/support/GLTest.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using engine::Component;
using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Vec2;
using engine::ui::LayoutComponent;
using engine::ui::Widget;
using engine::ui::WidgetUtils;

// The same four values serve both axes, so "near" means left for the horizontal edge and bottom
// for the vertical one.
constexpr int kNone = 0;
constexpr int kNear = 1; // left or bottom
constexpr int kFar = 2;  // right or top
constexpr int kCenter = 3;

// Opens the component's settings, which only cloning or loading would otherwise fill.
class OpenLayoutComponent : public LayoutComponent {
public:
    // Gives this class its own create(), which returns the derived type. The inherited one would
    // build a plain LayoutComponent, without access to the fields opened below.
    ENGINE_CREATE_FUNC(OpenLayoutComponent)

    using LayoutComponent::_actived;
    using LayoutComponent::_bottomMargin;
    using LayoutComponent::_horizontalEdge;
    using LayoutComponent::_isPercentOnly;
    using LayoutComponent::_leftMargin;
    using LayoutComponent::_percentHeight;
    using LayoutComponent::_percentWidth;
    using LayoutComponent::_positionPercentX;
    using LayoutComponent::_positionPercentY;
    using LayoutComponent::_rightMargin;
    using LayoutComponent::_topMargin;
    using LayoutComponent::_usingPercentHeight;
    using LayoutComponent::_usingPercentWidth;
    using LayoutComponent::_usingPositionPercentX;
    using LayoutComponent::_usingPositionPercentY;
    using LayoutComponent::_usingStretchHeight;
    using LayoutComponent::_usingStretchWidth;
    using LayoutComponent::_verticalEdge;
};

// A widget that manages its size through a layout component.
class ComponentWidget : public Widget {
public:
    ENGINE_CREATE_FUNC(ComponentWidget)
    bool init() override
    {
        if (!Widget::init()) return false;
        // Set after the base init has succeeded. It makes setSizePercent hand its values to the
        // layout component, where a plain widget keeps them itself.
        _usingLayoutComponent = true;
        return true;
    }
};

class LayoutComponentTest : public bqtest::GLTest {
protected:
    void TearDown() override
    {
        // Pooled nodes and components are freed while the GL set-up of the base fixture still
        // stands.
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        bqtest::GLTest::TearDown();
    }

    // The default position is a marker far from any expected result. An axis the component leaves
    // alone still reads -999, and one it moves by mistake stands out.
    static Node* node(float w, float h, Vec2 anchor = Vec2(0.5f, 0.5f), Vec2 position = Vec2(-999, -999))
    {
        Node* result = Node::create();
        result->setContentSize(Size(w, h));
        result->setAnchorPoint(anchor);
        result->setPosition(position);
        return result;
    }

    // A child of parent carrying a fresh component.
    static OpenLayoutComponent* attached(Node* parent, Node* child)
    {
        // The component finds the parent through its owner, so the child is placed in the tree
        // before a test refreshes the layout. The returned pointer is borrowed, and the child
        // keeps the component alive.
        parent->addChild(child);
        OpenLayoutComponent* component = OpenLayoutComponent::create();
        EXPECT_TRUE(child->addComponent(component));
        return component;
    }
};

::testing::AssertionResult box(const Node* n, float x, float y, float w, float h)
{
    const Vec2 p = n->getPosition();
    const Size s = n->getContentSize();
    // Both differences must stay below 0.001, which allows for float rounding and rejects a NaN,
    // since comparisons with it are false.
    auto near = [](float a, float b) { return a - b < 1e-3f && b - a < 1e-3f; };
    if (near(p.x, x) && near(p.y, y) && near(s.width, w) && near(s.height, h)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "box (" << p.x << ", " << p.y << ", " << s.width << ", " << s.height
                                         << ")";
}

// ---- cap insets ----

struct CapCase {
    const char* name;
    Rect insets;
    Size texture;
    Rect expected;
};

// Lets GoogleTest show the row's name when a case fails.
std::ostream& operator<<(std::ostream& os, const CapCase& c)
{
    return os << c.name;
}

class WidgetUtilsCapInsetTest : public ::testing::TestWithParam<CapCase> {};

TEST_P(WidgetUtilsCapInsetTest, KeepsInsetsInsideTheImage)
{
    const CapCase& c = GetParam();
    // Each axis is handled alone, and only when the inset is larger than the image. For an inset
    // 80 wide in an image 60 wide, x becomes 30 and the width 1, while y and height stay. An inset
    // of exactly 60 is kept, even with an origin of 5. On an empty image the oversized inset
    // shrinks to 0 instead of 1, and an empty inset keeps its origin because 0 is not larger than
    // 0.
    const Rect r = WidgetUtils::restrictCapInsetRect(c.insets, c.texture);
    EXPECT_FLOAT_EQ(r.origin.x, c.expected.origin.x);
    EXPECT_FLOAT_EQ(r.origin.y, c.expected.origin.y);
    EXPECT_FLOAT_EQ(r.size.width, c.expected.size.width);
    EXPECT_FLOAT_EQ(r.size.height, c.expected.size.height);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WidgetUtilsCapInsetTest,
    ::testing::Values(CapCase{"too_wide", Rect(10, 10, 80, 20), Size(60, 60), Rect(30, 10, 1, 20)},
                      CapCase{"too_tall", Rect(10, 10, 20, 80), Size(60, 60), Rect(10, 30, 20, 1)},
                      CapCase{"both", Rect(10, 10, 80, 90), Size(60, 60), Rect(30, 30, 1, 1)},
                      CapCase{"inside", Rect(10, 10, 20, 20), Size(60, 60), Rect(10, 10, 20, 20)},
                      CapCase{"exactly_as_wide", Rect(5, 5, 60, 60), Size(60, 60), Rect(5, 5, 60, 60)},
                      CapCase{"empty_image", Rect(10, 10, 5, 5), Size(0, 0), Rect(0, 0, 0, 0)},
                      CapCase{"empty_insets_on_empty_image", Rect(3, 4, 0, 0), Size(0, 0), Rect(3, 4, 0, 0)}),
    [](const ::testing::TestParamInfo<CapCase>& info) { return std::string(info.param.name); });

// ---- edges and margins ----

struct EdgeCase {
    // The expected box is written out in each row, so a row can be checked by hand against the
    // parent, owner and margins given above the test.
    const char* name;
    int horizontalEdge;
    int verticalEdge;
    float x, y, w, h; // expected box
};

std::ostream& operator<<(std::ostream& os, const EdgeCase& c) { return os << c.name; }

class LayoutComponentEdgeTest : public LayoutComponentTest, public ::testing::WithParamInterface<EdgeCase> {};

// Parent 200 x 100; owner 40 x 20, anchor (0.5, 0.5); margins left 10, right 20, bottom 5, top 15; position
// percentages (0.25, 0.75); no size modes.
TEST_P(LayoutComponentEdgeTest, PlacesTheOwnerByItsEdgesAndMargins)
{
    const EdgeCase& c = GetParam();
    Node* parent = node(200, 100);
    Node* owner = node(40, 20, Vec2(0.5f, 0.5f), Vec2(7, 9));
    OpenLayoutComponent* component = attached(parent, owner);
    // All margins and percentages are filled in for each row, so a row also shows that settings
    // its edges do not call for are left unused.
    component->_horizontalEdge = c.horizontalEdge;
    component->_verticalEdge = c.verticalEdge;
    component->_leftMargin = 10;
    component->_rightMargin = 20;
    component->_bottomMargin = 5;
    component->_topMargin = 15;
    component->_positionPercentX = 0.25f;
    component->_positionPercentY = 0.75f;
    // Margins are measured to the owner's side, and the anchor then adds its share of the size.
    // Left gives 10 + 20 = 30 and bottom 5 + 10 = 15. Right gives 200 - 20 - 20 = 160 and top 100
    // - 15 - 10 = 75. The centre edge ignores the margins here and takes 0.25 * 200 = 50 and 0.75
    // * 100 = 75. Without an edge the owner stays at 7, 9.
    component->refreshLayout();
    EXPECT_TRUE(box(owner, c.x, c.y, c.w, c.h));
}

INSTANTIATE_TEST_SUITE_P(
    Edges, LayoutComponentEdgeTest,
    ::testing::Values(EdgeCase{"none_keeps_the_position", kNone, kNone, 7, 9, 40, 20},
                      EdgeCase{"left_bottom", kNear, kNear, 30, 15, 40, 20},
                      EdgeCase{"right_top", kFar, kFar, 160, 75, 40, 20},
                      EdgeCase{"centre_at_the_position_percentages", kCenter, kCenter, 50, 75, 40, 20},
                      EdgeCase{"left_top", kNear, kFar, 30, 75, 40, 20},
                      EdgeCase{"right_bottom", kFar, kNear, 160, 15, 40, 20}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

TEST_F(LayoutComponentTest, LeftEdgeMarginTenWithCentredAnchorOnAFortyWideOwnerPutsXAtThirty)
{
    Node* parent = node(100, 100);
    Node* owner = node(40, 10);
    OpenLayoutComponent* component = attached(parent, owner);
    component->_horizontalEdge = kNear;
    component->_leftMargin = 10;
    // The vertical edge is left unset, so the test looks at x alone.
    component->refreshLayout();
    EXPECT_FLOAT_EQ(owner->getPosition().x, 30);
}

// ---- percentages ----

TEST_F(LayoutComponentTest, PercentPositionAndSizeFollowTheParent)
{
    Node* parent = node(200, 100);
    Node* owner = node(40, 20);
    OpenLayoutComponent* component = attached(parent, owner);
    component->_usingPositionPercentX = true;
    component->_positionPercentX = 0.25f;
    component->_usingPositionPercentY = true;
    component->_positionPercentY = 0.5f;
    component->_usingPercentWidth = true;
    component->_percentWidth = 0.5f;
    component->_usingPercentHeight = true;
    component->_percentHeight = 0.1f;
    // Position and size are shares of the parent: x is 0.25 * 200 = 50, y is 0.5 * 100 = 50, the
    // width is 0.5 * 200 = 100 and the height 0.1 * 100 = 10. The old 40 by 20 plays no part.
    component->refreshLayout();
    EXPECT_TRUE(box(owner, 50, 50, 100, 10));
}

TEST_F(LayoutComponentTest, PercentSizeWithAnEdgeUsesThePercentWidthAndTheMargin)
{
    Node* parent = node(200, 100);
    Node* owner = node(40, 20, Vec2(0, 0));
    OpenLayoutComponent* component = attached(parent, owner);
    component->_horizontalEdge = kFar;
    component->_rightMargin = 10;
    component->_usingPercentWidth = true;
    component->_percentWidth = 0.5f;
    component->_verticalEdge = kNear;
    component->_bottomMargin = 4;
    component->_usingPercentHeight = true;
    component->_percentHeight = 0.5f;
    // The size has to be worked out before the position, because the right edge depends on it. The
    // width becomes 100, so x is 200 - 10 - 100 = 90. With the old width of 40 it would be 150.
    // The anchor at 0, 0 adds nothing, so y equals the bottom margin of 4.
    component->refreshLayout();
    EXPECT_TRUE(box(owner, 90, 4, 100, 50));
}

TEST_F(LayoutComponentTest, SetPercentWidthResizesAndRefreshesTheMarginsOnlyInPercentMode)
{
    Node* parent = node(200, 100);
    Node* owner = node(40, 20, Vec2(0.5f, 0.5f), Vec2(100, 50));
    OpenLayoutComponent* component = attached(parent, owner);

    component->setPercentWidth(0.5f);
    EXPECT_FLOAT_EQ(component->_percentWidth, 0.5f);
    EXPECT_TRUE(box(owner, 100, 50, 40, 20)); // percent mode off: only stored

    // One call turns on percent mode for both axes, which the two flags below confirm.
    component->setUsingPercentContentSize(true);
    EXPECT_TRUE(component->_usingPercentWidth);
    EXPECT_TRUE(component->_usingPercentHeight);
    // The owner stays centred at 100, 50 and becomes 100 by 20. The margins are then measured
    // again from the new box: it spans 50 to 150 of 200 across, leaving 50 on each side, and 40 to
    // 60 of 100 upwards, leaving 40 below and above.
    component->setPercentContentSize(Vec2(0.5f, 0.2f));
    EXPECT_TRUE(box(owner, 100, 50, 100, 20));
    EXPECT_FLOAT_EQ(component->_leftMargin, 50);
    EXPECT_FLOAT_EQ(component->_rightMargin, 50);
    EXPECT_FLOAT_EQ(component->_bottomMargin, 40);
    EXPECT_FLOAT_EQ(component->_topMargin, 40);
}

TEST_F(LayoutComponentTest, WithoutAParentTheComponentChangesNothing)
{
    Node* owner = node(40, 20, Vec2(0.5f, 0.5f), Vec2(3, 4));
    // Built by hand, because attached() would also put the owner under a parent. There is no
    // parent size to take a share of, so the percentages are stored but neither the box nor the
    // left margin changes.
    OpenLayoutComponent* component = OpenLayoutComponent::create();
    ASSERT_TRUE(owner->addComponent(component));
    component->_horizontalEdge = kNear;
    component->_leftMargin = 10;
    component->setUsingPercentContentSize(true);
    component->setPercentContentSize(Vec2(0.5f, 0.5f));
    component->refreshLayout();
    component->refreshHorizontalMargin();
    EXPECT_TRUE(box(owner, 3, 4, 40, 20));
    EXPECT_FLOAT_EQ(component->_leftMargin, 10);
    EXPECT_FLOAT_EQ(component->_percentWidth, 0.5f);

    // Detached, without an owner, too.
    OpenLayoutComponent* loose = OpenLayoutComponent::create();
    // Without an owner there is no node to resize or measure. These calls only have to return
    // without touching one.
    loose->setUsingPercentContentSize(true);
    loose->setPercentWidth(0.5f);
    loose->refreshVerticalMargin();
    loose->refreshLayout();
    EXPECT_EQ(loose->getOwner(), nullptr);
}

TEST_F(LayoutComponentTest, InactiveOrPercentOnlyComponentsIgnoreTheEdges)
{
    Node* parent = node(200, 100);
    Node* owner = node(40, 20, Vec2(0.5f, 0.5f), Vec2(3, 4));
    OpenLayoutComponent* component = attached(parent, owner);
    component->_horizontalEdge = kNear;
    component->_leftMargin = 10;
    // While inactive, refreshLayout must leave the owner at 3, 4. Applying the left edge would
    // have moved x to 10 + 20 = 30.
    component->_actived = false;
    component->refreshLayout();
    EXPECT_TRUE(box(owner, 3, 4, 40, 20));

    component->_actived = true;
    // Active again, but limited to percentages, so the edge and its margin are still skipped. No
    // percent mode is on, so the size stays as well.
    component->_isPercentOnly = true;
    component->refreshLayout();
    EXPECT_TRUE(box(owner, 3, 4, 40, 20));
}

// ---- stretching ----

struct StretchCase {
    // The owner's starting width is 40 in each row, and no row expects 40, so a stretch that did
    // nothing would be noticed.
    const char* name;
    float parentWidth;
    float leftMargin;
    float rightMargin;
    float width;
    float x;
};

std::ostream& operator<<(std::ostream& os, const StretchCase& c) { return os << c.name; }

class LayoutComponentStretchTest : public LayoutComponentTest, public ::testing::WithParamInterface<StretchCase> {};

TEST_P(LayoutComponentStretchTest, CentreStretchFillsBetweenTheMargins)
{
    const StretchCase& c = GetParam();
    Node* parent = node(c.parentWidth, 100);
    Node* owner = node(40, 20);
    OpenLayoutComponent* component = attached(parent, owner);
    component->_horizontalEdge = kCenter;
    component->_usingStretchWidth = true;
    component->_leftMargin = c.leftMargin;
    component->_rightMargin = c.rightMargin;
    // The width is what the margins leave, and the anchor puts x at its middle. In "fits" that is
    // 100 - 10 - 20 = 70, with x at 10 + 35 = 45. Margins of 60 and 60 would leave -20, which is
    // held at 0, so x is the left margin of 60. Without margins the owner takes all 80 and sits at
    // 40.
    component->refreshLayout();
    EXPECT_FLOAT_EQ(owner->getContentSize().width, c.width);
    EXPECT_FLOAT_EQ(owner->getPosition().x, c.x);
}

INSTANTIATE_TEST_SUITE_P(Stretch, LayoutComponentStretchTest,
                         ::testing::Values(StretchCase{"fits", 100, 10, 20, 70, 45},
                                           StretchCase{"margins_overlap_to_zero", 100, 60, 60, 0, 60},
                                           StretchCase{"no_margins", 80, 0, 0, 80, 40}),
                         [](const ::testing::TestParamInfo<StretchCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(LayoutComponentTest, VerticalCentreStretchUsesBottomAndTopMargins)
{
    Node* parent = node(100, 100);
    Node* owner = node(40, 20, Vec2(0, 0));
    OpenLayoutComponent* component = attached(parent, owner);
    component->_verticalEdge = kCenter;
    component->_usingStretchHeight = true;
    component->_bottomMargin = 10;
    component->_topMargin = 30;
    // The margins leave 100 - 10 - 30 = 60 for the height. The anchor is at the bottom, so y is
    // the bottom margin itself.
    component->refreshLayout();
    EXPECT_FLOAT_EQ(owner->getContentSize().height, 60);
    EXPECT_FLOAT_EQ(owner->getPosition().y, 10);
}

TEST_F(LayoutComponentTest, StretchWithoutAnEdgeTakesThePercentWidthFromTheLeftMargin)
{
    Node* parent = node(200, 100);
    Node* owner = node(40, 20, Vec2(0.5f, 0.5f), Vec2(3, 4));
    OpenLayoutComponent* component = attached(parent, owner);
    component->_usingStretchWidth = true;
    component->_percentWidth = 0.5f;
    component->_leftMargin = 10;
    // With no edge there is no pair of margins to stretch between, so the width is 0.5 * 200 = 100
    // although percent mode is off. The left side sits at the margin of 10, which puts the centred
    // x at 60. The vertical axis has no setting and keeps its 4.
    component->refreshLayout();
    EXPECT_TRUE(box(owner, 60, 4, 100, 20));
}

// ---- refreshing ----

TEST_F(LayoutComponentTest, RefreshAfterAParentResizeFollowsTheNewSizeAndReachesGrandchildren)
{
    Node* root = node(400, 400);
    Node* parent = node(100, 100, Vec2(0, 0));
    OpenLayoutComponent* parentComponent = attached(root, parent);
    parentComponent->_usingPercentWidth = true;
    parentComponent->_percentWidth = 0.5f;
    parentComponent->_usingPercentHeight = true;
    parentComponent->_percentHeight = 0.25f;

    Node* child = node(20, 20, Vec2(0.5f, 0.5f));
    OpenLayoutComponent* childComponent = attached(parent, child);
    childComponent->_horizontalEdge = kFar;
    childComponent->_rightMargin = 10;
    childComponent->_verticalEdge = kFar;
    childComponent->_topMargin = 5;

    // Refreshing the parent's component also lays out the parent's children, so the child needs no
    // call of its own. The parent becomes 200 by 100, and the child, 20 by 20 and centred on its
    // anchor, lands at 200 - 10 - 10 = 180 and 100 - 5 - 10 = 85.
    parentComponent->refreshLayout();
    EXPECT_TRUE(box(parent, -999, -999, 200, 100));
    EXPECT_TRUE(box(child, 180, 85, 20, 20));

    root->setContentSize(Size(100, 400));
    // The root has no component, so the new size is passed on by laying out its children. The
    // parent shrinks to 0.5 * 100 = 50 wide, and the child follows to 50 - 10 - 10 = 30. The
    // height is unchanged, so y stays at 85.
    WidgetUtils::doLayout(root);
    EXPECT_TRUE(box(parent, -999, -999, 50, 100));
    EXPECT_TRUE(box(child, 30, 85, 20, 20));
}

TEST_F(LayoutComponentTest, DoLayoutRefreshesOnlyChildrenWithAComponent)
{
    Node* root = node(100, 100);
    Node* plain = node(20, 20, Vec2(0.5f, 0.5f), Vec2(1, 2));
    root->addChild(plain);
    Node* managed = node(20, 20, Vec2(0.5f, 0.5f), Vec2(1, 2));
    OpenLayoutComponent* component = attached(root, managed);
    component->_horizontalEdge = kNear;
    component->_leftMargin = 5;
    // Both children start with the same box, so the difference afterwards comes from the component
    // alone. The managed child moves to 5 + 10 = 15 in x and keeps its y, as it has no vertical
    // edge.
    WidgetUtils::doLayout(root);
    EXPECT_TRUE(box(plain, 1, 2, 20, 20));
    EXPECT_TRUE(box(managed, 15, 2, 20, 20));
    // A null root must simply be accepted. The test passes here if the call returns.
    WidgetUtils::doLayout(nullptr);
}

// ---- widgets ----

TEST_F(LayoutComponentTest, GetOrCreateLayoutComponentCreatesOnceUnderItsName)
{
    Widget* widget = Widget::create();
    // The component is made on demand, so a new widget has none until the first request.
    EXPECT_EQ(widget->getComponent("__ui_layout"), nullptr);
    LayoutComponent* component = widget->getOrCreateLayoutComponent();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getName(), "__ui_layout");
    EXPECT_EQ(component->getOwner(), widget);
    EXPECT_EQ(widget->getComponent("__ui_layout"), component);
    // The second call finds the stored component by its name and returns it, so a widget does not
    // gather several of them.
    EXPECT_EQ(widget->getOrCreateLayoutComponent(), component);
}

TEST_F(LayoutComponentTest, GetOrCreateLayoutComponentRefusesAForeignComponentUnderItsName)
{
    Widget* widget = Widget::create();
    Component* foreign = Component::create();
    // The name is taken by a component of another type. The widget must neither return it as a
    // layout component nor replace it, so callers have to be ready for a null result.
    foreign->setName("__ui_layout");
    ASSERT_TRUE(widget->addComponent(foreign));
    EXPECT_EQ(widget->getOrCreateLayoutComponent(), nullptr);
    EXPECT_EQ(widget->getComponent("__ui_layout"), foreign);
}

TEST_F(LayoutComponentTest, SetSizePercentGoesThroughTheLayoutComponent)
{
    Node* parent = node(200, 100);
    ComponentWidget* widget = ComponentWidget::create();
    widget->setContentSize(Size(10, 10));
    widget->setPosition(Vec2(50, 50));
    // The widget joins the parent before the percentages are set, because the resize below reads
    // the parent's size at once: 0.5 * 200 = 100 and 0.25 * 100 = 25.
    parent->addChild(widget);

    widget->setSizePercent(Vec2(0.5f, 0.25f));
    EXPECT_TRUE(box(widget, 50, 50, 100, 25));
    // The widget's own percentages stay untouched; the component holds them.
    EXPECT_FLOAT_EQ(widget->getSizePercent().x, 0);
    EXPECT_FLOAT_EQ(widget->getSizePercent().y, 0);
    // getComponent returns the base type, so the cast also proves that setSizePercent created a
    // real layout component under the reserved name.
    auto* component = dynamic_cast<LayoutComponent*>(widget->getComponent("__ui_layout"));
    ASSERT_NE(component, nullptr);

    parent->setContentSize(Size(400, 200));
    // The stored percentages are applied to the new parent size, giving 0.5 * 400 = 200 and 0.25 *
    // 200 = 50, without setting them again.
    component->refreshLayout();
    EXPECT_TRUE(box(widget, 50, 50, 200, 50));
}

TEST_F(LayoutComponentTest, SetSizePercentWithoutALayoutComponentKeepsTheWidgetsOwnPercentages)
{
    Node* parent = node(200, 100);
    Widget* widget = Widget::create();
    widget->setContentSize(Size(10, 10));
    parent->addChild(widget);
    // A plain widget does not use a layout component, so the call stores the values in the widget
    // and must not create a component as a side effect.
    widget->setSizePercent(Vec2(0.5f, 0.25f));
    EXPECT_FLOAT_EQ(widget->getSizePercent().x, 0.5f);
    EXPECT_EQ(widget->getComponent("__ui_layout"), nullptr);
}

} // namespace
