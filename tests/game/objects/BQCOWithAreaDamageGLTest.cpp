/*
 * Explosions that strike an ellipse once are checked here for whom they hit, how much they take
 * and when their effects appear. A test lays its own keys over a default explosion, places it
 * among units of 100 health and steps the scene at 60 frames a second. Moments are pinned by
 * looking a frame before and a frame after them, and damage is read from the health that was lost.
 * Units stay in the scene after a blast, so the loops over cases remove theirs before the next
 * round.
 */
#include "game/objects/BQCOWithAreaDamage.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifier.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

const Vec2 kCentre(400, 200);

class BQCOWithAreaDamageGLTest : public bqtest::ObjectBench {
protected:
    // An enemy of 100 health without armour standing at the point.
    BQUnit* enemy(const Vec2& position, const ValueMap& extra = {})
    {
        ValueMap settings{{"army_type", Value(0)}, {"health", Value(100)}, {"walk_type", Value(2)}, {"speed", Value(0)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        BQUnit* unit = placeUnit(settings, position);
        EXPECT_NE(unit, nullptr);
        return unit;
    }
    // An explosion of "bench_run" (1 s) striking at 0.5 s, with the settings over it.
    static ValueMap explosion(const ValueMap& extra)
    {
        ValueMap settings{{"key", Value("fx_with_area_damage")}, {"animations", animations({{"explode", "bench_run"}})},
                          {"action_time", Value(0.5f)}, {"area", Value(100)}, {"damage", Value(10)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }
    // A burn that deals nothing itself: only its presence and level are looked at.
    static ValueMap burn(const ValueMap& extra = {})
    {
        ValueMap settings{{"key", Value("damage_over_time")}, {"id", Value("burn")}, {"damage", Value(0)},
                          {"duration", Value(10.0f)}, {"tick_time", Value(1.0f)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }
    // Steps well past the explosion's end.
    void explodeAndWait(const ValueMap& settings, const Vec2& position = kCentre, int level = 1)
    {
        ValueMap withLevel = settings;
        withLevel["level"] = Value(level);
        BQCommonObject* object = place(withLevel, position);
        // A fatal check in a helper ends only the helper; the calling test still goes on with its
        // own checks.
        ASSERT_NE(dynamic_cast<BQCOWithAreaDamage*>(object), nullptr);
        // The bench answers the number of frames until the object is gone, or -1 if the limit
        // comes first. A positive number therefore means the explosion ended within 90 frames, 1.5
        // s.
        EXPECT_GT(framesUntilRemoved(object, 90), 0);
    }
};

// Forty units and three blasts give 120 rolls from 10 to 20. If the eleven values are equally
// likely, a given bound is missed about once in 90,000 runs, so the extremes can be expected to be
// exactly 10 and 20.
TEST_F(BQCOWithAreaDamageGLTest, EachUnitInTheBlastTakesARollOfBothBoundsAtTheActionTimeAndTheExplosionGoesWithItsAnimation)
{
    std::vector<BQUnit*> crowd;
    for (int i = 0; i < 40; ++i) crowd.push_back(enemy(kCentre));
    std::multiset<int> taken;
    for (int blast = 0; blast < 3; ++blast) {
        BQCommonObject* object = place(explosion({{"damage_min", Value(10)}, {"damage_max", Value(20)}}), kCentre);
        ASSERT_NE(dynamic_cast<BQCOWithAreaDamage*>(object), nullptr);
        // The strike is due at frame 30. After 29 frames nobody may be hurt and after 31 everybody
        // must be, which leaves a frame for rounding in the summed time.
        stepFrames(29);
        for (BQUnit* unit : crowd) EXPECT_EQ(unit->getHealth(), 100) << "not before 0.5 s";
        stepFrames(2);
        for (BQUnit* unit : crowd) {
            taken.insert(100 - unit->getHealth());
            // Full health again makes the next loss a single roll instead of a sum.
            unit->setHealth(100);
        }
        // "bench_run" lasts 30 frames of 0.033 s.
        const int left = framesUntilRemoved(object, 60);
        // The animation's 30 x 0.033 s is about 60 frames and 31 have passed, so about 29 remain.
        EXPECT_GE(left, 28);
        EXPECT_LE(left, 31);
    }
    EXPECT_EQ(*taken.begin(), 10);
    EXPECT_EQ(*taken.rbegin(), 20);
}

TEST_F(BQCOWithAreaDamageGLTest, PerLevelDamageAndDamageMaxZeroGivesOnlyTheModifiers)
{
    struct Case {
        const char* name;
        ValueMap settings;
        int level;
        int damage;
        bool burnt;
    };
    // Level 2 reads the second entry, 20. Level 5 lies past the end and stays at the last entry,
    // 30.
    const Value byLevel(ValueVector{Value(10), Value(20), Value(30)});
    // The bounds win over the damage list. A maximum of 0 turns the damage off although a minimum
    // of 5 and the default damage of 10 are present, while the burn still goes on. Modifiers may
    // be given as one map or as a list of maps, and the last two cases take one form each.
    const std::vector<Case> cases = {
        {"list at level 2", {{"damage", byLevel}}, 2, 20, false},
        {"list past its end", {{"damage", byLevel}}, 5, 30, false},
        {"min over the list", {{"damage", byLevel}, {"damage_min", Value(7)}, {"damage_max", Value(7)}}, 2, 7, false},
        {"no max: modifiers only", {{"damage_max", Value(0)}, {"damage_min", Value(5)}, {"modifiers", Value(burn())}}, 1, 0, true},
        {"a list of modifiers", {{"damage", Value(4)}, {"modifiers", Value(ValueVector{Value(burn())})}}, 1, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BQUnit* unit = enemy(kCentre);
        explodeAndWait(explosion(c.settings), kCentre, c.level);
        EXPECT_EQ(100 - unit->getHealth(), c.damage);
        EXPECT_EQ(unit->hasModifier("burn"), c.burnt);
        scene()->removeEntity(unit);
    }
}

// The area is the full width: 100 reaches 50 to either side, and with a height of 70 it reaches 35
// up and down. Borders are tried in pairs, the last point struck and the first one missed, such as
// 50 and 51.
TEST_F(BQCOWithAreaDamageGLTest, TheEllipseReachesHalfItsWidthSidewaysAndThirtyFivePercentUpBorderIncluded)
{
    struct Case {
        Vec2 offset;
        bool bigger;
        bool hit;
    };
    const std::vector<Case> cases = {
        {Vec2(50, 0), false, true},   {Vec2(-50, 0), false, true}, {Vec2(51, 0), false, false},
        {Vec2(0, 35), false, true},   {Vec2(0, -35), false, true}, {Vec2(0, 36), false, false},
        {Vec2(62, 0), true, true},    {Vec2(63, 0), true, false},  {Vec2(0, 43), true, true},
        {Vec2(0, 44), true, false},
    };
    // The upgrade's 1.25 makes the width 125 (87 high).
    for (bool bigger : {false, true}) {
        // Half of 125 is 62.5, which parts 62 from 63, and half of 87 is 43.5, which parts 43 from
        // 44. The pairs point into the list of cases, so that list must not change while they are
        // in use.
        std::vector<std::pair<const Case*, BQUnit*>> placed;
        for (const Case& c : cases) {
            if (c.bigger == bigger) placed.emplace_back(&c, enemy(kCentre + c.offset));
        }
        explodeAndWait(explosion({{"bigger_bombs", Value(bigger)}}));
        for (const auto& entry : placed) {
            EXPECT_EQ(entry.second->getHealth(), entry.first->hit ? 90 : 100)
                << entry.first->offset.x << "," << entry.first->offset.y << (bigger ? " wider" : "");
            scene()->removeEntity(entry.second);
        }
    }
}

// Three explosions strike the same units and nobody is healed in between, so the expected values
// add up: the aimed-at unit reads 100, then 90, then 80, and the friendly one keeps 100 until the
// third.
TEST_F(BQCOWithAreaDamageGLTest, TheTargetsUnitIsSparedOnlyWhenAskedAndFlyersAreStruck)
{
    BQUnit* aimedAt = enemy(kCentre);
    BQUnit* beside = enemy(kCentre + Vec2(10, 0));
    BQUnit* flyer = enemy(kCentre + Vec2(-10, 0), {{"flying", Value(true)}});
    BQUnit* friendUnit = placeUnit({{"army_type", Value(1)}, {"health", Value(100)}, {"walk_type", Value(2)}}, kCentre);
    BQTarget* onUnit = BQTarget::create(aimedAt);
    BQTarget* onPoint = BQTarget::create(kCentre, false);
    // Each explosion lets its target go when it ends.
    onUnit->retain();
    // Without these references the unit's target could be gone before the third explosion uses it;
    // the releases at the end balance them.
    onPoint->retain();

    BQCommonObject* spared = make(explosion({{"exclude_damage_target", Value(true)}}), kCentre, onUnit);
    BQUtils::getGameplayLayer("")->addChild(spared);
    EXPECT_GT(framesUntilRemoved(spared, 90), 0);
    EXPECT_EQ(aimedAt->getHealth(), 100);
    EXPECT_EQ(beside->getHealth(), 90);
    EXPECT_EQ(flyer->getHealth(), 90) << "flyers are always struck";
    EXPECT_EQ(friendUnit->getHealth(), 100) << "army 0 strikes the enemy side";

    BQCommonObject* point = make(explosion({{"exclude_damage_target", Value(true)}}), kCentre, onPoint);
    BQUtils::getGameplayLayer("")->addChild(point);
    EXPECT_GT(framesUntilRemoved(point, 90), 0);
    EXPECT_EQ(aimedAt->getHealth(), 90) << "a point target spares nobody";

    BQCommonObject* unasked = make(explosion({{"army", Value(3)}}), kCentre, onUnit);
    BQUtils::getGameplayLayer("")->addChild(unasked);
    EXPECT_GT(framesUntilRemoved(unasked, 90), 0);
    EXPECT_EQ(aimedAt->getHealth(), 80);
    EXPECT_EQ(friendUnit->getHealth(), 90) << "army 3 strikes both sides";
    onUnit->release();
    onPoint->release();
}

TEST_F(BQCOWithAreaDamageGLTest, AStrikeAfterTheAnimationNeverComesNorItsEffect)
{
    BQUnit* unit = enemy(kCentre);
    const ValueMap mark{{"key", Value("fx_with_animation")}, {"animations", runAnimation()},
                        {"bench_mark", Value("on_action")}};
    // The explosion leaves with its animation after about 60 frames, while the strike is due at
    // frame 90. Forty more frames lead to about frame 100, where a strike still pending would have
    // shown in the health or as a marked effect.
    explodeAndWait(explosion({{"action_time", Value(1.5f)}, {"fx_on_action", Value(mark)}}));
    stepFrames(40);
    EXPECT_EQ(unit->getHealth(), 100);
    EXPECT_TRUE(markedObjects("", "on_action").empty());
}

TEST_F(BQCOWithAreaDamageGLTest, ItsEffectsComeAtTheStartAfterTheirDelayAndAtTheStrikeWhereAndOnWhichLayerTheySay)
{
    const auto effect = [](const char* mark, const char* layer, const Vec2& offset) {
        return Value(ValueMap{{"key", Value("fx_with_animation")}, {"animations", runAnimation()},
                              {"destroy_after_anim", Value(false)}, {"bench_mark", Value(mark)},
                              {"layer", Value(layer)},
                              {"position", Value(ValueMap{{"x", Value(offset.x)}, {"y", Value(offset.y)}})}});
    };
    Value delayed = effect("delayed", "", Vec2(0, 0));
    // A delay of 0.25 s is 15 frames, hence absent after 14 and present after 16.
    delayed.asValueMap()["add_delay"] = Value(0.25f);
    // With no position of its own the effect is expected at the explosion's centre.
    delayed.asValueMap().erase("position");
    place(explosion({{"fx_start", effect("start", "decals", Vec2(10, 5))},
                     {"fx_with_delay", delayed},
                     {"fx_on_action", effect("action", "top", Vec2(-4, 0))}}),
          kCentre);
    ASSERT_EQ(markedObjects("decals", "start").size(), 1u) << "at once";
    EXPECT_EQ(markedObjects("decals", "start").front()->getPosition(), kCentre + Vec2(10, 5));
    stepFrames(14);
    EXPECT_TRUE(markedObjects("", "delayed").empty());
    stepFrames(2);
    ASSERT_EQ(markedObjects("", "delayed").size(), 1u);
    EXPECT_EQ(markedObjects("", "delayed").front()->getPosition(), kCentre);
    EXPECT_TRUE(markedObjects("top", "action").empty());
    // Sixteen frames have passed, so this reaches frame 31, just after the strike at frame 30.
    stepFrames(15);
    ASSERT_EQ(markedObjects("top", "action").size(), 1u);
    EXPECT_EQ(markedObjects("top", "action").front()->getPosition(), kCentre + Vec2(-4, 0));
}

TEST_F(BQCOWithAreaDamageGLTest, LevelOneModifiersGoOnAtTheExplosionsLevel)
{
    BQUnit* unit = enemy(kCentre);
    // The burn names level 1 itself and must still arrive at the explosion's level 3.
    explodeAndWait(explosion({{"damage", Value(0)}, {"modifiers", Value(burn({{"level", Value(1)}}))}}), kCentre, 3);
    BQModifier* modifier = unit->getModifier("burn");
    ASSERT_NE(modifier, nullptr);
    EXPECT_EQ(modifier->getLevel(), 3);
}

TEST_F(BQCOWithAreaDamageGLTest, WithoutAnimationsItIsAnErrorAndLeavesAtOnceStrikingOnlyAtActionTimeZero)
{
    // Time 0 strikes although there is no animation; at 0.5 s the object is gone long before the
    // strike is due.
    for (float actionTime : {0.0f, 0.5f}) {
        SCOPED_TRACE(actionTime);
        BQUnit* unit = enemy(kCentre);
        ValueMap settings = explosion({{"action_time", Value(actionTime)}});
        settings.erase("animations");
        // The capture ends before the checks, so that their failure messages still reach the
        // output.
        bqtest::CaptureStdout capture;
        BQCommonObject* object = place(settings, kCentre);
        const std::string log = capture.finish();
        ASSERT_NE(object, nullptr);
        EXPECT_NE(log.find("ERROR: BQCOWithAreaDamage"), std::string::npos) << log;
        EXPECT_EQ(framesUntilRemoved(object, 5), 1);
        EXPECT_EQ(unit->getHealth(), actionTime == 0.0f ? 90 : 100);
        scene()->removeEntity(unit);
    }
}

} // namespace
