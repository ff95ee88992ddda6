/*
 * Checks a mine from arming to blast: when it looks for units, which ones set it off, whom the
 * blast strikes and what it leaves behind. The tests place units and a mine around one point, step
 * frames, then read the units' health and whether the mine still has a parent, since an exploded
 * mine leaves the scene. Most numbers follow from the 0.3 s between checks, which is 18 steps, and
 * from areas given as full widths, so that 80 reaches 40 to each side. Units and mines are
 * retained where a test reads them after they may have left the scene.
 */
#include "game/objects/BQCOMine.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kMine(400, 300);

class BQCOMineGLTest : public bqtest::ObjectBench {
protected:
    BQUnit* unitAt(const Vec2& position, const ValueMap& extra = {})
    {
        // Speed 0 keeps the unit where it was put, and 100 health makes one blast of 10 show as
        // 90. Entries in extra replace these defaults.
        ValueMap settings{{"army_type", Value(0)}, {"health", Value(100)}, {"walk_type", Value(2)}, {"speed", Value(0)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        BQUnit* unit = placeUnit(settings, position);
        EXPECT_NE(unit, nullptr);
        return unit;
    }
    static ValueMap decal(const char* mark, const char* layer)
    {
        // The animation's end does not destroy the effect, so it is still there to be found by its
        // mark after the mine has gone.
        return {{"key", Value("fx_with_animation")}, {"animations", runAnimation()}, {"destroy_after_anim", Value(false)},
                {"bench_mark", Value(mark)}, {"layer", Value(layer)}};
    }
    // A still mine: armed at once, 80 wide, 10 damage.
    static ValueMap mine(const ValueMap& extra)
    {
        ValueMap settings{{"key", Value("mine")}, {"single_frame", Value("bench_spark.png")}, {"damage_area", Value(80)},
                          {"damage", Value(10)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }
    BQCOMine* placeMine(const ValueMap& settings, const Vec2& position = kMine)
    {
        // A refused object and one of another class both end up as null here. The expectation
        // reports that but does not stop the test.
        auto* object = dynamic_cast<BQCOMine*>(place(settings, position));
        EXPECT_NE(object, nullptr);
        return object;
    }
};

TEST_F(BQCOMineGLTest, ItLooksForAUnitEveryEighteenStepsWithTheDefaultTickToo)
{
    for (const ValueMap& extra : {ValueMap{}, ValueMap{{"tick_time", Value(0.3f)}}}) {
        SCOPED_TRACE(extra.empty() ? "no tick_time" : "tick_time 0.3");
        BQUnit* first = unitAt(kMine);
        BQCOMine* early = placeMine(mine(extra));
        ASSERT_TRUE(early->isArmed());
        // The unit is there from the beginning, so the first check, 0.3 s or 18 steps after
        // placing, already sets the mine off.
        EXPECT_EQ(framesUntilRemoved(early, 60), 18);
        EXPECT_EQ(first->getHealth(), 90);
        // The unit has to go, or it would set off the next mine at its first check.
        scene()->removeEntity(first);

        BQCOMine* late = placeMine(mine(extra));
        // Twenty steps let the check at step 18 pass with nobody near. The next one comes at step
        // 36, 16 steps after the unit appears.
        stepFrames(20);
        BQUnit* second = unitAt(kMine);
        EXPECT_EQ(framesUntilRemoved(late, 60), 16) << "at the second check, step 36";
        EXPECT_EQ(second->getHealth(), 90);
        scene()->removeEntity(second);
    }
}

TEST_F(BQCOMineGLTest, TheTriggerIsAnEllipseOfNodePositionsAndTheDamageOneOfFloorPositions)
{
    struct Case {
        const char* name;
        ValueMap extra;
        Vec2 offset;
        bool triggers;
        int health;
    };
    // The ellipse is 80 wide and 56 high, so it reaches 40 sideways and 28 upwards. With
    // "find_area" 160 the trigger reaches 80 sideways while the blast still reaches 40, so a unit
    // 70 away sets the mine off unhurt.
    const std::vector<Case> cases = {
        {"40 beside is on the border", {}, Vec2(40, 0), true, 90},
        {"29 above is out of 56", {}, Vec2(0, 29), false, 100},
        {"28 above is in", {}, Vec2(0, 28), true, 90},
        {"a wider trigger, out of the blast", {{"find_area", Value(160)}}, Vec2(70, 0), true, 100},
        {"a flyer", {{"bench_flyer", Value(true)}}, Vec2(0, 0), true, 90},
        {"a flyer, not for flyers", {{"targets_flying_units", Value(false)}, {"bench_flyer", Value(true)}}, Vec2(0, 0),
         false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The "bench_flyer" entry is read here by the test itself, to decide whether the unit
        // flies.
        BQUnit* unit = unitAt(kMine + c.offset, {{"flying", Value(BQUtils::getValue(c.extra, "bench_flyer").asBool())}});
        BQCOMine* object = placeMine(mine(c.extra));
        // The mine may explode within the 19 steps; the extra reference keeps it valid for the
        // getParent calls below.
        object->retain();
        stepFrames(19);
        EXPECT_EQ(object->getParent() == nullptr, c.triggers);
        EXPECT_EQ(unit->getHealth(), c.health);
        // A mine that was not set off is still in the scene and would go on looking for units
        // during the next case.
        if (object->getParent() != nullptr) object->removeFromParentAndCleanup(true);
        object->release();
        scene()->removeEntity(unit);
    }
}

TEST_F(BQCOMineGLTest, AFlyerThatCannotTriggerItIsStillStruckWhenAWalkerDoes)
{
    BQUnit* flyer = unitAt(kMine, {{"flying", Value(true)}});
    BQCOMine* object = placeMine(mine({{"targets_flying_units", Value(false)}, {"max_units", Value(-1)}}));
    // Forty steps cover the checks at 18 and 36, and the flyer in the very middle sets off
    // neither.
    stepFrames(40);
    ASSERT_NE(object->getParent(), nullptr);
    BQUnit* walker = unitAt(kMine + Vec2(10, 0));
    EXPECT_GT(framesUntilRemoved(object, 40), 0);
    EXPECT_EQ(flyer->getHealth(), 90);
    EXPECT_EQ(walker->getHealth(), 90);
}

TEST_F(BQCOMineGLTest, MaxUnitsLimitsTheBlastZeroAndOneToTheFirst)
{
    struct Case {
        int maxUnits;
        int struck;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{-1, 5}}) {
        SCOPED_TRACE(c.maxUnits);
        std::vector<BQUnit*> crowd;
        // The five stand 0 to 20 to the side, all within the blast's reach of 40, so only
        // "max_units" decides how many are struck.
        for (int i = 0; i < 5; ++i) crowd.push_back(unitAt(kMine + Vec2(static_cast<float>(i * 5), 0)));
        BQCOMine* object = placeMine(mine({{"max_units", Value(c.maxUnits)}}));
        EXPECT_GT(framesUntilRemoved(object, 40), 0);
        int struck = 0;
        for (BQUnit* unit : crowd) {
            struck += unit->getHealth() < 100 ? 1 : 0;
            scene()->removeEntity(unit);
        }
        EXPECT_EQ(struck, c.struck);
    }
}

TEST_F(BQCOMineGLTest, AKillingBlastMakesAUnitBurstButABossOnlyTakesTheDamage)
{
    const ValueMap burst{{"key", Value("fx_with_animation")}, {"animations", runAnimation()},
                         {"destroy_after_anim", Value(false)}, {"bench_mark", Value("burst")}};
    BQUnit* weak = unitAt(kMine, {{"health", Value(30)}, {"fx_unit_explode", Value(burst)}});
    // The boss carries the same burst effect and dies of the same 40 damage against 30 health, so
    // a count of one burst instead of two shows that being a boss prevents it.
    BQUnit* boss = unitAt(kMine, {{"health", Value(30)}, {"is_boss", Value(true)}, {"fx_unit_explode", Value(burst)}});
    boss->retain();
    weak->retain();
    BQCOMine* object = placeMine(mine({{"damage", Value(40)}, {"max_units", Value(-1)}}));
    EXPECT_GT(framesUntilRemoved(object, 40), 0);
    EXPECT_TRUE(weak->isDead());
    EXPECT_TRUE(boss->isDead());
    EXPECT_EQ(markedObjects("", "burst").size(), 1u) << "only the plain unit bursts";
    boss->release();
    weak->release();
}

TEST_F(BQCOMineGLTest, WhenItsTimeRunsOutItExplodesOnNobodyAndLeavesItsHitAndDecal)
{
    BQUnit* far = unitAt(kMine + Vec2(300, 0));
    BQCOMine* object = placeMine(mine({{"duration", Value(5.0f)}, {"hit", Value(decal("hit", "top"))},
                                       {"decal", Value(decal("decal", "decals"))}}));
    // Five seconds are 300 frames. The unit 300 away is outside the trigger, so only the duration
    // can end the mine.
    EXPECT_NEAR(framesUntilRemoved(object, 400), 300, 1);
    EXPECT_EQ(far->getHealth(), 100);
    // These counts are asserted because front() below must not be called on an empty list.
    ASSERT_EQ(markedObjects("top", "hit").size(), 1u);
    ASSERT_EQ(markedObjects("decals", "decal").size(), 1u);
    EXPECT_EQ(markedObjects("decals", "decal").front()->getPosition(), kMine);
}

TEST_F(BQCOMineGLTest, AWalkingMineGoesToWhereTheUnitStoodAndExplodesThere)
{
    BQUnit* unit = unitAt(kMine + Vec2(-60, 0));
    BQCOMine* object = placeMine(mine({{"got_to_target", Value(true)}, {"speed", Value(60)}, {"find_area", Value(200)},
                                       {"damage_area", Value(20)}}));
    // The first check, at step 18, finds the unit 60 to the left, within the reach of 100, and the
    // mine sets off.
    stepFrames(18);
    EXPECT_FALSE(object->isArmed()) << "walking";
    EXPECT_TRUE(object->isFlippedX()) << "to its left";
    // Moving the unit now tells a target point fixed at the check from one that follows the unit.
    unit->setPosition(kMine + Vec2(-200, 0));
    object->retain();
    // At 60 points a second the 60 points take 60 steps, so after 58 the mine is still two short
    // of its goal; four more bring it there.
    stepFrames(58);
    ASSERT_NE(object->getParent(), nullptr);
    EXPECT_NEAR(object->getPositionX(), kMine.x - 58.0f, 2.0f);
    stepFrames(4);
    EXPECT_EQ(object->getParent(), nullptr) << "a second later, where the unit stood";
    EXPECT_EQ(object->getPosition(), kMine + Vec2(-60, 0));
    EXPECT_EQ(unit->getHealth(), 100) << "it moved on";
    object->release();
}

TEST_F(BQCOMineGLTest, AnimatedMinesArmAfterTheirStartAndFaultyOnesAreTold)
{
    ValueMap described = mine({});
    Value animated = animations({{"start", "bench_short"}, {"loop", "bench_run"}});
    animated.asValueMap()["animation_start"] = Value("start");
    animated.asValueMap()["animation_loop"] = Value("loop");
    described["animations"] = animated;
    BQCOMine* armedLater = placeMine(described);
    EXPECT_FALSE(armedLater->isArmed());
    // The start lasts 30 frames: at 28 the mine is still unarmed, at 32 it is armed and shows its
    // loop.
    stepFrames(28);
    EXPECT_FALSE(armedLater->isArmed());
    stepFrames(4);
    EXPECT_TRUE(armedLater->isArmed()) << "after the 0.5 s start";
    EXPECT_EQ(shownAnimation(armedLater), "bench_run");

    ValueMap noLoop = described;
    noLoop["animations"].asValueMap().erase("animation_loop");
    bqtest::CaptureStdout capture;
    BQCOMine* never = placeMine(noLoop);
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR: BQCOMine"), std::string::npos) << log;
    // Sixty frames are twice the length of the start, so the missing loop, not a lack of time,
    // keeps this mine unarmed.
    stepFrames(60);
    EXPECT_FALSE(never->isArmed());

    ValueMap bare = mine({});
    bare.erase("single_frame");
    EXPECT_TRUE(placeMine(bare)->isArmed()) << "no picture at all: armed at once";

    // This spot is far from the mines still standing at kMine, whose reach of 40 does not extend
    // to the unit.
    BQUnit* unit = unitAt(kMine + Vec2(300, 300));
    bqtest::CaptureStdout stuck;
    // The trigger, 900 wide, finds the unit 50 above, but the blast reaches only 28 upwards and
    // leaves it unhurt.
    BQCOMine* standing = placeMine(mine({{"got_to_target", Value(true)}, {"speed", Value(0)}, {"find_area", Value(900)}}),
                                   kMine + Vec2(300, 250));
    EXPECT_GT(framesUntilRemoved(standing, 40), 0) << "it cannot walk: it explodes where it stands";
    EXPECT_NE(stuck.finish().find("cannot walk"), std::string::npos);
    EXPECT_EQ(unit->getHealth(), 100) << "50 away from a blast 80 wide";
}

} // namespace
