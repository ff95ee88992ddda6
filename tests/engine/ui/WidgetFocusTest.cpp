/*
 * Checks where the focus goes when a step in a direction is requested: along a layout, past its
 * end, up into a parent layout, down into a child layout, and through a widget's own callback. A
 * test builds a small tree under the running scene, gives one widget the focus with focus(), asks
 * for steps with move(), and compares the returned widget and the recorded changes. The recorder
 * writes through a pointer into the fixture's log, which focus() clears and taken() empties, so a
 * comparison covers only the changes since then. focus() has to come before move(), which starts
 * from the widget that holds the focus.
 */
#include "engine/ui/Layout.h"
#include "engine/ui/Widget.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "tests/engine/ui/FocusRecorder.h"
#include "tests/support/Frames.h"
#include "tests/support/GLTest.h"
#include "tests/support/TouchScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace ui {

namespace {

using Log = std::vector<std::string>;
using Dir = Widget::FocusDirection;

class WidgetFocusTest : public bqtest::GLTest, protected bqtest::TouchScene {
protected:
    void SetUp() override
    {
        bqtest::GLTest::SetUp();
        startScene();
        // The recorder keeps the address of log and adds one "from->to" entry per focus change,
        // built from the widgets' names; tests that compare entries therefore need distinct names.
        director->getEventDispatcher()->addEventListenerWithFixedPriority(bqtest::FocusRecorder::make(&log), 1);
    }

    static Widget* widget(const std::string& name, Node* parent, const Vec2& position)
    {
        Widget* w = Widget::create();
        w->setName(name);
        w->setContentSize(Size(40, 20));
        w->setPosition(position);
        parent->addChild(w);
        return w;
    }

    // A layout of the type at the origin holding three widgets "<prefix>0".."<prefix>2" spaced along its axis.
    Layout* row(Layout::Type type, const std::string& prefix, Node* parent, const Vec2& origin)
    {
        Layout* l = Layout::create();
        l->setName(prefix);
        l->setLayoutType(type);
        l->setPosition(origin);
        parent->addChild(l);
        for (int i = 0; i < 3; ++i) {
            // With 40 x 20 widgets both spacings leave a gap of 20: x offsets 0, 60, 120 or y
            // offsets 0, -40, -80. A higher index lies further right or further down, so RIGHT and
            // DOWN mean the next index.
            const Vec2 step = type == Layout::Type::HORIZONTAL ? Vec2(60.0f * i, 0) : Vec2(0, -40.0f * i);
            widget(prefix + std::to_string(i), l, step);
        }
        return l;
    }

    // The cast is unchecked, so this suits only layouts whose children are all widgets, such as
    // those from row().
    static Widget* child(Layout* l, int i) { return static_cast<Widget*>(l->getChildren().at(i)); }

    void focus(Widget* w)
    {
        w->dispatchFocusEvent(Widget::getCurrentFocusedWidget(), w);
        // Cleared after the dispatch, so that the set-up's own focus change does not appear in the
        // expected entries.
        log.clear();
    }

    Log taken()
    {
        Log result;
        result.swap(log);
        return result;
    }

    // Moves the focus from the focused widget, as a key handler would.
    Widget* move(Dir direction)
    {
        // The result is dereferenced without a check: a widget must already hold the focus.
        Widget* focused = Widget::getCurrentFocusedWidget();
        return focused->findNextFocusedWidget(direction, focused);
    }

    Log log;
};

TEST_F(WidgetFocusTest, RightAndLeftMoveAlongAHorizontalLayout)
{
    Layout* h = row(Layout::Type::HORIZONTAL, "h", scene, Vec2(100, 400));
    focus(child(h, 0));

    EXPECT_EQ(move(Dir::RIGHT), child(h, 1));
    EXPECT_EQ(move(Dir::RIGHT), child(h, 2));
    EXPECT_EQ(taken(), (Log{"h0->h1", "h1->h2"}));
    EXPECT_TRUE(child(h, 2)->isFocused());
    EXPECT_FALSE(child(h, 1)->isFocused());
    EXPECT_EQ(move(Dir::LEFT), child(h, 1));
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), child(h, 1));
    EXPECT_EQ(taken(), (Log{"h2->h1"}));
}

TEST_F(WidgetFocusTest, CrossDirectionsKeepTheFocusInALoneLayout)
{
    // The layout's parent is the scene, not another layout, so a step across its axis has nowhere
    // to go: the focused widget comes back and no event is sent.
    Layout* h = row(Layout::Type::HORIZONTAL, "h", scene, Vec2(100, 400));
    focus(child(h, 1));
    EXPECT_EQ(move(Dir::UP), child(h, 1));
    EXPECT_EQ(move(Dir::DOWN), child(h, 1));
    EXPECT_TRUE(taken().empty());
}

TEST_F(WidgetFocusTest, DownMovesToTheLastThenStopsAtTheEdgeWithoutLoop)
{
    Layout* v = row(Layout::Type::VERTICAL, "v", scene, Vec2(100, 400));
    focus(child(v, 1));

    EXPECT_EQ(move(Dir::DOWN), child(v, 2));
    EXPECT_EQ(move(Dir::DOWN), child(v, 2));
    EXPECT_EQ(move(Dir::UP), child(v, 1));
    EXPECT_EQ(move(Dir::UP), child(v, 0));
    EXPECT_EQ(move(Dir::UP), child(v, 0));
    // Five steps but three entries: the second DOWN at v2 and the third UP at v0 return the
    // focused widget without a focus change.
    EXPECT_EQ(taken(), (Log{"v1->v2", "v2->v1", "v1->v0"}));
}

TEST_F(WidgetFocusTest, LoopFocusWrapsAroundBothEnds)
{
    Layout* v = row(Layout::Type::VERTICAL, "v", scene, Vec2(100, 400));
    v->setLoopFocus(true);
    focus(child(v, 2));

    EXPECT_EQ(move(Dir::DOWN), child(v, 0));
    EXPECT_EQ(move(Dir::UP), child(v, 2));
    EXPECT_EQ(taken(), (Log{"v2->v0", "v0->v2"}));
}

TEST_F(WidgetFocusTest, FocusDisabledWidgetsAreSkipped)
{
    Layout* h = row(Layout::Type::HORIZONTAL, "h", scene, Vec2(100, 400));
    // The widget stays in the layout at index 1; only the search passes over it, in both
    // directions.
    child(h, 1)->setFocusEnabled(false);
    focus(child(h, 0));

    EXPECT_EQ(move(Dir::RIGHT), child(h, 2));
    EXPECT_EQ(move(Dir::LEFT), child(h, 0));
    EXPECT_EQ(taken(), (Log{"h0->h2", "h2->h0"}));
}

TEST_F(WidgetFocusTest, PlainNodesBetweenWidgetsAreSteppedOver)
{
    Layout* h = Layout::create();
    h->setLayoutType(Layout::Type::HORIZONTAL);
    scene->addChild(h);
    Widget* a = widget("a", h, Vec2(0, 0));
    // This child is no Widget, so child(h, 1) would be a wrong cast here; the widgets are held in
    // a and b instead.
    h->addChild(Node::create());
    Widget* b = widget("b", h, Vec2(60, 0));
    b->setFocusEnabled(false);
    focus(a);
    // Left of the disabled widget lies only the plain node and then the focused widget: no endless search.
    EXPECT_EQ(move(Dir::RIGHT), a);
    EXPECT_EQ(move(Dir::LEFT), a);
    EXPECT_TRUE(taken().empty());
}

TEST_F(WidgetFocusTest, EdgeHandsTheSearchToTheParentLayout)
{
    Layout* outer = Layout::create();
    outer->setName("outer");
    outer->setLayoutType(Layout::Type::VERTICAL);
    scene->addChild(outer);
    Layout* top = row(Layout::Type::HORIZONTAL, "t", outer, Vec2(100, 400));
    Layout* bottom = row(Layout::Type::HORIZONTAL, "b", outer, Vec2(100, 200));
    // t2 is at x 100 + 2 * 60 = 220, straight above b2; b1 and b0 lie 60 and 120 further left.
    focus(child(top, 2));

    // Down leaves the top row through the vertical parent and enters the bottom row at its nearest child.
    EXPECT_EQ(move(Dir::DOWN), child(bottom, 2));
    // One entry for the whole step: the layouts the search passes through do not show up as focus
    // changes.
    EXPECT_EQ(taken(), (Log{"t2->b2"}));
    // Right at the end of the bottom row: no parent loops, so the focus stays.
    EXPECT_EQ(move(Dir::RIGHT), child(bottom, 2));
    // Down from the bottom row: the outer layout has nothing below.
    EXPECT_EQ(move(Dir::DOWN), child(bottom, 2));
    EXPECT_EQ(move(Dir::UP), child(top, 2));
    // The two steps that stayed on b2 left no entry.
    EXPECT_EQ(taken(), (Log{"b2->t2"}));
}

TEST_F(WidgetFocusTest, PassingFocusIntoAChildLayoutPicksItsNearestChild)
{
    Layout* outer = Layout::create();
    outer->setLayoutType(Layout::Type::HORIZONTAL);
    scene->addChild(outer);
    Widget* left = widget("left", outer, Vec2(0, 300));
    Layout* column = row(Layout::Type::VERTICAL, "c", outer, Vec2(200, 400));
    // The column's children at y 400, 360 and 320: "left" (centre y 310) is nearest to c2.
    focus(left);
    EXPECT_EQ(move(Dir::RIGHT), child(column, 2));
    EXPECT_EQ(taken(), (Log{"left->c2"}));
    // LEFT runs across the column's vertical axis, so the search goes up to the horizontal outer
    // layout, where "left" is the previous child.
    EXPECT_EQ(move(Dir::LEFT), left);
}

TEST_F(WidgetFocusTest, WithoutPassFocusToChildAChildLayoutGivesTheSearchBack)
{
    Layout* outer = Layout::create();
    outer->setLayoutType(Layout::Type::HORIZONTAL);
    scene->addChild(outer);
    Widget* left = widget("left", outer, Vec2(0, 300));
    Layout* column = row(Layout::Type::VERTICAL, "c", outer, Vec2(200, 400));
    // Apart from this flag the tree is the one from the test above, where the same step reaches
    // c2.
    column->setPassFocusToChild(false);
    focus(left);
    // The column hands the search to its parent, which cannot go further right: the focus stays.
    Widget* next = move(Dir::RIGHT);
    EXPECT_NE(next, child(column, 0));
    EXPECT_NE(next, child(column, 2));
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), left);
}

TEST_F(WidgetFocusTest, NextFocusedWidgetCallbackIsAskedOnce)
{
    Layout* h = row(Layout::Type::HORIZONTAL, "h", scene, Vec2(100, 400));
    Widget* target = widget("target", scene, Vec2(500, 500));
    int calls = 0;
    // Set before focus() is called, so the count of one also shows that receiving the focus does
    // not ask the callback. Its target lies outside the layout and wins over h1, the ordinary next
    // widget to the right.
    child(h, 0)->onNextFocusedWidget = [&](Dir) {
        ++calls;
        return target;
    };
    focus(child(h, 0));
    EXPECT_EQ(move(Dir::RIGHT), target);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(taken(), (Log{"h0->target"}));
}

TEST_F(WidgetFocusTest, AWidgetThatIsNotFocusedReturnsCurrent)
{
    Layout* h = row(Layout::Type::HORIZONTAL, "h", scene, Vec2(100, 400));
    focus(child(h, 0));
    // Called directly because move() starts from the focused widget, here h0. h1 gets itself back
    // although h2 lies to its right, and the focus does not change.
    EXPECT_EQ(child(h, 1)->findNextFocusedWidget(Dir::RIGHT, child(h, 1)), child(h, 1));
    EXPECT_TRUE(taken().empty());
}

} // namespace
} // namespace ui
} // namespace engine
