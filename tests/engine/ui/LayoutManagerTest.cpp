// Layout parameters (creation, cloning, storage on widgets) and the vertical, horizontal and relative managers
// as a layout drives them.
#include "engine/ui/LayoutManager.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutParameter.h"
#include "tests/support/GLTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using engine::Node;
using engine::Size;
using engine::Vec2;
using engine::ui::Layout;
using engine::ui::LayoutParameter;
using engine::ui::LinearLayoutParameter;
using engine::ui::Margin;
using engine::ui::RelativeLayoutParameter;
using engine::ui::Widget;
using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

::testing::AssertionResult at(const Node* node, float x, float y)
{
    // Compares each coordinate within 1e-3, because the managers' float sums need not land exactly
    // on the expected number. A NaN coordinate fails both comparisons and so counts as a mismatch.
    // The failure text carries the node's name, which is why the helpers below give the children
    // names.
    const Vec2 p = node->getPosition();
    if (std::abs(p.x - x) < 1e-3f && std::abs(p.y - y) < 1e-3f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << node->getName() << " at (" << p.x << ", " << p.y << ")";
}

// Builds a layout with children that already carry the parameter kind its type needs, then lets
// each test adjust those parameters, run forceDoLayout and compare positions. The boxes are never
// put in a scene, so layout runs only when a test asks for it.
class LayoutManagerTest : public bqtest::GLTest {
protected:
    void TearDown() override
    {
        // Objects made by create() are held by the current pool, so clearing it here destroys the
        // test's widgets before the base fixture takes down what it set up. With the two calls
        // swapped, widgets would outlive that environment.
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        bqtest::GLTest::TearDown();
    }

    // The type is set before a test adds children, so each widget receives a matching parameter as
    // it is added. That lets tests call linear() or relative() straight after child().
    static Layout* layout(Layout::Type type, float w, float h)
    {
        Layout* result = Layout::create();
        result->setContentSize(Size(w, h));
        result->setLayoutType(type);
        return result;
    }

    // A widget of the given size and anchor, added to parent, at a position no manager would choose.
    static Widget* child(Layout* parent, const std::string& name, float w, float h, Vec2 anchor = Vec2(0.5f, 0.5f))
    {
        // The position of -999 on both axes is a sentinel: a test that expects a manager to leave
        // a widget alone checks that it is still there. The default anchor of (0.5, 0.5) makes
        // expected positions widget centres, while tests passing (0, 0) read lower-left corners.
        Widget* widget = Widget::create();
        widget->setName(name);
        widget->setContentSize(Size(w, h));
        widget->setAnchorPoint(anchor);
        widget->setPosition(Vec2(-999, -999));
        parent->addChild(widget);
        return widget;
    }

    // Gives null when the widget's current parameter is of another kind. Most callers use the
    // result unchecked, so call it on children of a vertical or horizontal layout whose parameter
    // has not been replaced.
    static LinearLayoutParameter* linear(Widget* widget)
    {
        return dynamic_cast<LinearLayoutParameter*>(widget->getLayoutParameter());
    }

    // The child's relative parameter, given a rule, its own name and the name it is placed against.
    static RelativeLayoutParameter* relative(Widget* widget, Align align, const std::string& ownName = "",
                                             const std::string& toName = "")
    {
        // The cast fails when the current parameter is not relative, and then nothing is set and
        // null is returned. Callers chain setMargin onto the result, so the widget must already be
        // in a RELATIVE layout. Both names are overwritten on each call, with empty strings when
        // left out.
        auto* parameter = dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
        if (parameter != nullptr) {
            parameter->setAlign(align);
            parameter->setRelativeName(ownName);
            parameter->setRelativeToWidgetName(toName);
        }
        return parameter;
    }
};

// ---- parameters ----

TEST_F(LayoutManagerTest, NewParametersHaveTheirKindAndZeroDefaults)
{
    LinearLayoutParameter* l = LinearLayoutParameter::create();
    RelativeLayoutParameter* r = RelativeLayoutParameter::create();
    ASSERT_NE(l, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(l->getLayoutType(), LayoutParameter::Type::LINEAR);
    EXPECT_EQ(r->getLayoutType(), LayoutParameter::Type::RELATIVE);
    EXPECT_EQ(l->getGravity(), Gravity::NONE);
    EXPECT_EQ(r->getAlign(), Align::NONE);
    EXPECT_TRUE(r->getRelativeName().empty());
    EXPECT_TRUE(r->getRelativeToWidgetName().empty());
    const Margin m = l->getMargin();
    EXPECT_EQ(m.left + m.top + m.right + m.bottom, 0.0f);
    // Pins two enumerator values as numbers, so inserting or reordering entries ahead of them in
    // either enum fails here even though code using the names would still compile.
    EXPECT_EQ(static_cast<int>(Gravity::CENTER_HORIZONTAL), 6);
    EXPECT_EQ(static_cast<int>(Align::LOCATION_BELOW_RIGHTALIGN), 21);
}

// Gives each field a distinct value, so a clone that swaps two margins or loses a field is
// noticed. The order of Margin's arguments is left, top, right, bottom, which the position sums in
// the later tests depend on.
TEST_F(LayoutManagerTest, CloneCopiesMarginGravityAlignAndNames)
{
    LinearLayoutParameter* l = LinearLayoutParameter::create();
    l->setMargin(Margin(1, 2, 3, 4));
    l->setGravity(Gravity::RIGHT);
    // The cast checks that clone() keeps the concrete kind, and the pointer comparison below
    // checks that a new object came back instead of the model itself.
    auto* lc = dynamic_cast<LinearLayoutParameter*>(l->clone());
    ASSERT_NE(lc, nullptr);
    EXPECT_NE(lc, l);
    EXPECT_EQ(lc->getGravity(), Gravity::RIGHT);
    EXPECT_EQ(lc->getMargin().left, 1.0f);
    EXPECT_EQ(lc->getMargin().top, 2.0f);
    EXPECT_EQ(lc->getMargin().right, 3.0f);
    EXPECT_EQ(lc->getMargin().bottom, 4.0f);

    RelativeLayoutParameter* r = RelativeLayoutParameter::create();
    r->setMargin(Margin(5, 6, 7, 8));
    r->setAlign(Align::LOCATION_RIGHT_OF_CENTER);
    r->setRelativeName("b");
    r->setRelativeToWidgetName("a");
    auto* rc = dynamic_cast<RelativeLayoutParameter*>(r->clone());
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->getAlign(), Align::LOCATION_RIGHT_OF_CENTER);
    EXPECT_EQ(rc->getRelativeName(), "b");
    EXPECT_EQ(rc->getRelativeToWidgetName(), "a");
    EXPECT_EQ(rc->getMargin().bottom, 8.0f);

    // A model of the other kind gives only its margin.
    LinearLayoutParameter* target = LinearLayoutParameter::create();
    // The source r is relative with margin (5, 6, 7, 8) and the target is linear. The left margin
    // becomes 5, while gravity stays NONE because a relative parameter has none to give.
    target->copyProperties(r);
    EXPECT_EQ(target->getGravity(), Gravity::NONE);
    EXPECT_EQ(target->getMargin().left, 5.0f);
}

// A widget answers with the parameter set most recently, whatever its kind. Passing null neither
// removes the stored parameter nor changes which kind is current, so r must still be returned
// after that call.
TEST_F(LayoutManagerTest, WidgetAnswersTheKindLastSetAndIgnoresNull)
{
    Widget* w = Widget::create();
    EXPECT_EQ(w->getLayoutParameter(), nullptr);
    LinearLayoutParameter* l = LinearLayoutParameter::create();
    RelativeLayoutParameter* r = RelativeLayoutParameter::create();
    w->setLayoutParameter(l);
    w->setLayoutParameter(r);
    EXPECT_EQ(w->getLayoutParameter(), r);
    w->setLayoutParameter(nullptr);
    EXPECT_EQ(w->getLayoutParameter(), r);
    LinearLayoutParameter* l2 = LinearLayoutParameter::create();
    // The extra reference makes the count predictable: one from the pool, one from this retain and
    // one that the widget takes. A widget that kept the pointer without retaining it would give 2.
    // The release at the end balances this call.
    l2->retain();
    w->setLayoutParameter(l2);
    EXPECT_EQ(w->getLayoutParameter(), l2);
    EXPECT_EQ(l2->getReferenceCount(), 3u);  // the pool, this test and the widget
    l2->release();
}

// The model holds two parameters at once, one per kind, and the copy must answer with the same
// kind as the model. Checking with linear current and then with relative current rules out a clone
// that picks by a fixed kind or by storage order.
TEST_F(LayoutManagerTest, WidgetCloneClonesEveryParameterAndKeepsTheCurrentKind)
{
    Widget* w = Widget::create();
    RelativeLayoutParameter* r = RelativeLayoutParameter::create();
    r->setAlign(Align::CENTER_IN_PARENT);
    w->setLayoutParameter(r);
    LinearLayoutParameter* l = LinearLayoutParameter::create();
    l->setGravity(Gravity::CENTER_HORIZONTAL);
    l->setMargin(Margin(3, 0, 0, 0));
    w->setLayoutParameter(l);  // linear is current, relative (the higher kind) stored too

    Widget* copy = w->clone();
    ASSERT_NE(copy, nullptr);
    auto* cl = dynamic_cast<LinearLayoutParameter*>(copy->getLayoutParameter());
    ASSERT_NE(cl, nullptr) << "the copy's current kind must be the model's";
    EXPECT_NE(cl, l);
    EXPECT_EQ(cl->getGravity(), Gravity::CENTER_HORIZONTAL);
    EXPECT_EQ(cl->getMargin().left, 3.0f);
    // Clones, not shared: the model's parameters are held by the pool and the model only.
    EXPECT_EQ(r->getReferenceCount(), 2u);
    // A count of 2 is the pool plus the model. Had the copy taken the model's own object, there
    // would be a third reference.
    EXPECT_EQ(l->getReferenceCount(), 2u);

    // Setting r again only switches the current kind back to relative, as r is already stored. The
    // second clone must follow that switch.
    w->setLayoutParameter(r);
    Widget* copy2 = w->clone();
    ASSERT_NE(copy2, nullptr);
    auto* cr = dynamic_cast<RelativeLayoutParameter*>(copy2->getLayoutParameter());
    ASSERT_NE(cr, nullptr);
    EXPECT_NE(cr, r);
    EXPECT_EQ(cr->getAlign(), Align::CENTER_IN_PARENT);
}

// An absolute layout gives its children no parameter. Changing the type later also supplies one to
// children already present, and it replaces the current parameter only when its kind does not fit
// the new type.
TEST_F(LayoutManagerTest, LayoutSuppliesTheParameterKindItsTypeNeeds)
{
    Layout* box = layout(Layout::Type::ABSOLUTE, 100, 100);
    Widget* a = child(box, "a", 10, 10);
    EXPECT_EQ(a->getLayoutParameter(), nullptr);
    box->setLayoutType(Layout::Type::VERTICAL);
    ASSERT_NE(linear(a), nullptr);
    // Vertical and horizontal share the linear kind, so the switch between them must keep this
    // very object, along with any margin or gravity a caller has set on it.
    LinearLayoutParameter* kept = linear(a);
    box->setLayoutType(Layout::Type::HORIZONTAL);
    EXPECT_EQ(linear(a), kept);
    box->setLayoutType(Layout::Type::RELATIVE);
    EXPECT_NE(dynamic_cast<RelativeLayoutParameter*>(a->getLayoutParameter()), nullptr);
    // A plain Node is not a Widget and has no layout parameter. The relative layout must accept it
    // as a child and pass over it, leaving it at (7, 8).
    Node* plain = Node::create();
    box->addChild(plain);
    plain->setPosition(Vec2(7, 8));
    box->forceDoLayout();
    EXPECT_TRUE(at(plain, 7, 8));
}

// ---- vertical line ----

TEST_F(LayoutManagerTest, VerticalStacksFromTheTop)
{
    Layout* box = layout(Layout::Type::VERTICAL, 200, 300);
    Widget* a = child(box, "a", 40, 100);
    Widget* b = child(box, "b", 40, 100);
    box->forceDoLayout();
    EXPECT_TRUE(at(a, 20, 250));
    EXPECT_TRUE(at(b, 20, 150));
}

// With top margin 10, a spans y 190-290 and its centre is 240, so b starts at 190 and is centred
// at 140. The left margin 5 moves a alone, from x 20 to 25.
TEST_F(LayoutManagerTest, VerticalTopAndBottomMarginsPushLaterChildrenDown)
{
    Layout* box = layout(Layout::Type::VERTICAL, 200, 300);
    Widget* a = child(box, "a", 40, 100);
    Widget* b = child(box, "b", 40, 100);
    linear(a)->setMargin(Margin(5, 10, 0, 0));
    box->forceDoLayout();
    EXPECT_TRUE(at(a, 25, 240));
    EXPECT_TRUE(at(b, 20, 140));
    // The new margin replaces the old one whole, so a returns to (20, 250). Its bottom edge at 200
    // less the bottom margin 20 puts b's top at 180 and its centre at 130.
    linear(a)->setMargin(Margin(0, 0, 0, 20));
    box->forceDoLayout();
    EXPECT_TRUE(at(a, 20, 250));
    EXPECT_TRUE(at(b, 20, 130));
}

// With anchor (0, 0) the positions are lower-left corners. Right gives 200 - 40 = 160 and centre
// gives (200 - 40) / 2 = 80. Gravity changes x alone: the three heights of 100 still fill the box
// from 300 down to 0.
TEST_F(LayoutManagerTest, VerticalGravityPlacesRightAndCentre)
{
    Layout* box = layout(Layout::Type::VERTICAL, 200, 300);
    Widget* left = child(box, "left", 40, 100, Vec2(0, 0));
    Widget* right = child(box, "right", 40, 100, Vec2(0, 0));
    Widget* centre = child(box, "centre", 40, 100, Vec2(0, 0));
    linear(left)->setGravity(Gravity::BOTTOM);  // not a vertical-line gravity: acts as none
    linear(right)->setGravity(Gravity::RIGHT);
    linear(centre)->setGravity(Gravity::CENTER_HORIZONTAL);
    box->forceDoLayout();
    EXPECT_TRUE(at(left, 0, 200));
    EXPECT_TRUE(at(right, 160, 100));
    EXPECT_TRUE(at(centre, 80, 0));
}

TEST_F(LayoutManagerTest, VerticalSkipsChildrenWithoutALinearParameter)
{
    Layout* box = layout(Layout::Type::VERTICAL, 200, 300);
    Widget* a = child(box, "a", 40, 100);
    Widget* odd = child(box, "odd", 40, 100);
    Widget* b = child(box, "b", 40, 100);
    // Replaces the linear parameter that the vertical layout supplied, so the cast to the linear
    // kind fails for this child. It is neither moved nor given room: b lands at 150, directly
    // under a, where counting the skipped child would have put it at 50.
    odd->setLayoutParameter(RelativeLayoutParameter::create());
    box->forceDoLayout();
    EXPECT_TRUE(at(a, 20, 250));
    EXPECT_TRUE(at(odd, -999, -999));
    EXPECT_TRUE(at(b, 20, 150));
}

// At scale 2 the 40 x 50 widget occupies 80 x 100, so its centre is (40, 250) and the next child
// starts at y 200. Using the unscaled content size would put b at 200 instead of 150.
TEST_F(LayoutManagerTest, VerticalUsesTheScaledBoundingBox)
{
    Layout* box = layout(Layout::Type::VERTICAL, 200, 300);
    Widget* a = child(box, "a", 40, 50);
    Widget* b = child(box, "b", 40, 100);
    a->setScale(2.0f);
    box->forceDoLayout();
    EXPECT_TRUE(at(a, 40, 250));
    EXPECT_TRUE(at(b, 20, 150));
}

// ---- horizontal line ----

TEST_F(LayoutManagerTest, HorizontalPutsLeftEdgesSideBySide)
{
    Layout* box = layout(Layout::Type::HORIZONTAL, 300, 100);
    Widget* a = child(box, "a", 50, 20);
    Widget* b = child(box, "b", 50, 20);
    Widget* c = child(box, "c", 50, 20);
    box->forceDoLayout();
    EXPECT_FLOAT_EQ(a->getLeftBoundary(), 0.0f);
    EXPECT_FLOAT_EQ(b->getLeftBoundary(), 50.0f);
    EXPECT_FLOAT_EQ(c->getLeftBoundary(), 100.0f);
    EXPECT_TRUE(at(a, 25, 90));
}

// Right margins push later children just as bottom margins do in a vertical line. Widget a starts
// at its left margin 10, and b starts at 10 + 50 + 15 = 75. Vertically, a has 100 - 5 - 20 = 75, b
// rests on 0 and c is centred at (100 - 20) / 2 = 40.
TEST_F(LayoutManagerTest, HorizontalMarginsAndGravity)
{
    Layout* box = layout(Layout::Type::HORIZONTAL, 300, 100);
    Widget* a = child(box, "a", 50, 20, Vec2(0, 0));
    Widget* b = child(box, "b", 50, 20, Vec2(0, 0));
    Widget* c = child(box, "c", 50, 20, Vec2(0, 0));
    linear(a)->setMargin(Margin(10, 5, 15, 0));
    linear(a)->setGravity(Gravity::TOP);
    linear(b)->setGravity(Gravity::BOTTOM);
    linear(c)->setGravity(Gravity::CENTER_VERTICAL);
    box->forceDoLayout();
    EXPECT_TRUE(at(a, 10, 75));
    EXPECT_TRUE(at(b, 75, 0));
    EXPECT_TRUE(at(c, 125, 40));
}

// ---- relative rules ----

TEST_F(LayoutManagerTest, RelativeParentRulesWithMargins)
{
    Layout* box = layout(Layout::Type::RELATIVE, 200, 100);
    struct Case {
        Align align;
        float x, y;
    };
    // 20 x 10 widgets, anchor (0.5, 0.5), margin (1, 2, 3, 4).
    const Case cases[] = {
        {Align::NONE, 11, 93},
        {Align::PARENT_TOP_LEFT, 11, 93},
        {Align::PARENT_TOP_CENTER_HORIZONTAL, 100, 93},
        {Align::PARENT_TOP_RIGHT, 187, 93},
        {Align::PARENT_LEFT_CENTER_VERTICAL, 11, 50},
        {Align::CENTER_IN_PARENT, 100, 50},
        {Align::PARENT_RIGHT_CENTER_VERTICAL, 187, 50},
        {Align::PARENT_LEFT_BOTTOM, 11, 9},
        {Align::PARENT_BOTTOM_CENTER_HORIZONTAL, 100, 9},
        {Align::PARENT_RIGHT_BOTTOM, 187, 9},
    };
    std::vector<Widget*> widgets;
    for (const Case& c : cases) {
        // The rule's number serves as the widget's name, so a failure message from at() tells
        // which case went wrong. The widgets vector keeps the order of the cases, which the index
        // loop below relies on.
        Widget* w = child(box, std::to_string(static_cast<int>(c.align)), 20, 10);
        relative(w, c.align)->setMargin(Margin(1, 2, 3, 4));
        widgets.push_back(w);
    }
    box->forceDoLayout();
    for (size_t i = 0; i < widgets.size(); ++i) EXPECT_TRUE(at(widgets[i], cases[i].x, cases[i].y));
}

// Margins apply on the side facing the reference and on the aligned side. Above and left aligned
// gives x 180 + 1 + 5 = 186 and y 210 + 4 + 5 = 219. Left of and top aligned gives x 180 - 3 - 5 =
// 172 and y 210 - 2 - 5 = 203. Centred axes take the reference's centre.
TEST_F(LayoutManagerTest, RelativeSiblingRulesWithMargins)
{
    Layout* box = layout(Layout::Type::RELATIVE, 400, 400);
    // The reference: 40 x 20 at the centre, its box spans x 180-220, y 190-210.
    Widget* ref = child(box, "ref", 40, 20);
    // The last argument is the relative name under which the other widgets look this one up, so it
    // must equal the "ref" they pass as their target.
    relative(ref, Align::CENTER_IN_PARENT, "ref");
    struct Case {
        Align align;
        float x, y;
    };
    // 10 x 10 widgets, anchor (0.5, 0.5), margin (1, 2, 3, 4).
    const Case cases[] = {
        {Align::LOCATION_ABOVE_LEFTALIGN, 186, 219},
        {Align::LOCATION_ABOVE_CENTER, 200, 219},
        {Align::LOCATION_ABOVE_RIGHTALIGN, 212, 219},
        {Align::LOCATION_LEFT_OF_TOPALIGN, 172, 203},
        {Align::LOCATION_LEFT_OF_CENTER, 172, 200},
        {Align::LOCATION_LEFT_OF_BOTTOMALIGN, 172, 199},
        {Align::LOCATION_RIGHT_OF_TOPALIGN, 226, 203},
        {Align::LOCATION_RIGHT_OF_CENTER, 226, 200},
        {Align::LOCATION_RIGHT_OF_BOTTOMALIGN, 226, 199},
        {Align::LOCATION_BELOW_LEFTALIGN, 186, 183},
        {Align::LOCATION_BELOW_CENTER, 200, 183},
        {Align::LOCATION_BELOW_RIGHTALIGN, 212, 183},
    };
    std::vector<Widget*> widgets;
    for (const Case& c : cases) {
        Widget* w = child(box, std::to_string(static_cast<int>(c.align)), 10, 10);
        relative(w, c.align, "", "ref")->setMargin(Margin(1, 2, 3, 4));
        widgets.push_back(w);
    }
    box->forceDoLayout();
    EXPECT_TRUE(at(ref, 200, 200));
    for (size_t i = 0; i < widgets.size(); ++i) EXPECT_TRUE(at(widgets[i], cases[i].x, cases[i].y));
}

// Child b comes first but depends on a, so one pass in child order is not enough: b has to be
// tried again once a is placed. The 40 x 40 widget a sits at (20, 20) with its right edge at 40,
// which puts b's centre at 40 + 10 = 50.
TEST_F(LayoutManagerTest, RelativeWidgetWaitsForItsSiblingPlacedLater)
{
    Layout* box = layout(Layout::Type::RELATIVE, 200, 100);
    Widget* b = child(box, "b", 20, 20);
    Widget* a = child(box, "a", 40, 40);
    relative(b, Align::LOCATION_RIGHT_OF_CENTER, "b", "a");
    relative(a, Align::PARENT_LEFT_BOTTOM, "a");
    box->forceDoLayout();
    EXPECT_TRUE(at(a, 20, 20));
    EXPECT_TRUE(at(b, 50, 20));
    // Placing again starts afresh: the placed flags are cleared.
    b->setPosition(Vec2(-5, -5));
    box->forceDoLayout();
    EXPECT_TRUE(at(b, 50, 20));
}

// When no sibling has the name, the widget is still placed, at its left and bottom margins (3, 4).
// Size and anchor do not enter the result, for otherwise half of 20 would make it (13, 14).
TEST_F(LayoutManagerTest, RelativeUnknownSiblingNameGivesTheOriginPlusMargin)
{
    Layout* box = layout(Layout::Type::RELATIVE, 200, 100);
    Widget* w = child(box, "w", 20, 20);
    relative(w, Align::LOCATION_RIGHT_OF_BOTTOMALIGN, "w", "nobody")->setMargin(Margin(3, 0, 0, 4));
    box->forceDoLayout();
    EXPECT_TRUE(at(w, 3, 4));
}

// Since a waits for b and b for a, neither can ever be placed, and the manager has to stop
// retrying once no progress is possible. Widget c, added last and independent of both, must still
// reach 200 - 10 = 190 and 10.
TEST_F(LayoutManagerTest, RelativeCircularReferencesEndAndLeaveTheWidgetsInPlace)
{
    Layout* box = layout(Layout::Type::RELATIVE, 200, 100);
    Widget* a = child(box, "a", 20, 20);
    Widget* b = child(box, "b", 20, 20);
    Widget* c = child(box, "c", 20, 20);
    relative(a, Align::LOCATION_ABOVE_CENTER, "a", "b");
    relative(b, Align::LOCATION_BELOW_CENTER, "b", "a");
    relative(c, Align::PARENT_RIGHT_BOTTOM, "c");
    box->forceDoLayout();
    EXPECT_TRUE(at(a, -999, -999));
    EXPECT_TRUE(at(b, -999, -999));
    EXPECT_TRUE(at(c, 190, 10));
}

TEST_F(LayoutManagerTest, RelativeWidgetWithALinearParameterIsLeftInPlace)
{
    Layout* box = layout(Layout::Type::RELATIVE, 200, 100);
    Widget* w = child(box, "w", 20, 20);
    // Makes the linear kind current in place of the relative one the layout supplied. The manager
    // then finds no relative rule and does not fall back to a default placement.
    w->setLayoutParameter(LinearLayoutParameter::create());
    box->forceDoLayout();
    EXPECT_TRUE(at(w, -999, -999));
}

// Each call to createLayoutManager follows the type set at that moment. An absolute layout has no
// manager, so code using the result must allow for null.
TEST_F(LayoutManagerTest, ManagersOfEachTypeAndNoneForAbsolute)
{
    Layout* box = layout(Layout::Type::ABSOLUTE, 10, 10);
    EXPECT_EQ(box->createLayoutManager(), nullptr);
    box->setLayoutType(Layout::Type::VERTICAL);
    EXPECT_NE(dynamic_cast<engine::ui::LinearVerticalLayoutManager*>(box->createLayoutManager()), nullptr);
    box->setLayoutType(Layout::Type::HORIZONTAL);
    EXPECT_NE(dynamic_cast<engine::ui::LinearHorizontalLayoutManager*>(box->createLayoutManager()), nullptr);
    box->setLayoutType(Layout::Type::RELATIVE);
    EXPECT_NE(dynamic_cast<engine::ui::RelativeLayoutManager*>(box->createLayoutManager()), nullptr);
}

} // namespace
