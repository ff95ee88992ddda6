/*
 * Exercises the interval actions by driving them with hand-picked time steps and comparing node
 * properties, or a log of child calls, with exact expectations. The fixture owns an action
 * manager, a default node and a journal; tests hand it actions, advance it with tick, and then
 * read the node or the journal. Two tables feed parameterized tests for single property actions
 * and their reverses, while the composite actions are checked through Probe children that record
 * start, update and stop in order. Under the manager, the first step of an action with a duration
 * puts it at progress 0, so most tests begin with tick(0). Some tests call startWithTarget and
 * update directly, where exact or backward progress matters.
 */
#include "engine/scene/ActionInterval.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace engine {

namespace {

using Journal = std::vector<std::string>;

// Turns a progress value into short, stable text for exact comparison. One third becomes "0.3333",
// and 1.0 becomes "1" because %g drops trailing zeros.
std::string formatProgress(float t)
{
    // Rounded to four places so float noise around a split does not show.
    double rounded = std::round(static_cast<double>(t) * 1e4) / 1e4;
    if (rounded == 0.0) rounded = 0.0; // no "-0"
    // %g prints at most six significant digits plus sign, point and exponent, so 32 bytes hold any
    // double.
    char text[32];
    std::snprintf(text, sizeof(text), "%g", rounded);
    return text;
}

// An interval action that writes its starts, updates and stops to a journal.
class Probe : public ActionInterval {
public:
    // Hands back an autoreleased probe, so a caller that needs it beyond the next pool drain has
    // to retain it. The journal is stored as a raw pointer and must outlive the probe.
    static Probe* create(Journal* journal, std::string name, float duration)
    {
        auto* probe = new Probe(journal, std::move(name));
        probe->initWithDuration(duration);
        probe->autorelease();
        return probe;
    }
    // The line is written before the base class acts, so the journal shows the order in which a
    // composite calls its children. Probe overrides neither clone nor reverse, which is why the
    // composite tests use it as the child that cannot be copied or reversed.
    void startWithTarget(Node* target) override
    {
        _journal->push_back(_name + " start");
        ActionInterval::startWithTarget(target);
    }
    void update(float t) override { _journal->push_back(_name + " " + formatProgress(t)); }
    void stop() override
    {
        _journal->push_back(_name + " stop");
        ActionInterval::stop();
    }

private:
    Probe(Journal* journal, std::string name) : _journal(journal), _name(std::move(name)) {}

    Journal* _journal;
    std::string _name;
};

// Empties the current autorelease pool, dropping the references that create() left there. Objects
// that nothing else holds die here, so a test calling this midway must have retained what it still
// uses.
void drainPool()
{
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Runs actions on held nodes through a manager of its own, with explicit time steps.
class ActionRunner : public ::testing::Test {
protected:
    // The manager comes from plain new, so the fixture owns that reference and gives it back in
    // TearDown.
    void SetUp() override
    {
        manager = new ActionManager();
        node = makeNode();
    }
    // The order matters: the manager lets go of its actions first, then the nodes are dropped, and
    // the pool is drained last. All of this happens while the journal member still exists, so a
    // probe never outlives the journal it points to.
    void TearDown() override
    {
        manager->release();
        held.clear();
        drainPool();
    }

    // The node is put in held so that it stays valid for the whole test, even when the pool is
    // drained midway. Callers borrow the pointer and do not release it.
    Node* makeNode()
    {
        Node* created = Node::create();
        held.pushBack(created);
        return created;
    }
    // Leaving out the target, or passing null, runs the action on the fixture's default node.
    // Tests that need a truly null target must call startWithTarget themselves.
    void run(Action* action, Node* target = nullptr)
    {
        manager->addAction(action, target != nullptr ? target : node, false);
    }
    void tick(float dt) { manager->update(dt); }
    // Every probe made here writes to the same journal, so the interleaving of several children
    // can be compared as one list.
    Probe* probe(const std::string& name, float duration) { return Probe::create(&journal, name, duration); }
    // Matches whole lines, so "a 1" does not count "a 0.1". Useful where the number of calls
    // matters but not their order.
    int count(const std::string& line) const
    {
        int n = 0;
        for (const std::string& entry : journal) n += entry == line ? 1 : 0;
        return n;
    }

    ActionManager* manager = nullptr;
    // Borrowed from held, which keeps it alive; clearing held leaves this pointer unusable.
    Node* node = nullptr;
    Vector<Node*> held;
    Journal journal;
};

using ActionIntervalTest = ActionRunner;

// --- Property actions: values at progress 0, 0.5 and 1 ------------------------------------

using Reading = std::vector<float>;

// One row of the property table. setUp prepares a node, make builds an action that must last 1
// second, and read extracts the values compared with the three expected readings. The steps in the
// tests assume that duration, so half a second is progress 0.5.
struct PropertyCase {
    const char* name;
    std::function<void(Node*)> setUp;
    std::function<FiniteTimeAction*()> make;
    std::function<Reading(Node*)> read;
    Reading atStart;
    Reading atHalf;
    Reading atEnd;
};

// Lets the test framework print a row by name in failure messages instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const PropertyCase& c)
{
    return out << c.name;
}

// Reads depth as well, so a flat move that disturbs z is noticed.
Reading position(Node* n)
{
    const Vec3 p = n->getPosition3D();
    return {p.x, p.y, p.z};
}

// Reads the two axes separately because RotateBy and RotateTo can turn them by different angles.
// After setRotation(30) both values are 30.
Reading rotation(Node* n)
{
    return {n->getRotationSkewX(), n->getRotationSkewY()};
}

Reading rotation3D(Node* n)
{
    const Vec3 r = n->getRotation3D();
    return {r.x, r.y, r.z};
}

Reading scale(Node* n)
{
    return {n->getScaleX(), n->getScaleY(), n->getScaleZ()};
}

Reading skew(Node* n)
{
    return {n->getSkewX(), n->getSkewY()};
}

// Widens the opacity to float so that it fits a Reading. The stored value is whole, so a fade's
// halfway point loses its fraction: 255 to 0 gives 127, not 127.5.
Reading opacity(Node* n)
{
    return {static_cast<float>(n->getOpacity())};
}

Reading color(Node* n)
{
    const RGBByteColor& c = n->getColor();
    return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
}

// Takes the end point first and the control points after it. For BezierBy the three are offsets
// from the start position, for BezierTo they are absolute positions.
BezierConfig curve(Vec2 end, Vec2 control1, Vec2 control2)
{
    BezierConfig config;
    config.endPosition = end;
    config.controlPoint1 = control1;
    config.controlPoint2 = control2;
    return config;
}

// Several rows pin down less obvious arithmetic. The cubic at 0.5 weighs its control points 3/8
// each and its end 1/8, so BezierBy gives offset (50, 75), or (60, 85) from (10, 10). RotateTo
// takes the shorter way: 350 to 10 is +20 and ends at 370, while -190 to 10 is -160 and ends at
// -350. A start of 400 is first wrapped to 40. ScaleTo with two factors brings z to 1, hence 3, 2,
// 1. FadeIn from 100 is 177.5 halfway and reads 177.
const PropertyCase kPropertyCases[] = {
    {"MoveBy", [](Node* n) { n->setPosition(10, 20); }, [] { return MoveBy::create(1, Vec2(100, -40)); },
     position, {10, 20, 0}, {60, 0, 0}, {110, -20, 0}},
    {"MoveBy3D", [](Node* n) { n->setPosition3D(Vec3(1, 2, 3)); },
     [] { return MoveBy::create(1, Vec3(10, 20, 30)); }, position, {1, 2, 3}, {6, 12, 18}, {11, 22, 33}},
    {"MoveTo", [](Node* n) { n->setPosition(0, 50); }, [] { return MoveTo::create(1, Vec2(100, 100)); }, position,
     {0, 50, 0}, {50, 75, 0}, {100, 100, 0}},
    {"BezierBy", [](Node* n) { n->setPosition(10, 10); },
     [] { return BezierBy::create(1, curve(Vec2(100, 0), Vec2(0, 100), Vec2(100, 100))); }, position,
     {10, 10, 0}, {60, 85, 0}, {110, 10, 0}},
    {"BezierTo", [](Node* n) { n->setPosition(10, 10); },
     [] { return BezierTo::create(1, curve(Vec2(110, 10), Vec2(10, 110), Vec2(110, 110))); }, position,
     {10, 10, 0}, {60, 85, 0}, {110, 10, 0}},
    {"RotateBy", [](Node* n) { n->setRotation(30); }, [] { return RotateBy::create(1, 90); }, rotation, {30, 30},
     {75, 75}, {120, 120}},
    {"RotateByXY", [](Node* n) { n->setRotation(0); }, [] { return RotateBy::create(1, 40, -20); }, rotation,
     {0, 0}, {20, -10}, {40, -20}},
    {"RotateBy3D", [](Node*) {}, [] { return RotateBy::create(1, Vec3(10, 20, 30)); }, rotation3D, {0, 0, 0},
     {5, 10, 15}, {10, 20, 30}},
    {"RotateToShorterWayUp", [](Node* n) { n->setRotation(350); }, [] { return RotateTo::create(1, 10); },
     rotation, {350, 350}, {360, 360}, {370, 370}},
    {"RotateToFromNegative", [](Node* n) { n->setRotation(-190); }, [] { return RotateTo::create(1, 10); },
     rotation, {-190, -190}, {-270, -270}, {-350, -350}},
    {"RotateToWrapsStart", [](Node* n) { n->setRotation(400); }, [] { return RotateTo::create(1, 90, 0); },
     rotation, {40, 40}, {65, 20}, {90, 0}},
    {"ScaleToXY", [](Node* n) { n->setScaleZ(3); }, [] { return ScaleTo::create(1, 2, 3); }, scale, {1, 1, 3},
     {1.5f, 2, 2}, {2, 3, 1}},
    {"ScaleToUniform", [](Node*) {}, [] { return ScaleTo::create(1, 2); }, scale, {1, 1, 1}, {1.5f, 1.5f, 1.5f},
     {2, 2, 2}},
    {"ScaleBy", [](Node* n) { n->setScale(1.5f); }, [] { return ScaleBy::create(1, 2); }, scale, {1.5f, 1.5f, 1.5f},
     {2.25f, 2.25f, 2.25f}, {3, 3, 3}},
    {"SkewTo", [](Node* n) {
         // The starting skews are wrapped differently per axis: x becomes 200 - 180 = 20, while y
         // stays 200. Then x goes 20, 25, 30. For y the way to -30 is -230, which is replaced by
         // +130, giving 200, 265, 330.
         n->setSkewX(200);
         n->setSkewY(200);
     },
     [] { return SkewTo::create(1, 30, -30); }, skew, {20, 200}, {25, 265}, {30, 330}},
    {"FadeTo", [](Node* n) { n->setOpacity(255); }, [] { return FadeTo::create(1, 0); }, opacity, {255}, {127},
     {0}},
    {"FadeIn", [](Node* n) { n->setOpacity(100); }, [] { return FadeIn::create(1); }, opacity, {100}, {177}, {255}},
    {"FadeOut", [](Node* n) { n->setOpacity(100); }, [] { return FadeOut::create(1); }, opacity, {100}, {50}, {0}},
    {"TintTo", [](Node* n) { n->setColor(RGBByteColor(255, 0, 100)); },
     [] { return TintTo::create(1, RGBByteColor(0, 128, 255)); }, color, {255, 0, 100}, {127, 64, 177},
     {0, 128, 255}},
    {"DelayTime", [](Node* n) { n->setPosition(5, 6); }, [] { return DelayTime::create(1); }, position, {5, 6, 0},
     {5, 6, 0}, {5, 6, 0}},
};

// The size check comes first because the loop indexes both lists by the expected length. A failed
// ASSERT leaves just this helper, not the calling test, so the caller carries on; the when label
// tells which of its checks failed.
void expectReading(const Reading& actual, const Reading& expected, const char* when)
{
    ASSERT_EQ(actual.size(), expected.size()) << when;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-3f) << when << " [" << i << "]";
}

} // namespace

// Joins the shared fixture with one table row per test, which the test body gets from GetParam().
class ActionIntervalPropertyTest : public ActionRunner, public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(ActionIntervalPropertyTest, ValuesAtStartHalfAndEnd)
{
    const PropertyCase& c = GetParam();
    c.setUp(node);
    FiniteTimeAction* action = c.make();
    ASSERT_NE(action, nullptr);
    EXPECT_FLOAT_EQ(action->getDuration(), 1.0f);
    run(action);
    tick(0.3f); // the first step shows the start state whatever dt is
    expectReading(c.read(node), c.atStart, "start");
    tick(0.5f);
    expectReading(c.read(node), c.atHalf, "half");
    EXPECT_FALSE(action->isDone());
    // The coming step finishes the action and the manager lets go of it, so the test takes its own
    // reference before inspecting it afterwards.
    action->retain();
    tick(0.5f);
    expectReading(c.read(node), c.atEnd, "end");
    EXPECT_TRUE(action->isDone());
    EXPECT_EQ(action->getTarget(), nullptr); // stopped by the manager
    action->release();
}

// Runs the original and its copy side by side on two nodes prepared alike. Progress or start
// values shared between the two would show up as a wrong reading on one of the nodes.
TEST_P(ActionIntervalPropertyTest, CloneRunsTheSameWayOnAnotherNode)
{
    const PropertyCase& c = GetParam();
    FiniteTimeAction* original = c.make();
    FiniteTimeAction* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    // typeid on the dereferenced pointers compares the dynamic types, which catches a subclass
    // that inherits clone and so returns its base type.
    EXPECT_EQ(typeid(*copy), typeid(*original));
    EXPECT_FLOAT_EQ(copy->getDuration(), original->getDuration());
    Node* other = makeNode();
    c.setUp(node);
    c.setUp(other);
    run(original, node);
    run(copy, other);
    tick(0);
    tick(0.5f);
    expectReading(c.read(other), c.atHalf, "copy at half");
    tick(0.5f);
    expectReading(c.read(other), c.atEnd, "copy at end");
    expectReading(c.read(node), c.atEnd, "original at end");
}

// The row name becomes part of the test name, so it has to be unique in the table and made of
// letters and digits alone.
INSTANTIATE_TEST_SUITE_P(All, ActionIntervalPropertyTest, ::testing::ValuesIn(kPropertyCases),
                         [](const ::testing::TestParamInfo<PropertyCase>& info) { return std::string(info.param.name); });

// --- By-actions and their reverses ----------------------------------------------------------

namespace {

// make must build an action of 1 second whose reverse is not null, since the test dereferences the
// reverse and steps both halves by whole seconds.
struct ReverseCase {
    const char* name;
    std::function<ActionInterval*()> make;
    std::function<Reading(Node*)> read;
};

std::ostream& operator<<(std::ostream& out, const ReverseCase& c)
{
    return out << c.name;
}

const ReverseCase kReverseCases[] = {
    {"MoveBy", [] { return MoveBy::create(1, Vec3(30, -40, 5)); }, position},
    {"BezierBy", [] { return BezierBy::create(1, curve(Vec2(100, 20), Vec2(-30, 80), Vec2(60, 120))); }, position},
    {"RotateBy", [] { return RotateBy::create(1, 75, -20); }, rotation},
    {"RotateBy3D", [] { return RotateBy::create(1, Vec3(10, -20, 30)); }, rotation3D},
    {"ScaleBy", [] { return ScaleBy::create(1, 2, 0.5f, 4); }, scale},
    {"DelayTime", [] { return DelayTime::create(1); }, position},
};

} // namespace

class ActionIntervalReverseTest : public ActionRunner, public ::testing::WithParamInterface<ReverseCase> {};

// Plays an action and its reverse in one 2-second sequence. The nonzero position, rotation and
// scale make sure the node returns to where it was and not merely to defaults. With ScaleBy, for
// example, x goes 1.5, 3, 1.5 and y goes 1.5, 0.75, 1.5.
TEST_P(ActionIntervalReverseTest, ActionThenReverseReturnsToTheStart)
{
    node->setPosition(7, -3);
    node->setRotation(12);
    node->setScale(1.5f);
    const Reading start = GetParam().read(node);
    ActionInterval* action = GetParam().make();
    ActionInterval* backwards = action->reverse();
    ASSERT_NE(backwards, nullptr);
    EXPECT_EQ(typeid(*backwards), typeid(*action));
    EXPECT_FLOAT_EQ(backwards->getDuration(), action->getDuration());
    run(Sequence::create(action, backwards, nullptr));
    tick(0);
    tick(1);
    // This reading falls exactly on the split, where the first action has finished and its reverse
    // stands at progress 0.
    const Reading middle = GetParam().read(node);
    tick(1);
    expectReading(GetParam().read(node), start, "after reverse");
    // An action that did nothing would also end at the start, so the middle must differ. A delay
    // changes no property and is exempt.
    if (std::string(GetParam().name) != "DelayTime") {
        EXPECT_NE(middle, start);
    }
}

INSTANTIATE_TEST_SUITE_P(All, ActionIntervalReverseTest, ::testing::ValuesIn(kReverseCases),
                         [](const ::testing::TestParamInfo<ReverseCase>& info) { return std::string(info.param.name); });

// These actions know where to go but not where the node came from, so there is nothing to build a
// reverse from, and callers must be ready for null.
TEST_F(ActionIntervalTest, ActionIntervalToActionsHaveNoReverse)
{
    EXPECT_EQ(MoveTo::create(1, Vec2(1, 1))->reverse(), nullptr);
    EXPECT_EQ(BezierTo::create(1, curve(Vec2(1, 1), Vec2(), Vec2()))->reverse(), nullptr);
    EXPECT_EQ(RotateTo::create(1, 10)->reverse(), nullptr);
    EXPECT_EQ(ScaleTo::create(1, 2)->reverse(), nullptr);
    EXPECT_EQ(SkewTo::create(1, 2, 3)->reverse(), nullptr);
    EXPECT_EQ(FadeTo::create(1, 20)->reverse(), nullptr);
    EXPECT_EQ(TintTo::create(1, 1, 2, 3)->reverse(), nullptr);
}

// Undoing a scale means multiplying by the reciprocal, which does not exist for zero. One zero
// factor is enough to refuse, as the second case shows with y alone.
TEST_F(ActionIntervalTest, ScaleByOfZeroCannotBeReversed)
{
    EXPECT_EQ(ScaleBy::create(1, 0)->reverse(), nullptr);
    EXPECT_EQ(ScaleBy::create(1, 2, 0, 1)->reverse(), nullptr);
    EXPECT_NE(ScaleBy::create(1, 2, 3, 4)->reverse(), nullptr);
}

// The reversed offset is (-100, -50), so from (10, 20) the node ends at (-90, -30). The single
// step of 2 seconds covers the whole duration.
TEST_F(ActionIntervalTest, MoveByReverseNegatesTheOffset)
{
    node->setPosition(10, 20);
    run(MoveBy::create(2, Vec2(100, 50))->reverse());
    tick(0);
    tick(2);
    expectReading(position(node), {-90, -30, 0}, "end");
}

// --- Stacking moves -------------------------------------------------------------------------

TEST_F(ActionIntervalTest, MoveStacksTwoMovesOnOneNodeAddUp)
{
    // Both moves write the same position, so each may add just its own share to what is there.
    // Halfway that is 10 + 50 and 20 + 25; a move that wrote its own start plus offset would erase
    // the other's part.
    node->setPosition(10, 20);
    run(MoveBy::create(1, Vec2(100, 0)));
    run(MoveBy::create(1, Vec2(0, 50)));
    tick(0);
    tick(0.5f);
    expectReading(position(node), {60, 45, 0}, "half");
    tick(0.5f);
    expectReading(position(node), {110, 70, 0}, "end");
}

// MoveTo works by adding increments as well, not by pinning the destination. The node is at 50
// halfway, is pushed to 60, and gets the remaining 50, so it ends at 110 instead of 100.
TEST_F(ActionIntervalTest, MoveToKeepsAChangeMadeByOtherCode)
{
    node->setPosition(0, 0);
    run(MoveTo::create(1, Vec2(100, 100)));
    tick(0);
    tick(0.5f);
    node->setPositionX(node->getPosition().x + 10);
    tick(0.5f);
    expectReading(position(node), {110, 100, 0}, "end");
}

// A move built from a Vec2 has no depth offset. The 7 set between two steps must therefore survive
// the last step and not be reset to the starting depth.
TEST_F(ActionIntervalTest, MoveFromAVec2KeepsTheDepthSetByOthers)
{
    run(MoveBy::create(1, Vec2(10, 0)));
    tick(0);
    tick(0.5f);
    node->setPositionZ(7);
    tick(0.5f);
    expectReading(position(node), {10, 0, 7}, "end");
}

// Curved and straight moves share the same additive rule. At half time the curve contributes (50,
// 75) and the straight move (0, 5), which makes (50, 80).
TEST_F(ActionIntervalTest, MoveBezierStacksWithAStraightMove)
{
    run(BezierBy::create(1, curve(Vec2(100, 0), Vec2(0, 100), Vec2(100, 100))));
    run(MoveBy::create(1, Vec2(0, 10)));
    tick(0);
    tick(0.5f);
    expectReading(position(node), {50, 80, 0}, "half");
    tick(0.5f);
    expectReading(position(node), {100, 10, 0}, "end");
}

// Without a duration there is no start state to show: the first step goes straight to progress 1,
// so the action is already done after one tick.
TEST_F(ActionIntervalTest, MoveToOfZeroDurationJumpsAtOnce)
{
    MoveTo* move = MoveTo::create(0, Vec2(40, 50));
    run(move);
    move->retain();
    tick(0.1f);
    expectReading(position(node), {40, 50, 0}, "first step");
    EXPECT_TRUE(move->isDone());
    move->release();
}

// --- Fades and tints ------------------------------------------------------------------------

TEST_F(ActionIntervalTest, FadeReversedFadeInReturnsToItsStartOpacity)
{
    // The opacity runs 100, 255, 100. The reversed fade goes to the value its partner started
    // from, not to 0. Since reverse() is called before either has run, that value can be looked up
    // only when the reversed fade itself starts.
    node->setOpacity(100);
    FadeIn* in = FadeIn::create(1);
    run(Sequence::create(in, in->reverse(), nullptr));
    tick(0);
    tick(1);
    EXPECT_EQ(node->getOpacity(), 255);
    tick(1);
    EXPECT_EQ(node->getOpacity(), 100);
}

TEST_F(ActionIntervalTest, FadeReverseOfALinkedFadeOutGoesToWhereThatStarted)
{
    node->setOpacity(200);
    FadeTo* out = FadeIn::create(1)->reverse(); // a fade-out linked to a fade-in that never ran
    ASSERT_NE(dynamic_cast<FadeOut*>(out), nullptr);
    // Links form a chain: in refers to out, and out refers to the fade-in it was made from. When
    // in starts it asks out, which by then has started at 200.
    FadeTo* in = out->reverse();
    ASSERT_NE(dynamic_cast<FadeIn*>(in), nullptr);
    run(Sequence::create(out, in, nullptr));
    tick(0);
    tick(1);
    EXPECT_EQ(node->getOpacity(), 0); // the linked fade-in's start opacity is still its initial 0
    tick(1);
    EXPECT_EQ(node->getOpacity(), 200);
}

// A reversed fade reads its partner's start opacity later, so it has to keep the partner alive.
TEST_F(ActionIntervalTest, FadeReverseKeepsItsLinkedFadeAlive)
{
    FadeOut* out = FadeOut::create(1);
    FadeTo* in = out->reverse();
    in->retain();
    // Drops the pool's references to both fades. The explicit retain keeps in alive, and out
    // survives through in, so out may be used below just as long as in has not been released.
    drainPool();
    EXPECT_EQ(out->getReferenceCount(), 1u); // held by the link alone
    node->setOpacity(30);
    out->startWithTarget(node); // the fade-out starts from 30
    node->setOpacity(200);
    // Here in picks up the 30 recorded by out. Without the link a fade-in would end at 255, so the
    // final 30 proves the value came from the partner.
    in->startWithTarget(node);
    in->update(1);
    EXPECT_EQ(node->getOpacity(), 30);
    in->release();
}

// The linked fade-out would go back to 100, where the fade-in started. Its clone carries no link
// and behaves as a plain fade-out, ending at 0.
TEST_F(ActionIntervalTest, FadeCloneHasNoReverseLink)
{
    node->setOpacity(100);
    FadeIn* in = FadeIn::create(1);
    FadeTo* linked = in->reverse();
    in->startWithTarget(node);
    FadeTo* copy = linked->clone();
    copy->startWithTarget(node);
    copy->update(1);
    EXPECT_EQ(node->getOpacity(), 0);
}

// Progress outside 0 to 1 can push the computed opacity out of byte range. At 1.1 it is 280.5,
// which would wrap to 24 if cut down to a byte; it must stay at 255. At -0.1 it is -25.5 and must
// give 0.
TEST_F(ActionIntervalTest, FadeOvershootingProgressIsClampedNotWrapped)
{
    node->setOpacity(0);
    FadeTo* fade = FadeTo::create(1, 255);
    fade->startWithTarget(node);
    fade->update(1.1f);
    EXPECT_EQ(node->getOpacity(), 255);
    fade->update(-0.1f);
    EXPECT_EQ(node->getOpacity(), 0);
}

// At 1.2 red computes to 306 and green to -51, and each is limited on its own. Blue starts and
// ends at 100, so overshoot leaves it unchanged.
TEST_F(ActionIntervalTest, TintOvershootingProgressIsClampedPerChannel)
{
    node->setColor(RGBByteColor(0, 255, 100));
    TintTo* tint = TintTo::create(1, 255, 0, 100);
    tint->startWithTarget(node);
    tint->update(1.2f);
    EXPECT_EQ(node->getColor(), RGBByteColor(255, 0, 100));
}

// Starting on null and then updating must neither crash nor invent a target. The update is the
// risky half, because it is where an action would otherwise touch the node.
TEST_F(ActionIntervalTest, ActionIntervalPropertyActionsIgnoreANullTarget)
{
    const std::vector<ActionInterval*> actions = {
        MoveBy::create(1, Vec2(1, 1)), MoveTo::create(1, Vec2(1, 1)),
        BezierBy::create(1, curve(Vec2(1, 1), Vec2(), Vec2())), RotateTo::create(1, 5), RotateBy::create(1, 5),
        ScaleTo::create(1, 2), ScaleBy::create(1, 2), SkewTo::create(1, 1, 1), FadeIn::create(1),
        TintTo::create(1, 1, 1, 1)};
    for (ActionInterval* action : actions) {
        action->startWithTarget(nullptr);
        action->update(0.5f);
        EXPECT_EQ(action->getTarget(), nullptr);
    }
}

TEST_F(ActionIntervalTest, ActionIntervalDelayReverseIsADelayOfTheSameDuration)
{
    DelayTime* delay = DelayTime::create(2.5f);
    DelayTime* backwards = delay->reverse();
    ASSERT_NE(backwards, nullptr);
    EXPECT_NE(backwards, delay);
    EXPECT_FLOAT_EQ(backwards->getDuration(), 2.5f);
}

// --- Sequence -------------------------------------------------------------------------------

using SequenceTest = ActionRunner;
using Lines = std::vector<std::string>;

TEST_F(SequenceTest, CreateWithOneActionPairsItWithAFiller)
{
    // The variable argument list has no count, so it must end with nullptr. The filler paired with
    // the single move adds no time, which leaves the duration at 2.
    Sequence* sequence = Sequence::create(MoveBy::create(2, Vec2(10, 0)), nullptr);
    ASSERT_NE(sequence, nullptr);
    EXPECT_FLOAT_EQ(sequence->getDuration(), 2.0f);
    run(sequence);
    tick(0);
    tick(1);
    expectReading(position(node), {5, 0, 0}, "half");
    tick(1);
    expectReading(position(node), {10, 0, 0}, "end");
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

// A leading null ends the list at once, the same as an empty vector. The two-action form has no
// filler to fall back on and refuses a null half.
TEST_F(SequenceTest, CreateFromNothingIsNull)
{
    EXPECT_EQ(Sequence::create(nullptr, nullptr), nullptr);
    EXPECT_EQ(Sequence::create(Vector<FiniteTimeAction*>()), nullptr);
    EXPECT_EQ(Sequence::createWithTwoActions(DelayTime::create(1), nullptr), nullptr);
}

TEST_F(SequenceTest, ListAndVectorFormsRunTheirActionsInOrder)
{
    const std::vector<float> durations = {1, 2, 3};
    for (bool fromVector : {false, true}) {
        // Both forms are compared with the same complete log, so the lines of the previous round
        // have to go first.
        journal.clear();
        Probe* a = probe("a", durations[0]);
        Probe* b = probe("b", durations[1]);
        Probe* c = probe("c", durations[2]);
        Sequence* sequence = fromVector ? Sequence::create(Vector<FiniteTimeAction*>({a, b, c}))
                                        : Sequence::create(a, b, c, nullptr);
        ASSERT_NE(sequence, nullptr);
        EXPECT_FLOAT_EQ(sequence->getDuration(), 6.0f);
        run(sequence);
        // One zero step and six of 1 second reach the total of 6. At times 1 and 3 the step lands
        // on a split, so it finishes one child and also starts the next at 0. The last child lasts
        // 3 seconds and therefore advances by thirds.
        for (int i = 0; i < 7; ++i) tick(i == 0 ? 0.0f : 1.0f);
        EXPECT_EQ(journal, (Lines{"a start", "a 0", "a 1", "a stop", "b start", "b 0", "b 0.5", "b 1", "b stop",
                                  "c start", "c 0", "c 0.3333", "c 0.6667", "c 1", "c stop"}))
            << (fromVector ? "vector" : "list");
        EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    }
}

// The split is 1 / 4 = 0.25 of the total. Landing on it exactly belongs to the second child: a
// gets its 1 and its stop, then b starts at 0. At 2.5 seconds the progress is 0.625, and (0.625 -
// 0.25) / 0.75 gives b 0.5.
TEST_F(SequenceTest, CrossingTheSplitFinishesTheFirstBeforeStartingTheSecond)
{
    run(Sequence::create(probe("a", 1), probe("b", 3), nullptr));
    tick(0);
    tick(0.5f);
    tick(0.5f); // exactly the split: progress 0.25
    tick(1.5f);
    EXPECT_EQ(journal, (Lines{"a start", "a 0", "a 0.5", "a 1", "a stop", "b start", "b 0", "b 0.5"}));
}

// The overall progress is capped at 1, however long the step. The first child still gets its final
// update and stop before the second begins, and the second goes straight to 1 with no update at 0.
TEST_F(SequenceTest, OneHugeStepRunsBothChildrenToTheirEnd)
{
    Sequence* sequence = Sequence::create(probe("a", 1), probe("b", 1), nullptr);
    sequence->retain();
    run(sequence);
    tick(0);
    tick(100);
    EXPECT_EQ(journal, (Lines{"a start", "a 0", "a 1", "a stop", "b start", "b 1", "b stop"}));
    EXPECT_TRUE(sequence->isDone());
    sequence->release();
}

// With the split at 0, even the first step has already passed the first child. It sees progress 1
// and no 0, while b shows its start state although dt was 0.7.
TEST_F(SequenceTest, ZeroDurationFirstChildLivesEntirelyInTheFirstStep)
{
    run(Sequence::create(probe("a", 0), probe("b", 1), nullptr));
    tick(0.7f);
    EXPECT_EQ(journal, (Lines{"a start", "a 1", "a stop", "b start", "b 0"}));
}

// The call has no duration, so the split lies at 1 and is reached only at the end. The two steps
// of 0.6 cross it on the second one, at 1.2 seconds.
TEST_F(SequenceTest, FunctionCallAtTheEndRunsOnceInTheStepThatReachesTheEnd)
{
    int calls = 0;
    Sequence* sequence = Sequence::create(DelayTime::create(1), CallFunc::create([&calls] { ++calls; }), nullptr);
    sequence->retain();
    run(sequence);
    tick(0);
    tick(0.6f);
    EXPECT_EQ(calls, 0);
    tick(0.6f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(sequence->isDone());
    sequence->update(1); // further updates at the end do not repeat the call
    EXPECT_EQ(calls, 1);
    sequence->release();
}

// The mirror case: the split lies at 0, so the call runs in the step that shows the start state,
// and later steps must not run it again.
TEST_F(SequenceTest, FunctionCallFirstRunsInTheFirstStep)
{
    int calls = 0;
    run(Sequence::create(CallFunc::create([&calls] { ++calls; }), DelayTime::create(1), nullptr));
    tick(0);
    EXPECT_EQ(calls, 1);
    tick(0.5f);
    tick(0.6f);
    EXPECT_EQ(calls, 1);
}

// The total duration is 0, so there is no progress to divide between the children. Both must run
// in order in the single step after which the manager drops the sequence.
TEST_F(SequenceTest, OnlyInstantChildrenAllRunInTheFirstStep)
{
    Journal calls;
    Sequence* sequence = Sequence::create(CallFunc::create([&calls] { calls.push_back("f"); }),
                                          CallFunc::create([&calls] { calls.push_back("g"); }), nullptr);
    sequence->retain();
    run(sequence);
    tick(0.1f);
    EXPECT_EQ(calls, (Lines{"f", "g"}));
    EXPECT_TRUE(sequence->isDone());
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    sequence->release();
}

// Driven by hand, because the manager only moves time forward with these steps. Returning from
// 0.75 to 0.25 first puts b back to its start state and stops it, then starts a again and gives it
// 0.25 / 0.5 = 0.5.
TEST_F(SequenceTest, ProgressGoingBackRestartsTheFirstChild)
{
    Sequence* sequence = Sequence::create(probe("a", 1), probe("b", 1), nullptr);
    sequence->startWithTarget(node);
    sequence->update(0.75f);
    journal.clear();
    sequence->update(0.25f);
    EXPECT_EQ(journal, (Lines{"b 0", "b stop", "a start", "a 0.5"}));
}

TEST_F(SequenceTest, StopStopsOnlyTheChildThatGotTheLastUpdate)
{
    Sequence* sequence = Sequence::create(probe("a", 1), probe("b", 1), nullptr);
    sequence->startWithTarget(node);
    sequence->stop(); // nothing updated yet
    EXPECT_TRUE(journal.empty());
    // Starting a sequence does not start its children; a child starts with the first update that
    // reaches it. That is why the stop above left no line, and why b, which was never reached, is
    // not stopped below.
    sequence->startWithTarget(node);
    sequence->update(0.25f);
    journal.clear();
    sequence->stop();
    EXPECT_EQ(journal, (Lines{"a stop"}));
    EXPECT_EQ(sequence->getTarget(), nullptr);
}

TEST_F(SequenceTest, NullTargetIsRefused)
{
    Sequence* sequence = Sequence::create(probe("a", 1), probe("b", 1), nullptr);
    sequence->startWithTarget(nullptr);
    EXPECT_EQ(sequence->getOriginalTarget(), nullptr);
}

// At 1.5 of 3 seconds the first move is complete and the second is half done, so the copy stands
// at (10, 5). This checks order and timing, not just the total duration.
TEST_F(SequenceTest, CloneCopiesTheStructure)
{
    node->setPosition(0, 0);
    Sequence* sequence = Sequence::create(MoveBy::create(1, Vec2(10, 0)), MoveBy::create(1, Vec2(0, 10)),
                                          MoveBy::create(1, Vec2(-10, 0)), nullptr);
    Sequence* copy = sequence->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getDuration(), 3.0f);
    run(copy);
    tick(0);
    tick(1.5f);
    expectReading(position(node), {10, 5, 0}, "copy half");
    tick(1.5f);
    expectReading(position(node), {0, 10, 0}, "copy end");
}

TEST_F(SequenceTest, CloneWithAChildThatCannotBeCopiedIsNull)
{
    // Dropping the child would change the copy's timing; the copy is refused instead.
    EXPECT_EQ(Sequence::create(DelayTime::create(1), probe("p", 1), nullptr)->clone(), nullptr);
    // The outcome must not depend on whether the child that cannot be copied comes first or
    // second.
    EXPECT_EQ(Sequence::create(probe("p", 1), DelayTime::create(1), nullptr)->clone(), nullptr);
}

// Both the order and each child are reversed. The vertical move is undone first, giving (0, -20),
// then the horizontal one, giving (-10, -20). A child without a reverse makes the whole reverse
// null.
TEST_F(SequenceTest, ReverseRunsTheReversedChildrenBackwards)
{
    node->setPosition(0, 0);
    Sequence* sequence = Sequence::create(MoveBy::create(1, Vec2(10, 0)), MoveBy::create(1, Vec2(0, 20)), nullptr);
    Sequence* backwards = sequence->reverse();
    ASSERT_NE(backwards, nullptr);
    run(backwards);
    tick(0);
    tick(1);
    expectReading(position(node), {0, -20, 0}, "after the first reversed child");
    tick(1);
    expectReading(position(node), {-10, -20, 0}, "end");
    EXPECT_EQ(Sequence::create(probe("p", 1), DelayTime::create(1), nullptr)->reverse(), nullptr);
}

// --- Spawn ----------------------------------------------------------------------------------

using SpawnTest = ActionRunner;

// The shorter move keeps its own speed and then waits. After 0.5 seconds x is 50; stretched over
// the 2 seconds it would be 25. The fade is halfway at 1 second and reads 127, the truncated
// 127.5.
TEST_F(SpawnTest, UnequalDurationsArePaddedToTheLonger)
{
    node->setOpacity(255);
    Spawn* spawn = Spawn::create(MoveBy::create(1, Vec2(100, 0)), FadeOut::create(2), nullptr);
    ASSERT_NE(spawn, nullptr);
    EXPECT_FLOAT_EQ(spawn->getDuration(), 2.0f);
    run(spawn);
    tick(0);
    tick(0.5f);
    EXPECT_NEAR(node->getPosition().x, 50, 1e-3);
    tick(0.5f);
    EXPECT_NEAR(node->getPosition().x, 100, 1e-3);
    EXPECT_EQ(node->getOpacity(), 127);
    tick(1);
    EXPECT_NEAR(node->getPosition().x, 100, 1e-3);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

// The shorter child is started by the first update, after "long 0", rather than together with the
// long one. It finishes and stops at half of the spawn's time, and the long child gets its stop
// when the manager stops the spawn.
TEST_F(SpawnTest, ShorterSecondActionIsPaddedToo)
{
    Spawn* spawn = Spawn::createWithTwoActions(probe("long", 2), probe("short", 1));
    ASSERT_NE(spawn, nullptr);
    run(spawn);
    tick(0);
    tick(1);
    tick(1);
    EXPECT_EQ(journal, (Lines{"long start", "long 0", "short start", "short 0", "long 0.5", "short 1", "short stop",
                              "long 1", "long stop"}));
}

TEST_F(SpawnTest, CreateFromNothingIsNullAndOneActionRuns)
{
    EXPECT_EQ(Spawn::create(nullptr, nullptr), nullptr);
    EXPECT_EQ(Spawn::create(Vector<FiniteTimeAction*>()), nullptr);
    EXPECT_EQ(Spawn::createWithTwoActions(nullptr, DelayTime::create(1)), nullptr);
    Spawn* single = Spawn::create(Vector<FiniteTimeAction*>({MoveBy::create(1, Vec2(0, 8))}));
    ASSERT_NE(single, nullptr);
    EXPECT_FLOAT_EQ(single->getDuration(), 1.0f);
    run(single);
    tick(0);
    tick(1);
    expectReading(position(node), {0, 8, 0}, "end");
}

// Both children have been started but not updated, and both are still stopped. This differs from a
// sequence, which stops just the child it updated last.
TEST_F(SpawnTest, StopStopsBothParts)
{
    Spawn* spawn = Spawn::create(probe("a", 1), probe("b", 1), nullptr);
    spawn->startWithTarget(node);
    journal.clear();
    spawn->stop();
    EXPECT_EQ(journal, (Lines{"a stop", "b stop"}));
    EXPECT_EQ(spawn->getTarget(), nullptr);
}

TEST_F(SpawnTest, CloneAndReverse)
{
    Spawn* spawn = Spawn::create(MoveBy::create(1, Vec2(10, 0)), RotateBy::create(2, 90), nullptr);
    Spawn* copy = spawn->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
    Spawn* backwards = spawn->reverse();
    ASSERT_NE(backwards, nullptr);
    // Copy and reverse each last 2 seconds. The 1-second move inside must be padded in both, or
    // its way back would not line up with the rotation.
    run(Sequence::create(copy, backwards, nullptr));
    tick(0);
    tick(2);
    expectReading(position(node), {10, 0, 0}, "after the copy");
    EXPECT_NEAR(node->getRotationSkewX(), 90, 1e-3);
    tick(2);
    expectReading(position(node), {0, 0, 0}, "after the reverse");
    EXPECT_NEAR(node->getRotationSkewX(), 0, 1e-3);
    EXPECT_EQ(Spawn::create(probe("p", 1), DelayTime::create(1), nullptr)->clone(), nullptr);
}

// --- Repeat ---------------------------------------------------------------------------------

using RepeatTest = ActionRunner;

// A step that ends a repetition also starts the next one at 0, so the split at 1 second logs "a
// 1", "a stop", "a start" and "a 0". At 3 seconds no further start may follow, and stopping the
// repeat must not stop the inner action a second time.
TEST_F(RepeatTest, EachRepetitionIsStartedAndStoppedOnceAndTheEndIsExact)
{
    Repeat* repeat = Repeat::create(probe("a", 1), 3);
    ASSERT_NE(repeat, nullptr);
    EXPECT_FLOAT_EQ(repeat->getDuration(), 3.0f);
    repeat->retain();
    run(repeat);
    tick(0);
    // Five half-second steps reach 2.5 of 3 seconds, the last point at which the repeat must still
    // be running.
    for (int i = 0; i < 5; ++i) {
        tick(0.5f);
        EXPECT_FALSE(repeat->isDone()) << i;
    }
    tick(0.5f);
    EXPECT_TRUE(repeat->isDone());
    EXPECT_EQ(journal, (Lines{"a start", "a 0", "a 0.5", "a 1", "a stop", "a start", "a 0", "a 0.5", "a 1", "a stop",
                              "a start", "a 0", "a 0.5", "a 1", "a stop"}));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    repeat->release();
}

// A step of 50 seconds is capped at the end of the repeat but may skip no repetition. Three moves
// of 10 give 30; jumping straight to the last one would leave the node short.
TEST_F(RepeatTest, OneStepCoveringEverythingCompletesEveryRepetition)
{
    node->setPosition(0, 0);
    Repeat* repeat = Repeat::create(MoveBy::create(1, Vec2(10, 0)), 3);
    repeat->retain();
    run(repeat);
    tick(0);
    tick(50);
    expectReading(position(node), {30, 0, 0}, "end");
    EXPECT_TRUE(repeat->isDone());
    repeat->release();

    journal.clear();
    run(Repeat::create(probe("b", 1), 2));
    tick(0);
    tick(50);
    EXPECT_EQ(count("b start"), 2);
    EXPECT_EQ(count("b stop"), 2);
    EXPECT_EQ(count("b 1"), 2);
}

// After 1.25 of 4 seconds one repetition is complete and the next is a quarter done, so x is 10 +
// 2.5. The next step crosses another split and leaves two complete repetitions plus 0.75, or 27.5.
TEST_F(RepeatTest, AStepAcrossASplitCarriesTheRestIntoTheNextRepetition)
{
    node->setPosition(0, 0);
    run(Repeat::create(MoveBy::create(1, Vec2(10, 0)), 4));
    tick(0);
    tick(1.25f);
    expectReading(position(node), {12.5f, 0, 0}, "after 1.25 s");
    tick(1.5f);
    expectReading(position(node), {27.5f, 0, 0}, "after 2.75 s");
}

// Three times no duration is still none, so progress cannot space the calls out. They all run in
// the first step, and a later tick must add nothing because the manager has dropped the repeat.
TEST_F(RepeatTest, FunctionCallRepeatedRunsEveryRepetitionInOneStep)
{
    int calls = 0;
    Repeat* repeat = Repeat::create(CallFunc::create([&calls] { ++calls; }), 3);
    repeat->retain();
    run(repeat);
    tick(0.1f);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(repeat->isDone());
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    tick(0.1f);
    EXPECT_EQ(calls, 3);
    repeat->release();
}

// Zero repetitions is a valid request, not an error. The inner action is not even started, yet the
// repeat must report done so that the manager can drop it.
TEST_F(RepeatTest, ZeroTimesDoesNothingAndIsDone)
{
    Repeat* repeat = Repeat::create(probe("a", 1), 0);
    ASSERT_NE(repeat, nullptr);
    EXPECT_FLOAT_EQ(repeat->getDuration(), 0.0f);
    repeat->retain();
    run(repeat);
    tick(0.1f);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(repeat->isDone());
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    repeat->release();
}

TEST_F(RepeatTest, NullActionIsRefused)
{
    EXPECT_EQ(Repeat::create(nullptr, 3), nullptr);
}

TEST_F(RepeatTest, StopInTheMiddleStopsTheInnerActionOnce)
{
    Repeat* repeat = Repeat::create(probe("a", 1), 3);
    run(repeat);
    tick(0);
    tick(1.5f);
    manager->removeAllActionsFromTarget(node); // no stop from removal
    // The single stop comes from the end of the first repetition, which the 1.5-second step
    // passed. The second repetition was running when it was removed and leaves no stop line.
    EXPECT_EQ(count("a stop"), 1);
    Repeat* other = Repeat::create(probe("b", 1), 3);
    other->startWithTarget(node);
    // Progress 0.2 of three repetitions is 0.6 of the first, so the inner action is running and
    // stop() must reach it exactly once.
    other->update(0.2f);
    other->stop();
    EXPECT_EQ(count("b stop"), 1);
    EXPECT_EQ(other->getTarget(), nullptr);
}

TEST_F(RepeatTest, CloneAndReverse)
{
    node->setPosition(0, 0);
    Repeat* repeat = Repeat::create(MoveBy::create(1, Vec2(10, 0)), 2);
    Repeat* copy = repeat->clone();
    Repeat* backwards = repeat->reverse();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(backwards, nullptr);
    EXPECT_FLOAT_EQ(backwards->getDuration(), 2.0f);
    // The copy carries the node to 20 and the reverse brings it back by two moves of -10. The
    // repetition count must therefore survive both clone and reverse.
    run(Sequence::create(copy, backwards, nullptr));
    tick(0);
    tick(2);
    expectReading(position(node), {20, 0, 0}, "after the copy");
    tick(2);
    expectReading(position(node), {0, 0, 0}, "after the reverse");
    EXPECT_EQ(Repeat::create(probe("p", 1), 2)->clone(), nullptr);
}

// --- RepeatForever --------------------------------------------------------------------------

using RepeatForeverTest = ActionRunner;

TEST_F(RepeatForeverTest, NeverDoneAndCarriesTheOverrun)
{
    node->setPosition(0, 0);
    RepeatForever* forever = RepeatForever::create(MoveBy::create(1, Vec2(100, 0)));
    ASSERT_NE(forever, nullptr);
    run(forever);
    tick(0);
    tick(1.25f);
    expectReading(position(node), {125, 0, 0}, "after 1.25 s");
    EXPECT_FALSE(forever->isDone());
    tick(3.5f); // ends the cycle (200), then whole cycles of the overrun 2.75 are dropped: 0.75 remains
    // Here the node falls behind real time on purpose of the expected values: 4.75 seconds at full
    // count would be 475, but the dropped cycles leave 200 + 75. A Repeat, by contrast, completes
    // each repetition it passes.
    expectReading(position(node), {275, 0, 0}, "after a long step");
    for (int i = 0; i < 10; ++i) tick(0.4f);
    EXPECT_FALSE(forever->isDone());
    EXPECT_EQ(manager->getNumberOfRunningActions(), 1);
}

// The inner action gets its 1 and is started again with no stop in between, unlike in Repeat. The
// update at 0 comes before the carried 0.25, so the new cycle takes its start state first.
TEST_F(RepeatForeverTest, RestartShowsTheStartStateThenTheCarriedTime)
{
    run(RepeatForever::create(probe("a", 1)));
    tick(0);
    tick(1.25f);
    EXPECT_EQ(journal, (Lines{"a start", "a 0", "a 1", "a start", "a 0", "a 0.25"}));
}

// An inner action without length offers no cycle to carry an overrun into. It is started once and
// left alone, yet the outer action still never counts as done.
TEST_F(RepeatForeverTest, ZeroDurationInnerIsNotRestarted)
{
    RepeatForever* forever = RepeatForever::create(probe("a", 0));
    run(forever);
    tick(0.1f);
    tick(0.1f);
    EXPECT_EQ(count("a start"), 1);
    EXPECT_FALSE(forever->isDone());
}

// Stopping clears the outer target but sends no stop to the inner action. Code that relies on the
// inner stop for cleanup will not get it here.
TEST_F(RepeatForeverTest, NullActionIsRefusedAndStopLeavesTheInnerAlone)
{
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    RepeatForever* forever = RepeatForever::create(probe("a", 1));
    forever->startWithTarget(node);
    journal.clear();
    forever->stop();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(forever->getTarget(), nullptr);
}

TEST_F(RepeatForeverTest, CloneAndReverse)
{
    node->setPosition(0, 0);
    RepeatForever* forever = RepeatForever::create(MoveBy::create(1, Vec2(10, 0)));
    RepeatForever* backwards = forever->reverse();
    ASSERT_NE(forever->clone(), nullptr);
    ASSERT_NE(backwards, nullptr);
    run(backwards);
    tick(0);
    tick(2.5f);
    // The step ends the first cycle at -10 with 1.5 seconds over. One whole cycle of that is
    // dropped, and the remaining 0.5 adds -5.
    expectReading(position(node), {-15, 0, 0}, "reverse after 2.5 s");
    EXPECT_EQ(RepeatForever::create(probe("p", 1))->clone(), nullptr);
}

// --- TargetedAction and ExtraAction ---------------------------------------------------------

using TargetedActionTest = ActionRunner;

// The action runs under one node but changes another. The manager steps it through node, while the
// inner move is applied to other, so both positions are checked.
TEST_F(TargetedActionTest, ChangesTheForcedNodeAndKeepsItsOwnTarget)
{
    Node* other = makeNode();
    node->setPosition(0, 0);
    other->setPosition(0, 0);
    TargetedAction* targeted = TargetedAction::create(other, MoveBy::create(1, Vec2(10, 20)));
    ASSERT_NE(targeted, nullptr);
    EXPECT_FLOAT_EQ(targeted->getDuration(), 1.0f);
    targeted->retain();
    run(targeted);
    tick(0);
    tick(1);
    expectReading(position(other), {10, 20, 0}, "forced node");
    expectReading(position(node), {0, 0, 0}, "running node");
    EXPECT_EQ(targeted->getTarget(), node); // stopped, yet its own target stays
    targeted->release();
}

TEST_F(TargetedActionTest, NullActionIsRefusedCloneAndReverseKeepTheForcedNode)
{
    EXPECT_EQ(TargetedAction::create(node, nullptr), nullptr);
    Node* other = makeNode();
    other->setPosition(0, 0);
    TargetedAction* targeted = TargetedAction::create(other, MoveBy::create(1, Vec2(10, 0)));
    // The sequence itself runs on the default node. The other node moving to 10 and back shows
    // that clone and reverse both kept the forced node and did not fall back to the sequence's
    // target.
    run(Sequence::create(targeted->clone(), targeted->reverse(), nullptr));
    tick(0);
    tick(1);
    expectReading(position(other), {10, 0, 0}, "after the copy");
    tick(1);
    expectReading(position(other), {0, 0, 0}, "after the reverse");
    EXPECT_EQ(TargetedAction::create(other, probe("p", 1))->clone(), nullptr);
}

// The filler reports done before it has ever been started. Its clone is a new object and its
// reverse is not null, so an empty partner does not make copying or reversing fail.
TEST_F(ActionIntervalTest, ActionIntervalExtraActionIsAnEmptyFiller)
{
    ExtraAction* extra = ExtraAction::create();
    ASSERT_NE(extra, nullptr);
    EXPECT_FLOAT_EQ(extra->getDuration(), 0.0f);
    EXPECT_TRUE(extra->isDone());
    ASSERT_NE(extra->clone(), nullptr);
    EXPECT_NE(extra->clone(), extra);
    ASSERT_NE(extra->reverse(), nullptr);
}

} // namespace engine
