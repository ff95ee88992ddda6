/*
 * Checks that easing actions reshape the progress they pass to the action inside them. For each
 * row of a table, a recording action is wrapped in an ease, the ease is stepped by its own clock,
 * and the recorded values are compared with the expected tween curve. The same table drives the
 * checks of reverse, clone and a null inner action. The remaining tests use single eases, several
 * of them moving a node through an action manager. Actions are autoreleased, so plain pointers to
 * them are good only until the pool is cleared in tear-down.
 */
#include "engine/scene/ActionEase.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Node.h"
#include "engine/scene/TweenFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

namespace engine {

namespace {

// Records every progress it receives and whether it was started or stopped; can be copied and reversed.
class Recorder : public ActionInterval {
public:
    static Recorder* create(float duration)
    {
        auto* recorder = new Recorder();
        recorder->initWithDuration(duration);
        recorder->autorelease();
        return recorder;
    }
    // Only the duration is carried over; the copy starts with no recorded progress, no stops and
    // the reversed flag unset.
    Recorder* clone() const override { return create(_duration); }
    // The flag is what lets a test tell a reversed inner action from a mere copy.
    Recorder* reverse() const override
    {
        Recorder* backwards = create(_duration);
        backwards->reversed = true;
        return backwards;
    }
    void update(float t) override { progress.push_back(t); }
    // Counts the call and then runs the base version, which the stop test needs because it also
    // expects the target to be cleared.
    void stop() override
    {
        ++stops;
        ActionInterval::stop();
    }

    std::vector<float> progress;
    int stops = 0;
    bool reversed = false;
};

// An interval action that can be neither copied nor reversed.
class Opaque : public ActionInterval {
public:
    static Opaque* create()
    {
        auto* opaque = new Opaque();
        opaque->initWithDuration(1);
        opaque->autorelease();
        return opaque;
    }
};

// One row of the table. std::function lets plain tween functions and lambdas with a bound rate
// share a column.
struct EaseCase {
    const char* name;
    // Wraps the given action in the ease under test; eases that take a rate get it inside the
    // lambda.
    std::function<ActionEase*(ActionInterval*)> make;
    std::function<float(float)> curve;
    // The class and curve its reverse must have.
    const std::type_info* reverseType;
    std::function<float(float)> reverseCurve;
};

// GoogleTest prints a parameter through this operator, so a failure shows the row's name.
std::ostream& operator<<(std::ostream& out, const EaseCase& c)
{
    return out << c.name;
}

// The three eases with a rate reverse into their own class with the rate inverted: 3 becomes 1/3
// and 2 becomes 0.5. The exponential, bounce and back eases swap In and Out, while the quintic and
// cubic ones keep both class and curve.
const EaseCase kCases[] = {
    {"EaseIn", [](ActionInterval* a) { return EaseIn::create(a, 3); }, [](float t) { return easeIn(t, 3); },
     &typeid(EaseIn), [](float t) { return easeIn(t, 1.0f / 3); }},
    {"EaseOut", [](ActionInterval* a) { return EaseOut::create(a, 2); }, [](float t) { return easeOut(t, 2); },
     &typeid(EaseOut), [](float t) { return easeOut(t, 0.5f); }},
    {"EaseInOut", [](ActionInterval* a) { return EaseInOut::create(a, 2); }, [](float t) { return easeInOut(t, 2); },
     &typeid(EaseInOut), [](float t) { return easeInOut(t, 0.5f); }},
    {"EaseExponentialIn", [](ActionInterval* a) { return EaseExponentialIn::create(a); }, expoEaseIn,
     &typeid(EaseExponentialOut), expoEaseOut},
    {"EaseExponentialOut", [](ActionInterval* a) { return EaseExponentialOut::create(a); }, expoEaseOut,
     &typeid(EaseExponentialIn), expoEaseIn},
    {"EaseBounceIn", [](ActionInterval* a) { return EaseBounceIn::create(a); }, bounceEaseIn, &typeid(EaseBounceOut),
     bounceEaseOut},
    {"EaseBounceOut", [](ActionInterval* a) { return EaseBounceOut::create(a); }, bounceEaseOut,
     &typeid(EaseBounceIn), bounceEaseIn},
    {"EaseBackIn", [](ActionInterval* a) { return EaseBackIn::create(a); }, backEaseIn, &typeid(EaseBackOut),
     backEaseOut},
    {"EaseBackOut", [](ActionInterval* a) { return EaseBackOut::create(a); }, backEaseOut, &typeid(EaseBackIn),
     backEaseIn},
    {"EaseQuinticActionIn", [](ActionInterval* a) { return EaseQuinticActionIn::create(a); }, quinticEaseIn,
     &typeid(EaseQuinticActionIn), quinticEaseIn},
    {"EaseCubicActionOut", [](ActionInterval* a) { return EaseCubicActionOut::create(a); }, cubicEaseOut,
     &typeid(EaseCubicActionOut), cubicEaseOut},
};

class ActionEaseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A manager of the test's own, so time advances only through tick().
        manager = new ActionManager();
        node = Node::create();
        // Holds the node beyond the reference that the autorelease pool will drop.
        node->retain();
    }
    void TearDown() override
    {
        manager->release();
        node->release();
        // Comes last: once the manager and the fixture have let go, clearing the pool drops the
        // references left by create().
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    void tick(float dt) { manager->update(dt); }

    ActionManager* manager = nullptr;
    Node* node = nullptr;
};

// Drives an ease through its own clock at the given progress points (duration 1).
std::vector<float> progressSeen(ActionEase* ease, Recorder* inner, Node* target, const std::vector<float>& points)
{
    ease->startWithTarget(target);
    float previous = 0.0f;
    for (float point : points) {
        // step() takes a time difference, not a position: the points 0, 0.25 and 0.5 become steps
        // of 0, 0.25 and 0.25. With a duration of 1, elapsed time equals progress.
        ease->step(point - previous);
        previous = point;
    }
    return inner->progress;
}

} // namespace

class ActionEaseCurveTest : public ActionEaseFixture, public ::testing::WithParamInterface<EaseCase> {};

TEST_P(ActionEaseCurveTest, InnerActionReceivesTheReshapedProgress)
{
    Recorder* inner = Recorder::create(1);
    ActionEase* ease = GetParam().make(inner);
    ASSERT_NE(ease, nullptr);
    EXPECT_EQ(ease->getInnerAction(), inner);
    EXPECT_FLOAT_EQ(ease->getDuration(), 1.0f);
    const std::vector<float> seen = progressSeen(ease, inner, node, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f});
    const std::vector<float> points = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    ASSERT_EQ(seen.size(), points.size());
    // Quarters are exact in float, so the steps add up without rounding and the tolerance can be
    // tight. The reverse test uses 0.3 and 0.6, which are not exact, and allows 1e-5.
    for (size_t i = 0; i < points.size(); ++i) EXPECT_NEAR(seen[i], GetParam().curve(points[i]), 1e-6f) << points[i];
    EXPECT_TRUE(ease->isDone());
    EXPECT_TRUE(inner->getElapsed() == 0.0f); // the inner action is only updated, never stepped
}

TEST_P(ActionEaseCurveTest, ReverseIsTheCounterpartAroundTheInnerReverse)
{
    Recorder* inner = Recorder::create(1);
    ActionEase* ease = GetParam().make(inner);
    ActionInterval* backwards = ease->reverse();
    ASSERT_NE(backwards, nullptr);
    // typeid on the dereferenced pointer gives the dynamic class, not the declared ActionInterval.
    EXPECT_EQ(typeid(*backwards), *GetParam().reverseType);
    auto* backwardsEase = dynamic_cast<ActionEase*>(backwards);
    ASSERT_NE(backwardsEase, nullptr);
    auto* reversedInner = dynamic_cast<Recorder*>(backwardsEase->getInnerAction());
    ASSERT_NE(reversedInner, nullptr);
    EXPECT_TRUE(reversedInner->reversed);
    const std::vector<float> seen = progressSeen(backwardsEase, reversedInner, node, {0.0f, 0.3f, 0.6f});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[1], GetParam().reverseCurve(0.3f), 1e-5f);
    EXPECT_NEAR(seen[2], GetParam().reverseCurve(0.6f), 1e-5f);
}

TEST_P(ActionEaseCurveTest, CloneIsTheSameClassAroundACopy)
{
    // A duration of 2 differs from the 1 used elsewhere, so the copy must have taken it from the
    // inner action.
    Recorder* inner = Recorder::create(2);
    ActionEase* ease = GetParam().make(inner);
    ActionInterval* copy = ease->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(typeid(*copy), typeid(*ease));
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
    auto* copyEase = dynamic_cast<ActionEase*>(copy);
    ASSERT_NE(copyEase, nullptr);
    EXPECT_NE(copyEase->getInnerAction(), inner);
    // Opaque overrides neither clone nor reverse. An ease that cannot get a second inner action
    // must answer null, not an ease around nothing.
    EXPECT_EQ(GetParam().make(Opaque::create())->clone(), nullptr);
    EXPECT_EQ(GetParam().make(Opaque::create())->reverse(), nullptr);
}

TEST_P(ActionEaseCurveTest, NullInnerActionIsRefused)
{
    EXPECT_EQ(GetParam().make(nullptr), nullptr);
}

// GoogleTest needs unique names of letters and digits here, so keep the table's name column to
// that.
INSTANTIATE_TEST_SUITE_P(All, ActionEaseCurveTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EaseCase>& info) { return std::string(info.param.name); });

using ActionEaseTest = ActionEaseFixture;

TEST_F(ActionEaseTest, EaseOutMoveAtHalfTime)
{
    node->setPosition(0, 0);
    manager->addAction(EaseOut::create(MoveBy::create(1, Vec2(100, 0)), 2), node, false);
    // A zero tick starts the action at progress 0 before any measured time passes.
    tick(0);
    tick(0.5f);
    // Rate 2 turns progress 0.5 into 0.5^(1/2), about 0.707, so the node stands near x = 70.7.
    EXPECT_NEAR(node->getPosition().x, 100 * std::sqrt(0.5f), 1e-3);
    tick(0.5f);
    EXPECT_NEAR(node->getPosition().x, 100, 1e-3);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

TEST_F(ActionEaseTest, ExponentialInStopsATenthShort)
{
    node->setPosition(0, 0);
    manager->addAction(EaseExponentialIn::create(MoveBy::create(1, Vec2(100, 0))), node, false);
    tick(0);
    tick(1);
    // The curve yields 0.999 at time 1, so a move of 100 ends at 99.9; this pins that the end is
    // not rounded up to 1.
    EXPECT_NEAR(node->getPosition().x, 99.9f, 1e-3);
}

TEST_F(ActionEaseTest, EaseInReverseHasTheInverseRateAroundTheReversedMove)
{
    node->setPosition(0, 0);
    EaseIn* backwards = EaseIn::create(MoveBy::create(1, Vec2(100, 0)), 3)->reverse();
    ASSERT_NE(backwards, nullptr);
    EXPECT_FLOAT_EQ(backwards->getRate(), 1.0f / 3);
    manager->addAction(backwards, node, false);
    tick(0);
    tick(0.5f);
    // The reversed move heads for -100 and the rate is now 1/3: 0.5^(1/3) is about 0.794, so x is
    // near -79.4.
    EXPECT_NEAR(node->getPosition().x, -100 * std::pow(0.5f, 1.0f / 3), 1e-3);
    tick(0.5f);
    EXPECT_NEAR(node->getPosition().x, -100, 1e-3);
}

TEST_F(ActionEaseTest, RateIsKeptByTheClone)
{
    EaseInOut* ease = EaseInOut::create(Recorder::create(1), 2.5f);
    EXPECT_FLOAT_EQ(ease->getRate(), 2.5f);
    EXPECT_FLOAT_EQ(ease->clone()->getRate(), 2.5f);
}

TEST_F(ActionEaseTest, StopStopsTheInnerActionToo)
{
    Recorder* inner = Recorder::create(1);
    EaseIn* ease = EaseIn::create(inner, 2);
    ease->startWithTarget(node);
    EXPECT_EQ(inner->getTarget(), node);
    // One stop on the ease must reach the inner action exactly once and leave both without a
    // target.
    ease->stop();
    EXPECT_EQ(inner->stops, 1);
    EXPECT_EQ(inner->getTarget(), nullptr);
    EXPECT_EQ(ease->getTarget(), nullptr);
}

TEST_F(ActionEaseTest, NullTargetIsRefused)
{
    Recorder* inner = Recorder::create(1);
    EaseOut* ease = EaseOut::create(inner, 2);
    // The refusal must happen before the inner action is started, so neither of the two may keep a
    // target.
    ease->startWithTarget(nullptr);
    EXPECT_EQ(ease->getOriginalTarget(), nullptr);
    EXPECT_EQ(inner->getOriginalTarget(), nullptr);
}

TEST_F(ActionEaseTest, OvershootingEaseCarriesTheInnerActionPastItsEnd)
{
    // A back-out ease passes 1 before settling: the sequence inside it extrapolates its second move.
    node->setPosition(0, 0);
    // Two moves of one second make the sequence, and so the ease around it, last 2 seconds; 1.6
    // seconds is progress 0.8.
    Sequence* sequence = Sequence::create(MoveBy::create(1, Vec2(100, 0)), MoveBy::create(1, Vec2(0, 100)), nullptr);
    manager->addAction(EaseBackOut::create(sequence), node, false);
    tick(0);
    tick(1.6f); // backEaseOut(0.8) is about 1.06: past the end of the second move
    EXPECT_NEAR(node->getPosition().x, 100, 1e-3);
    EXPECT_GT(node->getPosition().y, 100);
    // Reaches 2 seconds in all, where the curve is back at 1 and the second move returns to its
    // exact end.
    tick(0.4f);
    EXPECT_NEAR(node->getPosition().x, 100, 1e-3);
    EXPECT_NEAR(node->getPosition().y, 100, 1e-3);
}

} // namespace engine
