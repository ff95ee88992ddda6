#include "game/entities/BQMovementInLine.h"

#include "game/entities/BQMovementFactory.h"
#include "game/gameplay/BQGameObject.h"
#include "tests/game/support/LevelGLTest.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kStep = 1.0f / 60;

class BQMovementGLTest : public bqtest::LevelGLTest {
protected:
    // An object at the position with an in-line movement, the speed and the fixed step time.
    static BQGameObject* walker(const Vec2& position, float speed)
    {
        BQGameObject* object =
            BQGameObject::create({{"move_type", Value(ValueMap{{"key", Value("in_line")}})}}, position);
        object->setSpeed(speed);
        object->setDeltaTime(kStep);
        return object;
    }
};

TEST_F(BQMovementGLTest, TheFactoryKnowsTheStraightLineOnly)
{
    BQGameObject* owner = BQGameObject::create();
    BQMovement* movement = BQMovementFactory::getInstance()->create(owner, {{"key", Value("in_line")}, {"extra", Value(3)}});
    ASSERT_NE(dynamic_cast<BQMovementInLine*>(movement), nullptr);
    EXPECT_EQ(movement->getOwner(), owner);
    EXPECT_EQ(movement->getSettings().at("extra").asInt(), 3);
    for (const char* key : {"In_line", "with_force_attack", ""}) {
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
    object->moveTowards(Vec2(10, 10), 0);
    EXPECT_NEAR(object->getPositionX(), 11.0f, 1e-5f);
    EXPECT_FLOAT_EQ(object->getPositionY(), 10.0f);
    BQMovement* movement = object->getMovement();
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
    object->setPosition(Vec2(50.001f, 50));
    EXPECT_FALSE(object->isAtMoveTarget());
}

} // namespace
