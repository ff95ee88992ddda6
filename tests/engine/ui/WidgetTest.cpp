/*
 * Drives widgets in a running scene with simulated touches and compares one ordered log of strings
 * with the expected sequence. TestWidget writes looks, touch events, clicks and interceptions into
 * the fixture's log, and a focus recorder on the event dispatcher writes into the same log, so the
 * order between these sources is checked as well as their content. A test builds its widgets with
 * button or TestWidget::make, sends down, move, up or tap, then reads the log through taken, which
 * also empties it. The layout, mirroring, hit test and boundary tests compare getter results
 * instead.
 */
#include "engine/ui/Widget.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "tests/engine/ui/FocusRecorder.h"
#include "tests/support/Frames.h"
#include "tests/support/GLTest.h"
#include "tests/support/TouchScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace engine {
namespace ui {

namespace {

using Log = std::vector<std::string>;
using Type = Widget::TouchEventType;

// Indexed by the integer value of Widget::TouchEventType, so the entries must stay in the order of
// that enum and cover each of its values.
const char* const kEventNames[] = {"began", "moved", "ended", "canceled"};

::testing::AssertionResult sizeIs(const Size& actual, float width, float height)
{
    if (actual.equals(Size(width, height))) return ::testing::AssertionSuccess();
    // The failure text carries the actual values, because EXPECT_TRUE sees only a pass or a fail.
    return ::testing::AssertionFailure() << "size (" << actual.width << ", " << actual.height << ")";
}

::testing::AssertionResult pointIs(const Vec2& actual, float x, float y)
{
    // Touch locations pass through the view's and the camera's matrices: allow for rounding.
    if (std::abs(actual.x - x) < 0.01f && std::abs(actual.y - y) < 0.01f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "point (" << actual.x << ", " << actual.y << ")";
}

// A widget that logs its looks, touch events, clicks and intercepted events as "<name>.<what>", and lets
// the tests set the fields that only subclasses and cloning set.
class TestWidget : public Widget {
public:
    // Returns an autoreleased widget, or null if init fails. The caller must add it to a parent
    // before the next frame drains the pool, or it is destroyed. The log is only borrowed and must
    // outlive the widget.
    static TestWidget* make(Log* log, const std::string& name)
    {
        auto* widget = new TestWidget();
        widget->_log = log;
        widget->setName(name);
        if (!widget->init()) {
            delete widget;
            return nullptr;
        }
        widget->autorelease();
        // The lambda holds a bare pointer, since a retained one would keep the widget alive
        // through its own callback. The sender check matters after cloning: a copy carries this
        // same lambda but sends itself, so it writes nothing.
        widget->addTouchEventListener([widget](Ref* sender, Type type) {
            if (sender == widget) widget->write(kEventNames[static_cast<int>(type)]);
        });
        // There is no sender check here, unlike in the touch listener, so a click on a clone is
        // logged under the model's name.
        widget->_clickEventListener = [widget](Ref*) { widget->write("click"); };
        return widget;
    }

    void setPercentLayout(const Vec2& sizePercent, const Vec2& positionPercent)
    {
        // The fields are written directly, so nothing is laid out at this point. The percentages
        // take effect when the widget is added to a parent or that parent is resized.
        _sizeType = SizeType::PERCENT;
        _sizePercent = sizePercent;
        _positionType = PositionType::PERCENT;
        _positionPercent = positionPercent;
    }

    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override
    {
        // Logged before the base call, so anything the base call causes to be logged comes after
        // this entry.
        write(std::string("intercept.") + kEventNames[static_cast<int>(event)] + "<" + sender->getName());
        Widget::interceptTouchEvent(event, sender, touch);
    }

    // Off by default, so that tests about events need not list the look changes in between.
    bool logLooks = false;
    bool clips = false;

protected:
    TestWidget() = default;

    bool clipsChildTouches() const override { return clips; }
    void onPressStateChangedToNormal() override { look("normal"); }
    void onPressStateChangedToPressed() override { look("pressed"); }
    void onPressStateChangedToDisabled() override { look("disabled"); }
    // The apostrophe marks the new instance only until clone copies the model's name over it: the
    // clone test expects "m", not "m'".
    Widget* createCloneInstance() override { return make(_log, getName() + "'"); }

private:
    void write(const std::string& what) { _log->push_back(getName() + "." + what); }
    void look(const std::string& what)
    {
        if (logLooks) write(what);
    }

    Log* _log = nullptr;
};

class WidgetTest : public bqtest::GLTest, protected bqtest::TouchScene {
protected:
    void SetUp() override
    {
        bqtest::GLTest::SetUp();
        startScene();
        // A fixed priority ties the recorder to no node, so it goes on hearing focus changes after
        // widgets leave the scene.
        director->getEventDispatcher()->addEventListenerWithFixedPriority(bqtest::FocusRecorder::make(&log, "focus:"), 1);
    }

    // A touch-enabled 100 x 40 widget centred at (200, 300): its box spans x 150-250, y 280-320.
    TestWidget* button(const std::string& name, Node* parent = nullptr)
    {
        TestWidget* widget = TestWidget::make(&log, name);
        widget->setTouchEnabled(true);
        widget->setContentSize(Size(100, 40));
        // The position is in the parent's space. Tests that pass a parent give it a zero anchor
        // point and leave it at the origin, so that the box also holds in touch coordinates.
        widget->setPosition(Vec2(200, 300));
        (parent != nullptr ? parent : scene)->addChild(widget);
        return widget;
    }

    // Swapping leaves the log empty, so the next check sees only later events. Calling this and
    // dropping the result discards what the preparation logged.
    Log taken()
    {
        Log result;
        result.swap(log);
        return result;
    }

    Log log;
};

TEST_F(WidgetTest, TapInsideGivesPressedBeganNormalFocusEndedAndClickInOrder)
{
    TestWidget* widget = button("w");
    widget->logLooks = true;

    down(200, 300);
    EXPECT_TRUE(widget->isHighlighted());
    EXPECT_TRUE(pointIs(widget->getTouchBeganPosition(), 200, 300));
    up(200, 300);

    // Each look change comes before its event, and the focus moves before "ended", so an ended
    // callback already finds the widget focused. Focus entries read loser, "->", gainer; a single
    // dash as the loser means that no widget had the focus.
    EXPECT_EQ(taken(), (Log{"w.pressed", "w.began", "w.normal", "focus:-->w", "w.ended", "w.click"}));
    EXPECT_FALSE(widget->isHighlighted());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), widget);
    EXPECT_TRUE(widget->isFocused());
}

struct HitCase {
    const char* name;
    // Total growth per axis, half of it on each side. With a width of 20 the left edge moves from
    // 150 to 140, so x 145 is a hit and x 139 is not; with a height of 20 the top moves from 320
    // to 330.
    Size extension;
    Vec2 point;
    bool claimed;
};

// GoogleTest finds this overload by argument type; without it a failing case would be shown as raw
// bytes.
void PrintTo(const HitCase& c, std::ostream* out)
{
    *out << c.name;
}

class WidgetHitTest : public WidgetTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(WidgetHitTest, TouchIsClaimedOnlyInsideTheExtendedBox)
{
    const HitCase& c = GetParam();
    TestWidget* widget = button("w");
    widget->setTouchAreaExtension(c.extension);

    tap(c.point.x, c.point.y);

    // An unclaimed touch must leave no trace at all, not even a cancel.
    const Log expected = c.claimed ? Log{"w.began", "focus:-->w", "w.ended", "w.click"} : Log{};
    EXPECT_EQ(taken(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WidgetHitTest,
    ::testing::Values(HitCase{"Centre", Size(), Vec2(200, 300), true},
                      HitCase{"LeftEdgeIncluded", Size(), Vec2(150, 300), true},
                      HitCase{"JustLeftOfTheBox", Size(), Vec2(149, 300), false},
                      HitCase{"FarOutside", Size(), Vec2(400, 300), false},
                      HitCase{"FiveLeftWithExtension", Size(20, 20), Vec2(145, 300), true},
                      HitCase{"ElevenLeftWithExtension", Size(20, 20), Vec2(139, 300), false},
                      HitCase{"TopGrowsByHalfTheExtension", Size(20, 20), Vec2(200, 329), true},
                      HitCase{"AboveTheExtension", Size(20, 20), Vec2(200, 331), false}),
    [](const ::testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

struct BlockCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // receives all three nodes and changes just one of them.
    void (*setUp)(TestWidget* widget, Node* parentWidget, Node* grandparent);
};

void PrintTo(const BlockCase& c, std::ostream* out)
{
    *out << c.name;
}

class WidgetBlockedTest : public WidgetTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(WidgetBlockedTest, TouchIsNotClaimed)
{
    // scene > plain grandparent > parent widget (not touch-enabled) > widget
    Node* grandparent = Node::create();
    scene->addChild(grandparent);
    TestWidget* parent = TestWidget::make(&log, "parent");
    parent->setContentSize(Size(1024, 768));
    // With a zero anchor point the parent covers x 0-1024 and y 0-768 from the scene's origin, so
    // the button inside keeps its usual box and the tap would hit it if the case did not block it.
    parent->setAnchorPoint(Vec2());
    grandparent->addChild(parent);
    TestWidget* widget = button("w", parent);
    GetParam().setUp(widget, parent, grandparent);

    tap(200, 300);

    // The parent would log an interception as soon as its child claimed a touch, so an empty log
    // covers both widgets. Looks are not logged here, which keeps the disabled look out of the
    // comparison.
    EXPECT_EQ(taken(), Log{});
    EXPECT_FALSE(widget->isHighlighted());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WidgetBlockedTest,
    ::testing::Values(BlockCase{"Disabled", [](TestWidget* w, Node*, Node*) { w->setEnabled(false); }},
                      BlockCase{"Invisible", [](TestWidget* w, Node*, Node*) { w->setVisible(false); }},
                      BlockCase{"DisabledParentWidget",
                                [](TestWidget*, Node* p, Node*) { static_cast<Widget*>(p)->setEnabled(false); }},
                      BlockCase{"InvisibleGrandparent", [](TestWidget*, Node*, Node* g) { g->setVisible(false); }},
                      BlockCase{"TouchTurnedOff", [](TestWidget* w, Node*, Node*) { w->setTouchEnabled(false); }}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST_F(WidgetTest, DragOutAndReleaseOutsideIsACancelWithoutClickOrFocus)
{
    TestWidget* widget = button("w");
    widget->logLooks = true;

    down(200, 300);
    // At x 240 the touch is still inside the box, which ends at 250, so the look stays pressed. At
    // x 400 it is outside, and "w.normal" is logged before the second "w.moved".
    move(240, 300);
    move(400, 300);
    up(400, 300);

    EXPECT_EQ(taken(), (Log{"w.pressed", "w.began", "w.moved", "w.normal", "w.moved", "w.canceled"}));
    EXPECT_TRUE(pointIs(widget->getTouchMovePosition(), 400, 300));
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
}

TEST_F(WidgetTest, DragOutAndBackInThenReleaseClicks)
{
    TestWidget* widget = button("w");
    widget->logLooks = true;

    down(200, 300);
    move(400, 300);
    // Coming back inside presses the widget again, and the release counts as a click because of
    // where it happens, whatever the path before it.
    move(210, 310);
    up(210, 310);

    EXPECT_EQ(taken(), (Log{"w.pressed", "w.began", "w.normal", "w.moved", "w.pressed", "w.moved", "w.normal",
                            "focus:-->w", "w.ended", "w.click"}));
}

struct SwallowCase {
    const char* name;
    bool childSwallows;
    Log expected;
};

void PrintTo(const SwallowCase& c, std::ostream* out)
{
    *out << c.name;
}

class WidgetSwallowTest : public WidgetTest, public ::testing::WithParamInterface<SwallowCase> {};

TEST_P(WidgetSwallowTest, ChildEventsClimbToTheParentWidgetAndSwallowingKeepsTheTouchFromIt)
{
    const SwallowCase& c = GetParam();
    TestWidget* parent = TestWidget::make(&log, "P");
    // The parent can now hear the touch in two ways: as interceptions climbing from the child, and
    // through its own listener. Swallowing by the child cuts off only the second.
    parent->setTouchEnabled(true);
    parent->setContentSize(Size(600, 400));
    parent->setAnchorPoint(Vec2());
    scene->addChild(parent);
    TestWidget* child = button("C", parent);
    child->setSwallowTouches(c.childSwallows);
    EXPECT_EQ(child->isSwallowTouches(), c.childSwallows);
    bqtest::runFrames(1, 1.0f / 60);

    down(200, 300);
    move(205, 305);
    up(205, 305);

    EXPECT_EQ(taken(), c.expected);
}

// When the child does not swallow, both widgets handle the release in turn, child first. The focus
// therefore goes to C and then from C to P, and both click.
INSTANTIATE_TEST_SUITE_P(
    Cases, WidgetSwallowTest,
    ::testing::Values(
        SwallowCase{"Swallowing", true,
                    {"P.intercept.began<C", "C.began", "P.intercept.moved<C", "C.moved", "P.intercept.ended<C",
                     "focus:-->C", "C.ended", "C.click"}},
        // The parent claims the same touch; its camera survives the child's propagation, so it still clicks.
        SwallowCase{"NotSwallowing", false,
                    {"P.intercept.began<C", "C.began", "P.began", "P.intercept.moved<C", "C.moved", "P.moved",
                     "P.intercept.ended<C", "focus:-->C", "C.ended", "C.click", "focus:C->P", "P.ended",
                     "P.click"}}),
    [](const ::testing::TestParamInfo<SwallowCase>& info) { return std::string(info.param.name); });

TEST_F(WidgetTest, ClippingParentCutsTheHitArea)
{
    TestWidget* clipper = TestWidget::make(&log, "clip");
    clipper->clips = true;
    clipper->setContentSize(Size(200, 400));
    clipper->setAnchorPoint(Vec2());
    scene->addChild(clipper);
    // The button spans x 150-250; the clipper ends at x 200.
    TestWidget* widget = button("w", clipper);

    // x 225 lies inside the button but beyond the clipper's edge at 200, so the touch is refused.
    // x 175 below lies inside both.
    tap(225, 300);
    EXPECT_EQ(taken(), Log{});
    EXPECT_TRUE(widget->isAffectByClipping());

    tap(175, 300);
    // The clipper is not touch-enabled and yet logs interceptions: a parent widget hears its
    // child's touches whatever its own touch setting.
    EXPECT_EQ(taken(), (Log{"clip.intercept.began<w", "w.began", "clip.intercept.ended<w", "focus:-->w", "w.ended",
                            "w.click"}));
}

TEST_F(WidgetTest, FocusMovesOnReleaseAndIsPostedOncePerChange)
{
    button("a");
    TestWidget* b = button("b");
    // Puts the box of b at x 450-550, clear of the box of a at 150-250, so each tap reaches one
    // widget.
    b->setPosition(Vec2(500, 300));

    tap(200, 300);
    tap(500, 300);
    // b already holds the focus, so this tap clicks again but posts no focus change.
    tap(500, 300);

    EXPECT_EQ(taken(), (Log{"a.began", "focus:-->a", "a.ended", "a.click", "b.began", "focus:a->b", "b.ended",
                            "b.click", "b.began", "b.ended", "b.click"}));
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), b);
}

TEST_F(WidgetTest, DestroyingTheFocusedWidgetClearsTheFocus)
{
    TestWidget* first = button("first");
    tap(200, 300);
    ASSERT_EQ(Widget::getCurrentFocusedWidget(), first);
    // This drops the parent's reference only. The pool still holds the one from make until the
    // frame below drains it, and from then on the pointer must not be used.
    first->removeFromParent();
    bqtest::runFrames(1, 1.0f / 60);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
    taken();

    button("second");
    tap(200, 300);

    // The losing side is "-" and not "first", so nothing of the destroyed widget is left in the
    // focus state.
    EXPECT_EQ(taken(), (Log{"second.began", "focus:-->second", "second.ended", "second.click"}));
}

TEST_F(WidgetTest, DispatchFocusEventTakesTheFocusedWidgetForAnUnfocusedLosingSide)
{
    TestWidget* a = button("a");
    TestWidget* b = button("b");
    TestWidget* c = button("c");
    a->dispatchFocusEvent(nullptr, a);
    taken();

    // b is named as the losing side but does not hold the focus; a does, so the event reads
    // "a->c". The next call has c on both sides and posts nothing.
    b->dispatchFocusEvent(b, c);
    a->dispatchFocusEvent(c, c);

    EXPECT_EQ(taken(), Log{"focus:a->c"});
    EXPECT_FALSE(a->isFocused());
    EXPECT_TRUE(c->isFocused());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), c);
}

TEST_F(WidgetTest, ACallbackMayRemoveItsWidgetAndTheDestroyedWidgetHearsNoMore)
{
    TestWidget* widget = button("w");
    // Takes the place of the listener from make; if both ran, "w.began" would be logged twice. It
    // writes to the fixture's log directly and removes its own widget while the event is being
    // delivered.
    widget->addTouchEventListener([widget, this](Ref*, Type type) {
        log.push_back(std::string("w.") + kEventNames[static_cast<int>(type)]);
        widget->removeFromParent();
    });

    down(200, 300);
    // The frame drains the pool: the widget dies while its touch is still claimed.
    bqtest::runFrames(1, 1.0f / 60);
    // Neither an "ended" nor a "canceled" may follow for the claimed touch, and the tap after it
    // must find no widget to hit.
    up(200, 300);
    tap(200, 300);

    EXPECT_EQ(taken(), Log{"w.began"});
}

TEST_F(WidgetTest, PercentSizeAndPositionFollowTheParentContentSize)
{
    TestWidget* parent = TestWidget::make(&log, "P");
    parent->setContentSize(Size(400, 200));
    scene->addChild(parent);
    TestWidget* child = TestWidget::make(&log, "C");
    // A plain widget follows its renderer's size until told otherwise.
    child->ignoreContentAdaptWithSize(false);
    child->setPercentLayout(Vec2(0.5f, 0.25f), Vec2(0.5f, 0.5f));

    parent->addChild(child);
    // Adding the child applies the fractions at once: 0.5 of 400 and 0.25 of 200 give 200 x 50,
    // and half of each side gives the position (200, 100).
    EXPECT_TRUE(sizeIs(child->getContentSize(), 200, 50));
    EXPECT_TRUE(pointIs(child->getPosition(), 200, 100));

    // Doubling the parent doubles the child's size and position within this call; no frame has to
    // run first.
    parent->setContentSize(Size(800, 400));
    EXPECT_TRUE(sizeIs(child->getContentSize(), 400, 100));
    EXPECT_TRUE(sizeIs(child->getCustomSize(), 400, 100));
    EXPECT_TRUE(pointIs(child->getPosition(), 400, 200));
}

TEST_F(WidgetTest, AbsoluteChildKeepsItsPercentagesUpToDateWhileRunning)
{
    TestWidget* parent = TestWidget::make(&log, "P");
    parent->setContentSize(Size(400, 200));
    scene->addChild(parent);
    TestWidget* child = TestWidget::make(&log, "C");
    child->ignoreContentAdaptWithSize(false);
    child->setContentSize(Size(100, 100));
    child->setPosition(Vec2(40, 20));
    parent->addChild(child);
    // The fractions are derived from the absolute values on adding: 100/400 and 100/200 for the
    // size, 40/400 and 20/200 for the position.
    EXPECT_TRUE(pointIs(child->getSizePercent(), 0.25f, 0.5f));
    EXPECT_TRUE(pointIs(child->getPositionPercent(), 0.1f, 0.1f));

    child->setPosition(Vec2(100, 50));
    EXPECT_TRUE(pointIs(child->getPositionPercent(), 0.25f, 0.25f));
    // Setting a fraction also resizes an absolute child: half of 400 x 200 is 200 x 100.
    child->setSizePercent(Vec2(0.5f, 0.5f));
    EXPECT_TRUE(sizeIs(child->getContentSize(), 200, 100));

    // Absolute children keep their size when the parent grows; only the fractions change.
    parent->setContentSize(Size(800, 400));
    EXPECT_TRUE(sizeIs(child->getContentSize(), 200, 100));
    // The unchanged 200 x 100 is now measured against 800 x 400, which gives a quarter on both
    // axes.
    EXPECT_TRUE(pointIs(child->getSizePercent(), 0.25f, 0.25f));
    EXPECT_TRUE(pointIs(child->getPosition(), 100, 50));
}

TEST_F(WidgetTest, PercentagesAreZeroOnAnAxisWhereTheParentHasNoSize)
{
    TestWidget* parent = TestWidget::make(&log, "P");
    parent->setContentSize(Size(400, 200));
    scene->addChild(parent);
    TestWidget* child = TestWidget::make(&log, "C");
    child->setContentSize(Size(100, 100));
    child->setPosition(Vec2(40, 20));
    parent->addChild(child);
    ASSERT_TRUE(pointIs(child->getPositionPercent(), 0.1f, 0.1f));

    parent->setContentSize(Size(0, 200));

    // Size is worked out per axis: the width fraction is 0 because the parent has no width, while
    // the height stays 100/200. Position is all or nothing, so its y fraction drops from 0.1 to 0
    // as well.
    EXPECT_TRUE(pointIs(child->getSizePercent(), 0.0f, 0.5f));
    EXPECT_TRUE(pointIs(child->getPositionPercent(), 0, 0)) << "either side empty zeroes both";
}

TEST_F(WidgetTest, EnabledAndHighlightStatesChooseTheLook)
{
    TestWidget* widget = button("w");
    widget->logLooks = true;
    down(200, 300);
    ASSERT_EQ(taken(), (Log{"w.pressed", "w.began"}));

    // Disabling in the middle of a press changes the look but sends no cancel event.
    widget->setEnabled(false);
    EXPECT_EQ(taken(), Log{"w.disabled"});
    EXPECT_FALSE(widget->isBright());
    // The touch is still down, yet enabling returns to the normal look and not to the pressed one.
    widget->setEnabled(true);
    EXPECT_EQ(taken(), Log{"w.normal"});
    EXPECT_EQ(widget->getBrightStyle(), Widget::BrightStyle::NORMAL);
    // Ends the touch so that it is not left open after the test; what it logs is not checked.
    up(200, 300);
}

TEST_F(WidgetTest, MirroringKeepsTheUnmirroredScaleVisible)
{
    TestWidget* widget = TestWidget::make(&log, "w");
    widget->setScale(2.0f);

    widget->setFlippedX(true);
    EXPECT_EQ(widget->getScaleX(), 2.0f);
    // The qualified call reads the scale the node really uses, whose sign carries the mirroring;
    // the widget's own getter hides that sign.
    EXPECT_EQ(widget->Node::getScaleX(), -2.0f);
    widget->setFlippedY(true);
    // Setting a scale while flipped keeps the flip: 3 is stored as -3 in the node and still reads
    // as 3 from the widget.
    widget->setScaleY(3.0f);
    EXPECT_EQ(widget->Node::getScaleY(), -3.0f);
    EXPECT_EQ(widget->getScaleY(), 3.0f);

    widget->setFlippedX(false);
    EXPECT_EQ(widget->Node::getScaleX(), 2.0f);
}

TEST_F(WidgetTest, HitTestUsesTheExtendedBoxInNodeSpace)
{
    TestWidget* widget = button("w");
    widget->setTouchAreaExtension(Size(20, 20));
    bqtest::runFrames(1, 1.0f / 60);
    const Camera* camera = scene->getDefaultCamera();

    Vec3 hit;
    // The unextended box starts at (150, 280), so this point is (-9, -9) in node space. The
    // extended box runs from -10 to 110 in x and -10 to 50 in y: (259, 329) maps to (109, 49) and
    // hits, while x 261 maps to 111 and misses.
    EXPECT_TRUE(widget->hitTest(Vec2(141, 271), camera, &hit));
    EXPECT_NEAR(hit.x, -9.0f, 0.01f);
    EXPECT_NEAR(hit.y, -9.0f, 0.01f);
    EXPECT_TRUE(widget->hitTest(Vec2(259, 329), camera, nullptr));
    EXPECT_FALSE(widget->hitTest(Vec2(261, 300), camera, nullptr));
    // Without a camera the point cannot be projected, so even the centre is a miss. The hit output
    // may be null in any case.
    EXPECT_FALSE(widget->hitTest(Vec2(200, 300), nullptr, nullptr));
}

TEST_F(WidgetTest, CloneCopiesPropertiesCallbacksAndWidgetChildrenWithItsOwnListener)
{
    TestWidget* model = button("m");
    model->setTag(4);
    model->setFlippedX(true);
    model->setSwallowTouches(false);
    model->setOpacity(90);
    model->setTouchAreaExtension(Size(20, 20));
    model->addChild(TestWidget::make(&log, "k"));
    model->addChild(Node::create());

    // The copy has no parent yet and comes autoreleased from make, so no frame may run before it
    // is added to the scene below.
    auto* copy = static_cast<TestWidget*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "m");
    EXPECT_EQ(copy->getTag(), 4);
    EXPECT_TRUE(sizeIs(copy->getContentSize(), 100, 40));
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_EQ(copy->getScaleX(), 1.0f);
    EXPECT_EQ(copy->getOpacity(), 90);
    // The touch area extension is not carried over, unlike the size, flip, tag and opacity.
    EXPECT_TRUE(sizeIs(copy->getTouchAreaExtension(), 0, 0));
    EXPECT_TRUE(copy->isTouchEnabled());
    EXPECT_TRUE(copy->isSwallowTouches()) << "a new listener swallows";
    // Only the widget child is cloned; the plain Node is left out.
    ASSERT_EQ(copy->getChildrenCount(), 1);
    EXPECT_NE(dynamic_cast<TestWidget*>(copy->getChildren().at(0)), nullptr);
    EXPECT_EQ(copy->getChildren().at(0)->getName(), "k");

    // The copied callbacks are the model's: its touch callback ignores other senders, its click logs "m".
    model->setPosition(Vec2(600, 600));
    copy->setPosition(Vec2(200, 300));
    scene->addChild(copy);
    taken();
    tap(200, 300);
    EXPECT_EQ(taken(), (Log{"focus:-->m", "m.click"}));
}

TEST_F(WidgetTest, BoundariesFollowTheBoundingBox)
{
    TestWidget* widget = button("w");
    widget->setScale(2.0f);
    // Scaling works around the centred anchor: 100 x 40 becomes 200 x 80, so the box spans 200
    // plus or minus 100 in x and 300 plus or minus 40 in y.
    EXPECT_FLOAT_EQ(widget->getLeftBoundary(), 100.0f);
    EXPECT_FLOAT_EQ(widget->getRightBoundary(), 300.0f);
    EXPECT_FLOAT_EQ(widget->getBottomBoundary(), 260.0f);
    EXPECT_FLOAT_EQ(widget->getTopBoundary(), 340.0f);
}

TEST_F(WidgetTest, DescriptionAndLayoutParameterDefaults)
{
    TestWidget* widget = TestWidget::make(&log, "w");
    EXPECT_EQ(widget->getDescription(), "Widget");
    EXPECT_EQ(widget->getLayoutParameter(), nullptr);
    EXPECT_TRUE(pointIs(widget->getAnchorPoint(), 0.5f, 0.5f));
    // This default is why the layout tests switch the flag off before they rely on a size of their
    // own.
    EXPECT_TRUE(widget->isIgnoreContentAdaptWithSize());
    EXPECT_FALSE(widget->isTouchEnabled());
    // Swallowing reads false while touch is off; a listener created by turning touch on swallows
    // by default.
    EXPECT_FALSE(widget->isSwallowTouches());
}

} // namespace
} // namespace ui
} // namespace engine
