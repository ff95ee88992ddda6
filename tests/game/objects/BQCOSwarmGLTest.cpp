/*
 * Checks the swarm object, which waits for its action time, stays on its target, gives a modifier
 * to the units around it at each tick, drops trail pieces and fades out. Units without speed are
 * placed round a fixed centre, and the marks they carry show the ticks. The fixture builds valid
 * swarm settings, which a test changes or strips of one entry, and start() makes the object with
 * its target and adds it to the entities layer. Times are checked in frames, 60 to a second.
 */
#include "game/objects/BQCOSwarm.h"

#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifier.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kCentre(400, 300);

class BQCOSwarmGLTest : public bqtest::ObjectBench {
protected:
    BQUnit* unitAt(const Vec2& position, bool flying = false)
    {
        // Speed 0 keeps the unit where it is put, so the test alone decides who is in range.
        BQUnit* unit = placeUnit({{"army_type", Value(0)}, {"health", Value(100)}, {"walk_type", Value(2)},
                                  {"speed", Value(0)}, {"flying", Value(flying)}},
                                 position);
        EXPECT_NE(unit, nullptr);
        return unit;
    }
    // A mark that stacks, so every tick shows.
    static ValueMap mark()
    {
        // It does no damage, and its 30 s outlast the longest loop here, 400 frames or under 7 s,
        // so the number of marks does not fall during a test.
        return {{"key", Value("damage_over_time")}, {"id", Value("swarm_mark")}, {"damage", Value(0)},
                {"duration", Value(30.0f)}, {"tick_time", Value(10.0f)}, {"allow_duplicates", Value(true)}};
    }
    static ValueMap swarm(const ValueMap& extra = {})
    {
        // The trail pieces stay after their animation, so they can still be counted when the swarm
        // has gone. "trail" is the mark they are looked up by.
        const ValueMap trailObject{{"key", Value("fx_with_animation")}, {"animations", runAnimation()},
                                   {"destroy_after_anim", Value(false)}, {"bench_mark", Value("trail")}};
        // These times give a wait, a working time and a fade of 30 + 120 + 60 = 210 frames.
        ValueMap settings{{"key", Value("swarm")}, {"animations", runAnimation()}, {"animation_start", Value("run")},
                          {"action_time", Value(0.5f)}, {"duration", Value(2.0f)}, {"fadeout", Value(1.0f)},
                          {"y_position", Value(10)}, {"tick_time", Value(0.5f)}, {"range", Value(120)},
                          {"modifier_tick", Value(mark())},
                          {"particle", Value(ValueMap{{"delay", Value(0.0f)}, {"cooldown", Value(0.25f)},
                                                      {"offset", Value(8)}, {"rotate", Value(true)},
                                                      {"object", Value(trailObject)}})}};
        // Replaces whole top-level entries; a nested map such as "particle" is not merged.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }
    BQCOSwarm* start(const ValueMap& settings, BQTarget* target)
    {
        // A failed creation is reported by the expectation and returned as null, with nothing
        // added to the layer.
        auto* object = dynamic_cast<BQCOSwarm*>(make(settings, kCentre, target));
        EXPECT_NE(object, nullptr);
        if (object != nullptr) scene()->getEntitiesLayer()->addChild(object);
        return object;
    }
    static int marks(BQUnit* unit)
    {
        int count = 0;
        for (BQModifier* modifier : unit->getModifiers()) count += modifier->getId() == "swarm_mark" ? 1 : 0;
        return count;
    }
};

TEST_F(BQCOSwarmGLTest, ATickReachesTheEllipseOfItsRangeTheFirstUnitsUpToItsLimitAndFlyersOnlyWhenAllowed)
{
    const struct {
        const char* name;
        ValueMap extra;
        // Offsets from kCentre. The range of 120 is the full width of the ellipse, so 60 to the
        // side is in and 61 out; the height is 0.7 of that, so 42 is in and 43 out.
        std::vector<Vec2> offsets;
        std::vector<bool> flying;
        // Marks expected on each unit after one tick, in the order of the offsets.
        std::vector<int> expected;
    } cases[] = {
        {"the ellipse", {}, {Vec2(60, 0), Vec2(61, 0), Vec2(0, 42), Vec2(0, 43), Vec2(0, -42)},
         {false, false, false, false, false}, {1, 0, 1, 0, 1}},
        {"max_units 2", {{"max_units", Value(2)}}, {Vec2(0, 0), Vec2(10, 0), Vec2(20, 0)}, {false, false, false}, {1, 1, 0}},
        {"flyers by default", {}, {Vec2(0, 0), Vec2(10, 0)}, {true, false}, {1, 1}},
        {"flying false", {{"flying", Value(false)}}, {Vec2(0, 0), Vec2(10, 0)}, {true, false}, {0, 1}},
    };
    for (const auto& row : cases) {
        std::vector<BQUnit*> units;
        for (std::size_t i = 0; i < row.offsets.size(); ++i) units.push_back(unitAt(kCentre + row.offsets[i], row.flying[i]));
        BQCOSwarm* object = start(swarm(row.extra), BQTarget::create(kCentre, false));
        // The action time takes 30 frames and the first tick comes in the next one. A second tick
        // would need about 31 more.
        stepFrames(31);
        ASSERT_TRUE(object->isStarted()) << row.name;
        for (std::size_t i = 0; i < units.size(); ++i) EXPECT_EQ(marks(units[i]), row.expected[i]) << row.name << " " << i;
        // The rows share one centre, so a swarm left over would mark the next row's units, and a
        // unit left over could take a place under "max_units".
        object->removeFromParentAndCleanup(true);
        for (BQUnit* unit : units) unit->removeFromScene();
        stepFrames(1);
    }
}

TEST_F(BQCOSwarmGLTest, ItTicksFromItsStartEveryHalfSecondThroughItsFadeAndLeavesItsTrailAtTheBodyOfAStillTarget)
{
    BQUnit* unit = unitAt(kCentre);
    BQCOSwarm* object = start(swarm(), BQTarget::create(kCentre, false));
    // Held past its removal from the layer, since the loop condition and isTrailOn() still read it
    // then.
    object->retain();
    std::vector<int> ticks;
    int seen = 0;
    int frame = 0;
    while (object->getParent() != nullptr && frame < 400) {
        stepFrames(1);
        ++frame;
        // A rise in the marks is a tick: about frames 31, 62, 93, 124, 155 and 186. The last two
        // lie past frame 150, where the fade begins, and a seventh at 217 would come after the end
        // at 210.
        if (marks(unit) > seen) {
            seen = marks(unit);
            ticks.push_back(frame);
        }
        if (frame == 20) {
            EXPECT_TRUE(markedObjects("top", "trail").empty()) << "no trail before the start";
        }
    }
    // Both values are read before release(), which may free the object. The assertion that can end
    // the test comes after it, so the extra reference is given back either way.
    const bool gone = object->getParent() == nullptr;
    const bool trailOn = object->isTrailOn();
    object->release();
    ASSERT_TRUE(gone);
    EXPECT_NEAR(frame, 210, 2) << "0.5 s, 2 s, then a 1 s fade";
    EXPECT_FALSE(trailOn);
    ASSERT_GE(ticks.size(), 6u);
    EXPECT_NEAR(ticks[0], 31, 1) << "the first step after the start";
    for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i] - ticks[i - 1], 31, 1) << i;
    EXPECT_GT(ticks.back(), 150) << "the fade still ticks";
    const std::vector<BQCommonObject*> trail = markedObjects("top", "trail");
    // Eight pieces fit into 2 s at 0.25 s each; asking for 7 leaves room for rounding to frames.
    ASSERT_GE(trail.size(), 7u) << "every 0.25 s of the 2 s";
    for (BQCommonObject* piece : trail) {
        // A swarm that has not moved has no direction for its offset of 8, so the pieces lie on
        // the body itself, 10 above the target.
        EXPECT_EQ(piece->getPosition(), kCentre + Vec2(0, 10)) << "at the body, no way it came";
    }
}

TEST_F(BQCOSwarmGLTest, ItFollowsAMovingTargetAndItsTrailFallsBehindPointingAtTheBody)
{
    BQUnit* unit = unitAt(kCentre);
    BQTarget* target = BQTarget::create(unit);
    BQCOSwarm* object = start(swarm({{"action_time", Value(0.0f)}}), target);
    // Walking right a point a step.
    for (int step = 1; step <= 40; ++step) {
        // Moved before the step, so the swarm has to catch up within the same frame and not one
        // behind.
        unit->setPosition(kCentre + Vec2(static_cast<float>(step), 0));
        stepFrames(1);
        EXPECT_EQ(object->getPosition(), unit->getPosition()) << step;
    }
    const std::vector<BQCommonObject*> trail = markedObjects("top", "trail");
    // The 40 frames are 0.67 s, room for two cooldowns of 0.25 s.
    ASSERT_GE(trail.size(), 2u);
    for (BQCommonObject* piece : trail) {
        // 8 points behind the body (the way it came), turned to face it.
        const float bodyX = piece->getPosition().x + 8.0f;
        EXPECT_GT(bodyX, kCentre.x);
        EXPECT_NEAR(piece->getPosition().y, kCentre.y + 10, 0.01f);
        EXPECT_NEAR(piece->getRotation(), 180.0f, 0.01f);
    }
}

TEST_F(BQCOSwarmGLTest, ASwarmWithoutTargetTrailOrModifiersIsRefused)
{
    // Each copy loses one entry of otherwise valid settings, so the refusal and the logged name
    // can come from that entry alone.
    ValueMap noTrail = swarm();
    noTrail.erase("particle");
    ValueMap noModifier = swarm();
    noModifier.erase("modifier_tick");
    const struct {
        ValueMap settings;
        bool target;
        const char* missing;
    } cases[] = {{swarm(), false, "a target"}, {noTrail, true, "\"particle\""}, {noModifier, true, "\"modifier_tick\""}};
    for (const auto& row : cases) {
        bqtest::CaptureStdout capture;
        BQCommonObject* object = make(row.settings, kCentre, row.target ? BQTarget::create(kCentre, false) : nullptr);
        const std::string log = capture.finish();
        EXPECT_EQ(object, nullptr) << row.missing;
        EXPECT_NE(log.find("ERROR"), std::string::npos) << log;
        EXPECT_NE(log.find(row.missing), std::string::npos) << log;
    }
}

} // namespace
