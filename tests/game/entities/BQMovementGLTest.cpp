/*
 * Checks the two ways a game object can move towards a point: a straight line at the owner's
 * speed, and steering that changes a velocity of its own step by step. The objects get their
 * movement from a "move_type" setting, whose "key" the movement factory turns into a class. No
 * frames run in these tests: each object is handed a fixed step time, and every moveTowards() call
 * is one step. Arrival is a separate question asked after a step, and depending on the owner and
 * the movement it may also put the owner exactly on the point.
 */
#include "game/entities/BQMovementInLine.h"

#include "game/entities/BQMovementFactory.h"
#include "game/entities/BQMovementWithForceToAttack.h"
#include "game/entities/BQUnitFactory.h"
#include "game/app/BQGameSettings.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "tests/game/support/LevelGLTest.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// At this step a speed of 60 covers one point per step, which keeps the expected positions below
// easy to work out.
constexpr float kStep = 1.0f / 60;

class BQMovementGLTest : public bqtest::LevelGLTest {
protected:
    // An object at the position with an in-line movement, the speed and the fixed step time.
    static BQGameObject* walker(const Vec2& position, float speed)
    {
        BQGameObject* object =
            BQGameObject::create({{"move_type", Value(ValueMap{{"key", Value("in_line")}})}}, position);
        object->setSpeed(speed);
        // The step length comes from the owner, so without this the distance covered would not be
        // the one the tests count on.
        object->setDeltaTime(kStep);
        return object;
    }
};

TEST_F(BQMovementGLTest, TheFactoryKnowsTheStraightLineAndTheSteering)
{
    BQGameObject* owner = BQGameObject::create();
    BQMovement* movement = BQMovementFactory::getInstance()->create(owner, {{"key", Value("in_line")}, {"extra", Value(3)}});
    ASSERT_NE(dynamic_cast<BQMovementInLine*>(movement), nullptr);
    EXPECT_EQ(movement->getOwner(), owner);
    // Keys the factory does not need itself still reach the movement, since it keeps the settings
    // it was made from.
    EXPECT_EQ(movement->getSettings().at("extra").asInt(), 3);
    auto* steering = dynamic_cast<BQMovementWithForceToAttack*>(
        BQMovementFactory::getInstance()->create(owner, {{"key", Value("with_force_attack")}, {"max_speed", Value(6)}}));
    ASSERT_NE(steering, nullptr);
    EXPECT_FLOAT_EQ(steering->getMaxSpeed(), 6.0f);
    EXPECT_EQ(BQMovementFactory::getInstance(), BQMovementFactory::getInstance());
    // The key must match exactly: a capital letter, a shortened name, a trailing space and an
    // empty key each give null and no default movement.
    for (const char* key : {"In_line", "with_force", "in_line ", ""}) {
        EXPECT_EQ(BQMovementFactory::getInstance()->create(owner, {{"key", Value(key)}}), nullptr) << key;
    }
    EXPECT_EQ(BQMovementFactory::getInstance()->create(owner, {}), nullptr);
}

TEST_F(BQMovementGLTest, AStepGoesTowardsThePointAtTheOwnersSpeed)
{
    BQGameObject* object = walker(Vec2(0, 0), 60);
    object->setSpeedFactor(0.5f);
    object->moveTowards(Vec2(30, 40), 0);
    // 60 x 0.5 points a second for 1/60 s: half a point along (0.6, 0.8).
    EXPECT_NEAR(object->getPositionX(), 0.3f, 1e-5f);
    EXPECT_NEAR(object->getPositionY(), 0.4f, 1e-5f);
    // The velocity is the displacement of one step, not points per second: 0.3 here, where the
    // speed along x is 18 a second.
    EXPECT_NEAR(object->getVelocity().x, 0.3f, 1e-5f);
    EXPECT_FALSE(object->hasArrived(Vec2(30, 40)));
}

TEST_F(BQMovementGLTest, ArrivalIsWithinOneStepAndATenth)
{
    struct Case {
        float speed, distance;
        bool arrived;
    };
    // Threshold = speed x step + 0.1, strict.
    const Case cases[] = {
        {0, 0.09f, true}, {0, 0.11f, false}, {60, 1.09f, true}, {60, 1.11f, false}, {0, 0, true},
    };
    // At speed 60 the threshold is 60 / 60 + 0.1 = 1.1, at speed 0 it is 0.1. The distances stay
    // 0.01 to either side, so rounding cannot tip a case.
    for (const Case& c : cases) {
        BQGameObject* object = walker(Vec2(c.distance, 0), c.speed);
        EXPECT_EQ(object->hasArrived(Vec2()), c.arrived) << c.speed << " " << c.distance;
        // A unit would snap, a plain game object does not.
        EXPECT_EQ(object->getPosition(), Vec2(c.distance, 0));
    }
}

TEST_F(BQMovementGLTest, AnOwnerOnThePointStepsAlongXAndSnapsBack)
{
    BQGameObject* still = walker(Vec2(10, 10), 0);
    still->moveTowards(Vec2(200, 10), 0);
    EXPECT_EQ(still->getPosition(), Vec2(10, 10));

    BQGameObject* object = walker(Vec2(10, 10), 60);
    // There is no direction from a point to itself, so the step goes along positive x at full
    // length: 10 becomes 11.
    object->moveTowards(Vec2(10, 10), 0);
    EXPECT_NEAR(object->getPositionX(), 11.0f, 1e-5f);
    EXPECT_FLOAT_EQ(object->getPositionY(), 10.0f);
    BQMovement* movement = object->getMovement();
    // The owner is 1 point away, inside the threshold of 1.1. The second argument decides whether
    // a successful test also moves the owner onto the point.
    EXPECT_TRUE(movement->hasArrived(Vec2(10, 10), false));
    EXPECT_NEAR(object->getPositionX(), 11.0f, 1e-5f);
    EXPECT_TRUE(movement->hasArrived(Vec2(10, 10), true));
    EXPECT_EQ(object->getPosition(), Vec2(10, 10));
}

TEST_F(BQMovementGLTest, AtTargetOnlyExactlyOnTheMoveTarget)
{
    BQGameObject* object = walker(Vec2(50, 50), 60);
    object->setMoveTarget(Vec2(50, 50));
    EXPECT_TRUE(object->isAtMoveTarget());
    // A thousandth of a point off would count as arrived for hasArrived(), but this test compares
    // for equality.
    object->setPosition(Vec2(50.001f, 50));
    EXPECT_FALSE(object->isAtMoveTarget());
}

TEST_F(BQMovementGLTest, AUnitOvershootsThenSnapsUnlessItWalksAPath)
{
    // Walk types 0, 2 and 3 snap onto the point; the path walker stops where the test first succeeds.
    writeAssetPlist("units_settings.plist",
                    {{"units", Value(ValueMap{{"walker", Value(ValueMap{{"speed", Value(60)}})}})}});
    struct Case {
        int walkType;
        float x;
    };
    for (const Case& c : {Case{0, 0.5f}, Case{1, 1.0f}, Case{2, 0.5f}, Case{3, 0.5f}}) {
        // Works on a copy, so the walk type of one case does not stay in the loaded settings for
        // the next.
        ValueMap settings = BQGameSettings::getInstance()->unitsSettings.at("walker").asValueMap();
        settings["walk_type"] = Value(c.walkType);
        BQUnit* unit = BQUnitFactory::getInstance()->create("walker", settings, Vec2(), nullptr, 0, 0, 0, 1);
        ASSERT_NE(unit, nullptr);
        unit->setDeltaTime(kStep);
        // One point a step: the step passes the point by half a point, the arrival test catches it.
        unit->moveTowards(Vec2(0.5f, 0), 0);
        EXPECT_FLOAT_EQ(unit->getPositionX(), 1.0f);
        // Half a point remains, less than the threshold of 1.1, so every walk type arrives. The
        // call itself changes the position, which is why x is read before and after it.
        EXPECT_TRUE(unit->hasArrived(Vec2(0.5f, 0))) << c.walkType;
        EXPECT_FLOAT_EQ(unit->getPositionX(), c.x) << c.walkType;
        EXPECT_EQ(unit->snapsToMoveTarget(), c.walkType != 1);
    }
}

// An object steering with the settings' top speed, the fixed step time and its own speed for arrivals.
BQGameObject* steerer(const ValueMap& settings, const Vec2& position, float speed = 0)
{
    // The key is stamped on a copy, so callers pass only the steering values they care about.
    ValueMap moveType = settings;
    moveType["key"] = Value("with_force_attack");
    BQGameObject* object = BQGameObject::create({{"move_type", Value(moveType)}}, position);
    // This speed does not drive the steering, which has "max_speed" for that; it only widens the
    // arrival threshold.
    object->setSpeed(speed);
    object->setDeltaTime(kStep);
    return object;
}

BQMovementWithForceToAttack* steeringOf(BQGameObject* object)
{
    // The cast is unchecked, so this is only for objects made by steerer().
    return static_cast<BQMovementWithForceToAttack*>(object->getMovement());
}

// The force is ten times the gap to the wanted velocity and acts for 1/30 s, hence a third. With a
// top speed of 6 the gaps are 6, 4 and 2.67, which add 2, 1.33 and 0.89.
TEST_F(BQMovementGLTest, SteeringClosesAThirdOfTheGapEachStep)
{
    BQGameObject* object = steerer({{"max_speed", Value(6)}}, Vec2(100, 50));
    // Integrated over 1/30 s whatever the step: steering 60, 40 and 26.7.
    const float expected[] = {2.0f, 3.3333333f, 4.2222222f};
    float x = 100;
    for (float velocity : expected) {
        object->moveTowards(Vec2(1000, 50), 0);
        EXPECT_NEAR(steeringOf(object)->getVelocity().x, velocity, 1e-4f);
        EXPECT_FLOAT_EQ(steeringOf(object)->getVelocity().y, 0.0f);
        // The position moves by the velocity just updated, so the first step already goes 2 / 30 =
        // 0.067 points.
        x += velocity / 30;
        EXPECT_NEAR(object->getPositionX(), x, 1e-4f);
        EXPECT_FLOAT_EQ(object->getPositionY(), 50.0f);
        EXPECT_FLOAT_EQ(object->getHeight(), 0.0f);
        EXPECT_FALSE(object->isFlippedX());
    }
    EXPECT_EQ(object->getVelocity(), Vec2()) << "the steering keeps its velocity to itself";
}

// A missing "max_speed" counts as 0. The wanted velocity is then zero, the gap never opens, and
// neither the position nor the height changes.
TEST_F(BQMovementGLTest, SteeringWithoutATopSpeedNeverMoves)
{
    BQGameObject* object = steerer({}, Vec2(10, 10));
    for (int step = 0; step < 30; ++step) object->moveTowards(Vec2(300, -40), 25);
    EXPECT_EQ(object->getPosition(), Vec2(10, 10));
    EXPECT_FLOAT_EQ(object->getHeight(), 0.0f);
}

TEST_F(BQMovementGLTest, SteeringTurnsBackWithBoundedChangesAndFacesItsWay)
{
    BQGameObject* object = steerer({{"max_speed", Value(100)}}, Vec2(0, 0));
    // The force is capped at 500, so the speed first grows by 16.7 a step: three steps reach 50,
    // and from there the gap shrinks by a third each time. Forty steps bring it well within the
    // tolerance.
    for (int step = 0; step < 40; ++step) object->moveTowards(Vec2(100000, 0), 0);
    EXPECT_NEAR(steeringOf(object)->getVelocity().x, 100.0f, 1e-3f) << "capped at the top speed";

    // The point is now behind: the velocity swings back at most 500 x 1/30 a step.
    bool flipSeen = false;
    float previous = steeringOf(object)->getVelocity().x;
    for (int step = 0; step < 60; ++step) {
        object->moveTowards(Vec2(-100000, 0), 0);
        const float velocity = steeringOf(object)->getVelocity().x;
        EXPECT_LE(previous - velocity, 500.0f / 30 + 1e-3f);
        // The facing follows the velocity and not the point: during the first steps the object
        // still drifts right, unflipped, although its target lies to the left.
        EXPECT_EQ(object->isFlippedX(), velocity < 0) << step;
        flipSeen = flipSeen || velocity < 0;
        previous = velocity;
    }
    // Makes sure the loop compared the facing on both sides of zero.
    EXPECT_TRUE(flipSeen);
    EXPECT_NEAR(previous, -100.0f, 1e-3f);
}

TEST_F(BQMovementGLTest, SteeringClimbsTowardsTheTargetHeight)
{
    BQGameObject* object = steerer({{"max_speed", Value(6)}}, Vec2(0, 0));
    // The target is straight above, so the whole change goes into height: a third of 6 is 2, and 2
    // / 30 is the climb of the first step.
    object->moveTowards(Vec2(0, 0), 30);
    EXPECT_NEAR(steeringOf(object)->getVelocity().z, 2.0f, 1e-4f);
    EXPECT_NEAR(object->getHeight(), 2.0f / 30, 1e-5f);
    EXPECT_EQ(object->getPosition(), Vec2(0, 0));
}

TEST_F(BQMovementGLTest, SteeringArrivalIsOnTheGroundAndNeverSnaps)
{
    struct Case {
        float speed, distance, height;
        bool arrived;
    };
    // Threshold = the owner's own speed x step + 0.1, strict, the height left out.
    const Case cases[] = {
        {0, 0.09f, 500, true}, {0, 0.11f, 0, false}, {60, 1.09f, 0, true}, {60, 1.11f, 0, false},
    };
    for (const Case& c : cases) {
        BQGameObject* object = steerer({{"max_speed", Value(6)}}, Vec2(c.distance, 0), c.speed);
        object->setHeight(c.height);
        // Passing true asks for the snap, which the steering ignores: the position below stays
        // where it was. The first case arrives in spite of a height of 500.
        EXPECT_EQ(steeringOf(object)->hasArrived(Vec2(), true), c.arrived) << c.speed << " " << c.distance;
        EXPECT_EQ(object->getPosition(), Vec2(c.distance, 0));
    }
}

} // namespace
