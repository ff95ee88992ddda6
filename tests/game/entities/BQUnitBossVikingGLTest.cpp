/*
 * Flies, lands and kills a viking dragon on a bench stepped frame by frame, and checks that its
 * body, its front object and its rider stay in step. Each test builds its dragon through the unit
 * factory, starts a move or an animation, steps some frames and then reads the shown animations,
 * positions, shadow and sounds. A listener notes the frame of each flying event, so the tests can
 * measure when it comes and how often. The last test repeats the moves on a dragon that has
 * neither rider nor shadow.
 */
#include "game/entities/BQUnitBossViking.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "game/entities/BQUnitBossVikingRider.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQLayerEntities.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Viking dragons on the skill bench, with their riders, the three-frame "toFly" and "outFly" and a shadow.
class BQUnitBossVikingGLTest : public bqtest::SkillBench {
protected:
    // One list serves the dragon, its front object, its rider and the animations registered in
    // SetUp, so a name added here is available to all of them.
    static constexpr const char* kParts[] = {"idle", "walk", "toFly", "outFly", "death", "stand", "roar"};

    void writeLevelFiles() override
    {
        ValueMap rider = withAnimations({{"walk_type", Value(2)}}, {std::begin(kParts), std::end(kParts)});
        writeAssetPlist("units_settings.plist", {{"units", Value(ValueMap{{"viking_boss_dragon_rider", Value(rider)}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        for (const char* name : kParts) addAnimation(name, 3);
        // The frame number is stored, not just the fact, so that a test can work out how long
        // after another moment the event came.
        _listener = scene()->getEventDispatcher()->addCustomEventListener(
            "bq_event_boss_viking_flying", [this](engine::EventCustom*) { _flyingEvents.push_back(_frame); });
    }

    void TearDown() override
    {
        // The listener's function holds a pointer to this fixture, so it has to go before the
        // fixture does.
        scene()->getEventDispatcher()->removeEventListener(_listener);
        SkillBench::TearDown();
    }

    // The flags leave out the rider, the shadow or the sounds by leaving out their settings, which
    // is how a dragon without them is made.
    BQUnitBossViking* viking(bool withRider, bool withShadow, bool withSounds, const Vec2& position = Vec2(400, 300))
    {
        ValueMap settings = withAnimations({{"walk_type", Value(2)}, {"health", Value(500)}, {"height", Value(60)},
                                            {"is_boss", Value(true)}},
                                           {std::begin(kParts), std::end(kParts)});
        // The front object gets the same animation names under its own key, so it can follow each
        // animation of the body.
        settings["animations_front"] = withAnimations({}, {std::begin(kParts), std::end(kParts)}).at("animations");
        if (withRider) {
            settings["units"] = Value(ValueMap{{"units", Value(ValueVector{Value(ValueMap{
                {"key", Value("viking_boss_dragon_rider")}, {"position", bqtest::point(0, -45)}})})}});
        }
        if (withShadow) settings["shadow"] = Value(ValueMap{{"sprite", Value("bench_0001.png")}});
        if (withSounds) {
            settings["sound_flying"] = Value(ValueMap{{"id", Value("flap")}});
            settings["sound_takeoff"] = Value(ValueMap{{"id", Value("whoosh")}});
            settings["sound_landing"] = Value(ValueMap{{"id", Value("thud")}});
        }
        BQUnit* unit = BQUnitFactory::getInstance()->create("viking_boss_dragon", settings, position, nullptr, 0, 0, 0, 1);
        EXPECT_NE(unit, nullptr);
        if (unit == nullptr) return nullptr;
        // The unit is put into the entity layer and then registered with the scene. The factory's
        // result is checked before that, since both calls use it.
        entities()->addChild(unit);
        scene()->registerEntity(unit);
        return dynamic_cast<BQUnitBossViking*>(unit);
    }

    void step(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            // Counted up before the step, so an event posted during a frame is stored with that
            // frame's number.
            ++_frame;
            stepFrames(1);
        }
    }

    int _frame = 0;
    std::vector<int> _flyingEvents;
    engine::EventListenerCustom* _listener = nullptr;
};

// Follows a take-off through its stages: "toFly" on all three parts, then the walk, then the rise,
// and one event at its end. The rider's seat, the shadow and the order of the sounds are checked
// on the way.
TEST_F(BQUnitBossVikingGLTest, ATakeOffPostsOneFlyingEventOnceItHasRisen)
{
    BQUnitBossViking* boss = viking(true, true, true);
    ASSERT_NE(boss, nullptr);
    auto* rider = dynamic_cast<BQUnitBossVikingRider*>(boss->getRider());
    ASSERT_NE(rider, nullptr);
    EXPECT_EQ(boss->getFrontObject()->getAnchorPoint(), Vec2(0.5f, 0.26f));
    EXPECT_EQ(boss->getFrontObject()->getPosition(), Vec2(0, 0));
    EXPECT_EQ(rider->getPosition(), Vec2(0, -45)) << "idling with \"idle\"";
    ASSERT_NE(boss->getShadow(), nullptr);
    boss->playIdleAnimation();
    EXPECT_FALSE(boss->getShadow()->isVisible()) << "the shadow is hidden on the ground";
    // Drops what was played while the dragon was set up, so the first sound in the list is the
    // take-off's.
    sounds().played.clear();

    boss->takeOff();
    step(1);
    EXPECT_EQ(shownAnimation(boss), "toFly");
    EXPECT_EQ(shownAnimation(boss->getFrontObject()), "toFly");
    EXPECT_EQ(shownAnimation(rider), "toFly");
    int toFlyEnd = 0;
    // Looks for the first frame that shows the walk and gives up after 30, so a dragon stuck in
    // "toFly" fails at the assertion below and doesn't loop forever.
    for (int i = 0; i < 30 && toFlyEnd == 0; ++i) {
        step(1);
        if (shownAnimation(boss) == "walk") toFlyEnd = _frame;
    }
    ASSERT_GT(toFlyEnd, 0) << "the walk follows \"toFly\"";
    EXPECT_EQ(rider->getPosition(), Vec2(0, -20)) << "flying, the rider sits as it walks";
    EXPECT_TRUE(boss->getShadow()->isVisible());
    // The rise takes 0.678 s, about 41 frames at 60 a second, so 60 frames are enough for it to
    // end.
    step(60);
    ASSERT_EQ(_flyingEvents.size(), 1u);
    // 0.678 s after the walk took over, within the frame the walk was first seen in.
    EXPECT_NEAR((_flyingEvents[0] - toFlyEnd) * kFrame, BQUnitBossViking::kRiseSeconds, 1.5 * kFrame);
    EXPECT_FLOAT_EQ(boss->getShadow()->getScale(), 1.0f);
    step(60);
    EXPECT_EQ(_flyingEvents.size(), 1u) << "posted once";
    ASSERT_GE(sounds().played.size(), 2u);
    EXPECT_EQ(sounds().played[0], "whoosh");
    EXPECT_EQ(sounds().played[1], "flap") << "the walk's sound";
}

// Lands one dragon facing each way. The step of 25 points has to follow the facing: to the right x
// grows by 25, and flipped it shrinks by 25.
TEST_F(BQUnitBossVikingGLTest, ALandingStepsTwentyFivePointsAlongTheFacingThenIdles)
{
    for (bool flipped : {false, true}) {
        BQUnitBossViking* boss = viking(true, true, false, Vec2(flipped ? 600 : 300, 300));
        ASSERT_NE(boss, nullptr);
        boss->flipX(flipped);
        const float x = boss->getPositionX();
        boss->land();
        step(1);
        EXPECT_EQ(shownAnimation(boss), "outFly");
        EXPECT_EQ(shownAnimation(boss->getFrontObject()), "outFly");
        EXPECT_EQ(boss->getRider()->getPosition(), Vec2(0, -45));
        step(12);
        EXPECT_EQ(shownAnimation(boss), "idle") << "the idle follows \"outFly\" at once";
        step(70);
        EXPECT_NEAR(boss->getPositionX() - x, flipped ? -25.0f : 25.0f, 0.01f);
        // On the ground the shadow is twice its size in flight, and hidden.
        EXPECT_FLOAT_EQ(boss->getShadow()->getScale(), 2.0f);
        EXPECT_FALSE(boss->getShadow()->isVisible());
    }
    EXPECT_TRUE(sounds().played.empty()) << "without sound settings the boss plays none of its own";
}

// Covers a single animation played on all parts with a callback, a rider with its own idle
// animation, and what death does to the parts.
TEST_F(BQUnitBossVikingGLTest, PartsAnimationsAndTheRidersIdle)
{
    BQUnitBossViking* boss = viking(true, true, true);
    ASSERT_NE(boss, nullptr);
    auto* rider = dynamic_cast<BQUnitBossVikingRider*>(boss->getRider());
    ASSERT_NE(rider, nullptr);
    int called = 0;
    boss->playPartsAnimation("roar", [&called] { ++called; });
    step(1);
    EXPECT_EQ(shownAnimation(boss), "roar");
    EXPECT_EQ(shownAnimation(boss->getFrontObject()), "roar");
    EXPECT_EQ(shownAnimation(rider), "roar");
    // The callback must have come exactly once by the time the three frames have played, although
    // three parts played them.
    step(12);
    EXPECT_EQ(called, 1);

    // An odd position that no animation uses. With "stand" as its idle the rider keeps it, whereas
    // with "idle" it would be moved to (0, -45).
    rider->setPosition(Vec2(3, 4));
    rider->setRiderIdleAnimation("stand");
    EXPECT_EQ(rider->getRiderIdleAnimation(), "stand");
    boss->playIdleAnimation();
    step(20);
    EXPECT_EQ(shownAnimation(rider), "stand");
    EXPECT_EQ(rider->getPosition(), Vec2(3, 4));

    boss->kill(true, false, nullptr);
    // Checked before any frame is stepped: the front object and the rider disappear with the kill
    // itself, and only the body goes on to show "death".
    EXPECT_FALSE(boss->getFrontObject()->isVisible());
    EXPECT_FALSE(rider->isVisible());
    step(1);
    EXPECT_EQ(shownAnimation(boss), "death");
}

// The same moves must work when getRider() and getShadow() return null, and the event and the
// 25-point step must not depend on either.
TEST_F(BQUnitBossVikingGLTest, AVikingWithoutRiderOrShadowStillFliesAndLands)
{
    BQUnitBossViking* boss = viking(false, false, false);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->getRider(), nullptr);
    EXPECT_EQ(boss->getShadow(), nullptr);
    const float x = boss->getPositionX();
    boss->takeOff();
    step(60);
    EXPECT_EQ(_flyingEvents.size(), 1u);
    boss->land();
    step(80);
    EXPECT_NEAR(boss->getPositionX() - x, 25.0f, 0.01f);
    EXPECT_EQ(shownAnimation(boss), "idle");
    // A null callback is allowed here, so the animation has to end without calling anything.
    boss->playPartsAnimation("roar", nullptr);
    step(12);
    boss->kill(true, false, nullptr);
    EXPECT_FALSE(boss->getFrontObject()->isVisible());
}

} // namespace
