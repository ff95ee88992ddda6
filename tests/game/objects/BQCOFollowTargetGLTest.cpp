/*
 * Tests an object that hangs on to a target unit, marks it with a custom fill and shoots at it on
 * a cooldown until its time is up. The bullet creator registered here notes the director's frame
 * of a shot in a list, and the tests compare those frames with the one at which follow() made the
 * object. The list is static and outlives a test, so SetUp has to empty it before a new object
 * shoots.
 */
#include "game/objects/BQCOFollowTarget.h"

#include "engine/foundation/Director.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQBulletParabole.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQTarget.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

const Vec2 kSpot(300, 300);

// The frame of each shot since the counter was reset.
std::vector<unsigned int>& shotFrames()
{
    // A function static, because the creator is a free function with no fixture to write into.
    static std::vector<unsigned int> frames;
    return frames;
}
// Notes the frame first, then still builds a real parabole bullet, so the object gets a bullet
// back as it would from an ordinary creator.
BQBullet* recordShot(ValueMap settings, Vec2 position, BQTarget* target, BQGameObject* source, int level)
{
    shotFrames().push_back(engine::Director::getInstance()->getTotalFrames());
    return createBasicInstance<BQBulletParabole, ValueMap, Vec2, BQTarget*, BQGameObject*, int>(settings, position, target,
                                                                                               source, level);
}

class BQCOFollowTargetGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        shotFrames().clear();
        // The name has to match the "type" of the "proyectile" in follower(), or the shots would
        // not pass through recordShot.
        BQBulletFactory::getInstance()->registerCreator("bench_follow", &recordShot);
    }
    BQUnit* enemy()
    {
        // Speed 0 is meant to hold the enemy at kSpot, so that the object's position can be
        // compared exactly.
        BQUnit* unit = placeUnit({{"army_type", Value(0)}, {"health", Value(1000)}, {"walk_type", Value(2)},
                                  {"speed", Value(0)}},
                                 kSpot);
        EXPECT_NE(unit, nullptr);
        return unit;
    }
    static ValueMap follower(const ValueMap& extra = {})
    {
        ValueMap settings{{"key", Value("follow_target")},
                          {"animations", animations({{"travel", "bench_run"}, {"shoot", "bench_short"}})},
                          {"check_fill", Value("followed")}, {"cooldown", Value(1.0f)},
                          {"duration", Value(ValueVector{Value(3.0f), Value(4.0f)})}, {"action_time", Value(0.1f)},
                          {"position_travel_offset", bqtest::point(0, 40)},
                          {"proyectile", Value(ValueMap{{"type", Value("bench_follow")}})}};
        // Assigning through the index lets an extra entry replace a default; an insert would keep
        // the default.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }
    BQCOFollowTarget* follow(BQUnit* unit, const ValueMap& settings)
    {
        // Taken before the object is made, so shot frames count from its creation. A later
        // follow() moves the start for shotsSinceStart() as well.
        _start = engine::Director::getInstance()->getTotalFrames();
        // A null unit gives a null target, which is how the test without a target is set up.
        auto* object = dynamic_cast<BQCOFollowTarget*>(make(settings, Vec2(), unit != nullptr ? BQTarget::create(unit) : nullptr));
        EXPECT_NE(object, nullptr);
        if (object != nullptr) scene()->getEntitiesLayer()->addChild(object);
        return object;
    }
    std::vector<int> shotsSinceStart() const
    {
        std::vector<int> frames;
        for (unsigned int frame : shotFrames()) frames.push_back(static_cast<int>(frame - _start));
        return frames;
    }
    unsigned int _start = 0;
};

TEST_F(BQCOFollowTargetGLTest, ItShootsHalfASecondInThenEveryCooldownForTheLastDurationAndClearsItsMark)
{
    BQUnit* unit = enemy();
    BQCOFollowTarget* object = follow(unit, follower());
    EXPECT_FLOAT_EQ(object->getDuration(), 4.0f) << "level 0 reads the last entry";
    EXPECT_TRUE(unit->matchesCustomFill("followed", 1));
    EXPECT_EQ(object->getPosition(), kSpot + Vec2(0, 40));
    const int left = framesUntilRemoved(object, 400);
    // At 60 frames a second, 4 s are 240 frames and the fade is 30, so about 270 in total.
    EXPECT_NEAR(left, 240 + 30, 3) << "4 s, then a 0.5 s fade";
    const std::vector<int> shots = shotsSinceStart();
    ASSERT_EQ(shots.size(), 4u) << "at 0.6, 1.6, 2.6 and 3.6 s";
    // The first shot comes after 0.5 s plus the "action_time" of 0.1 s, at frame 36; the next are
    // at 96, 156 and 216. A fifth would fall at 276, past the 240 frames of the duration.
    for (std::size_t i = 0; i < shots.size(); ++i) EXPECT_NEAR(shots[i], 36 + 60 * static_cast<int>(i), 2) << i;
    EXPECT_TRUE(unit->matchesCustomFill("followed", 0)) << "cleared on a living target";
}

TEST_F(BQCOFollowTargetGLTest, ADeadTargetEndsItAtOnceAndKeepsItsMarkAndNoTargetFadesItOut)
{
    BQUnit* unit = enemy();
    BQCOFollowTarget* object = follow(unit, follower());
    stepFrames(10);
    unit->setHealth(0);
    // About one step to notice the death and 30 frames of fade. Only 10 frames had run, well
    // before the first shot at 36, so the list stays empty.
    EXPECT_NEAR(framesUntilRemoved(object, 120), 31, 2);
    EXPECT_TRUE(shotFrames().empty());
    EXPECT_TRUE(unit->matchesCustomFill("followed", 1));

    BQCOFollowTarget* lonely = follow(nullptr, follower());
    // Checked with no step in between: without a target it is ending from the start.
    EXPECT_TRUE(lonely->isEnding());
    EXPECT_NEAR(framesUntilRemoved(lonely, 120), 30, 2);
}

TEST_F(BQCOFollowTargetGLTest, AShotUnderWayIsFinishedBeforeItEndsAndWithoutCheckFillNoMarkIsTouched)
{
    BQUnit* unit = enemy();
    // The duration ends at 0.55 s, frame 33. The shot begins at 0.5 s, frame 30, but its bullet
    // leaves 0.3 s later, at about frame 48, so frame 34 lies inside the shot.
    ValueMap settings = follower({{"duration", Value(0.55f)}, {"action_time", Value(0.3f)}});
    settings.erase("check_fill");
    BQCOFollowTarget* object = follow(unit, settings);
    stepFrames(34);
    EXPECT_TRUE(object->isShooting());
    EXPECT_FALSE(object->isEnding()) << "its time is up, but the shot goes on";
    framesUntilRemoved(object, 200);
    EXPECT_EQ(shotFrames().size(), 1u) << "the shot still flies";
    // Neither 1 nor 0 matches, which tells a fill that was never set from one that was set and
    // then cleared to 0.
    EXPECT_FALSE(unit->matchesCustomFill("followed", 1));
    EXPECT_FALSE(unit->matchesCustomFill("followed", 0));
}

} // namespace
