/*
 * Checks a target, which is either a fixed map point or a snapshot of a unit. For a unit, creation
 * and each refresh copy its positions into the target, and between refreshes the copies stand
 * still. Once onUnitRemoved names that unit, the target drops it and keeps answering with the last
 * copies. A point target has no unit and gives its one point for every position.
 */
#include "game/gameplay/BQTarget.h"

#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "tests/game/support/LevelGLTest.h"

#include <gtest/gtest.h>

using bqtest::point;
using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

class BQTargetGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        LevelGLTest::SetUp();
        // The hit and modifier positions are offsets from the unit's own position, so the expected
        // values in the tests are sums of the two.
        const ValueMap goblin{{"health", Value(30)},
                              {"hit_position", point(0, 12)},
                              {"modifier_position", point(3, 4)},
                              {"y_position_adjust", Value(6)},
                              {"flying", Value(true)}};
        // Zero health makes this unit dead from the moment it is created.
        const ValueMap ghost{{"health", Value(0)}};
        // The settings have to be written before the factory creates a unit by name, so this
        // belongs to the setup and not to the tests.
        writeAssetPlist("units_settings.plist",
                        {{"enemies", Value(ValueMap{{"goblin", Value(goblin)}, {"ghost", Value(ghost)}})}});
    }

    static BQUnit* goblin(const Vec2& position)
    {
        BQUnit* unit = BQUnitFactory::getInstance()->createUnit("goblin", position, nullptr, 0, 0, 0, 1);
        EXPECT_NE(unit, nullptr);
        return unit;
    }
};

TEST_F(BQTargetGLTest, APointTargetIsNeverAlive)
{
    // The flag passed with the point is what isFlying answers, as there is no unit to ask.
    BQTarget* target = BQTarget::create(Vec2(40, 60), true);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->isFlying());
    EXPECT_FALSE(target->isAlive());
    EXPECT_EQ(target->getUnit(), nullptr);
    for (const char* key : {"floor", "center", "hit", "average", "node_floor", "node_floor_center", "modifier"}) {
        EXPECT_EQ(target->getPositionByKey(key), Vec2(40, 60)) << key;
    }
    EXPECT_EQ(target->getArmyType(), 0);
    // With no unit there is no place on a path, which the target reports as index -1.
    EXPECT_EQ(target->getPathData().pathIndex, -1);
    EXPECT_EQ(target->getPathDataAhead().nodeIndex, -1);
    EXPECT_EQ(target->getFuturePosition(7), Vec2(40, 60));
    target->refresh(0.7f);
    EXPECT_EQ(target->getHitPosition(), Vec2(40, 60));
}

TEST_F(BQTargetGLTest, AUnitTargetTakesASnapshotOfTheUnit)
{
    BQUnit* unit = goblin(Vec2(100, 50));
    BQTarget* target = BQTarget::create(unit);
    EXPECT_EQ(target->getUnit(), unit);
    EXPECT_TRUE(target->isAlive());
    EXPECT_TRUE(target->isFlying());
    // The hit offset (0, 12) is added to (100, 50), giving (100, 62); the modifier offset (3, 4)
    // gives (103, 54) in the same way.
    EXPECT_EQ(target->getHitPosition(), Vec2(100, 62));
    EXPECT_EQ(target->getFloorPosition(), Vec2(100, 50));
    // A unit that stands answers its own position for every look-ahead.
    EXPECT_EQ(target->getNodeFloorPosition(), Vec2(100, 50));
    EXPECT_EQ(target->getCenterPosition(), Vec2(100, 50));
    EXPECT_EQ(target->getNodeFloorCenterPosition(), Vec2(100, 50));
    EXPECT_EQ(target->getAveragePosition(), Vec2(100, 50));
    EXPECT_EQ(target->getModifierPosition(), Vec2(103, 54));
    EXPECT_EQ(target->getArmyType(), 0);
    EXPECT_FLOAT_EQ(target->getUnitValue(), 12.0f);
    // The height is the unit's y_position_adjust.
    EXPECT_FLOAT_EQ(target->getHeight(), 6.0f);
    EXPECT_EQ(target->getPathData().subPathIndex, -1);
    EXPECT_EQ(target->getPathDataAhead().pathIndex, -1);
}

TEST_F(BQTargetGLTest, ARemovedUnitLeavesItsLastSnapshot)
{
    BQUnit* unit = goblin(Vec2(100, 50));
    BQTarget* target = BQTarget::create(unit);
    unit->setPosition(Vec2(120, 50));
    // Without this refresh the snapshot would still hold the position from creation, and the
    // checks after the removal would expect (100, 62) instead.
    target->refresh(0.7f);
    EXPECT_EQ(target->getHitPosition(), Vec2(120, 62));

    target->onUnitRemoved(unit);
    EXPECT_EQ(target->getUnit(), nullptr);
    EXPECT_FALSE(target->isAlive());
    // The unit still exists and moves on, but the target no longer reads it: the refresh leaves
    // (120, 62) rather than taking (300, 312). The look-ahead falls back to the last floor
    // position.
    unit->setPosition(Vec2(300, 300));
    target->refresh(0.7f);
    EXPECT_EQ(target->getHitPosition(), Vec2(120, 62));
    EXPECT_EQ(target->getFuturePosition(7), Vec2(120, 50));
}

// Removal notices can concern other objects. The target lets go only when the notice names its own
// unit; another unit or null changes nothing.
TEST_F(BQTargetGLTest, AnotherObjectLeavingKeepsTheUnit)
{
    BQUnit* unit = goblin(Vec2(100, 50));
    BQUnit* other = goblin(Vec2(0, 0));
    BQTarget* target = BQTarget::create(unit);
    target->onUnitRemoved(other);
    target->onUnitRemoved(nullptr);
    EXPECT_EQ(target->getUnit(), unit);
    EXPECT_TRUE(target->isAlive());
}

TEST_F(BQTargetGLTest, TheCrowdCentreIsKeptThroughRefreshes)
{
    BQUnit* unit = goblin(Vec2(100, 50));
    BQTarget* target = BQTarget::create(unit);
    // A centre set from outside wins over the unit's position at each refresh, while the other
    // positions go on following the unit. Vec2() means "not set", so the map origin cannot be kept
    // as a crowd centre.
    target->setAveragePosition(Vec2(80, 40));
    unit->setPosition(Vec2(130, 50));
    target->refresh(0.7f);
    EXPECT_EQ(target->getAveragePosition(), Vec2(80, 40));
    EXPECT_EQ(target->getFloorPosition(), Vec2(130, 50));
    // Unset again: the next refresh takes the unit's position.
    target->setAveragePosition(Vec2());
    target->refresh(0.7f);
    EXPECT_EQ(target->getAveragePosition(), Vec2(130, 50));
}

TEST_F(BQTargetGLTest, AnUnknownPositionNameAnswersTheFloor)
{
    BQUnit* unit = goblin(Vec2(100, 50));
    BQTarget* target = BQTarget::create(unit);
    EXPECT_EQ(target->getPositionByKey("hit"), Vec2(100, 62));
    EXPECT_EQ(target->getPositionByKey("modifier"), Vec2(103, 54));
    // Names must match exactly: a capital letter, a missing letter or a trailing space each lead
    // to the floor position, with no failure to warn of the typing error.
    for (const char* name : {"", "Hit", "flor", "hit "}) EXPECT_EQ(target->getPositionByKey(name), Vec2(100, 50)) << name;
}

TEST_F(BQTargetGLTest, DeadOrInactiveUnitsAreNotAlive)
{
    BQUnit* unit = goblin(Vec2(100, 50));
    BQTarget* target = BQTarget::create(unit);
    // No refresh happens between these checks: whether the target is alive is asked of the unit
    // itself and not taken from the snapshot, and it comes back when the unit is active again.
    unit->setInactive(true);
    EXPECT_FALSE(target->isAlive());
    unit->setInactive(false);
    EXPECT_TRUE(target->isAlive());
    BQUnit* ghost = BQUnitFactory::getInstance()->createUnit("ghost", Vec2(), nullptr, 0, 0, 0, 1);
    ASSERT_NE(ghost, nullptr);
    EXPECT_TRUE(ghost->isDead());
    EXPECT_FALSE(BQTarget::create(ghost)->isAlive());
}

} // namespace
