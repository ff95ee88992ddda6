// The homing, launch-and-turn and point-to-point flights on the bullet bench.
#include "game/entities/BQBulletLaunchAndTurn.h"
#include "game/entities/BQBulletPointToPoint.h"
#include "game/entities/BQBulletSelfGuided.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQTarget.h"
#include "tests/game/support/BulletBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kRadiansToDegrees = 57.29577951f;

ValueMap settingsOf(const char* type, const ValueMap& extra)
{
    ValueMap settings{{"type", Value(type)}, {"towards_unit", Value(true)}, {"damage_min", Value(4)},
                      {"damage_max", Value(4)}, {"damage_type", Value(3)}};
    for (const auto& entry : extra) settings[entry.first] = entry.second;
    return settings;
}

float degreesOf(const Vec2& v)
{
    return std::atan2(v.y, v.x) * kRadiansToDegrees;
}

class BQBulletFlightsGLTest : public bqtest::BulletBench {};

TEST_F(BQBulletFlightsGLTest, AHomingBulletSpeedsUpEachStepAndArrivesWithinAStep)
{
    BQUnit* unit = enemy(Vec2(600, 384));
    const Vec2 from(300, 394);
    auto* bullet = dynamic_cast<BQBulletSelfGuided*>(
        shoot(settingsOf("self_guided", {{"step", Value(300)}, {"aceleration", Value(0.05f)}}), from, unit));
    ASSERT_NE(bullet, nullptr);
    bullet->retain();
    stepFrames(1);
    EXPECT_NEAR(bullet->getPosition().x - from.x, 5.25f, 1e-3f) << "300 x 1.05 / 60";
    EXPECT_NEAR(bullet->getPosition().y, from.y, 1e-3f);
    const int steps = stepUntil([bullet] { return bullet->getParent() == nullptr; }, 200);
    ASSERT_GT(steps, 0);
    EXPECT_EQ(unit->getHealth(), 96);
    EXPECT_NEAR(bullet->getStep() / (300.0f * std::pow(1.05f, static_cast<float>(steps + 1))), 1.0f, 1e-4f);
    EXPECT_LT(bullet->getPosition().distance(bullet->getAimPoint()), bullet->getStep() / 60.0f + 0.1f);
    bullet->release();
}

TEST_F(BQBulletFlightsGLTest, AHomingBulletFollowsAWalkingUnit)
{
    BQUnit* unit = walker(30);
    BQBullet* bullet = shoot(settingsOf("self_guided", {{"step", Value(200)}}), Vec2(200, 500), unit);
    ASSERT_NE(bullet, nullptr);
    bullet->retain();
    const Vec2 startAim = bullet->getAimPoint();
    stepFrames(20);
    EXPECT_GT(bullet->getAimPoint().x, startAim.x) << "the aim point walks with the unit";
    stepUntil([bullet] { return bullet->getParent() == nullptr; }, 300);
    EXPECT_EQ(unit->getHealth(), 96);
    bullet->release();
}

TEST_F(BQBulletFlightsGLTest, FlightsThatWouldNeverEndAreRefused)
{
    struct Row {
        const char* name;
        ValueMap settings;
        const char* key;
    };
    const Row rows[] = {
        {"homing without step", settingsOf("self_guided", {}), "\"step\""},
        {"point to point at speed 0",
         settingsOf("point_to_point", {{"move_duration_depend_distance", Value(true)}, {"move_duration_speed", Value(0)}}),
         "\"move_duration_speed\""},
        {"point to point at a negative speed",
         settingsOf("point_to_point", {{"move_duration_depend_distance", Value(true)}, {"move_duration_speed", Value(-5)}}),
         "\"move_duration_speed\""},
    };
    BQUnit* unit = enemy(Vec2(600, 384));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bqtest::CaptureStdout capture;
        EXPECT_EQ(make(row.settings, Vec2(300, 394), BQTarget::create(unit)), nullptr);
        const std::string log = capture.finish();
        EXPECT_NE(log.find("ERROR: "), std::string::npos) << log;
        EXPECT_NE(log.find(row.key), std::string::npos) << log;
        EXPECT_NE(log.find(BQUtils::getValue(row.settings, "type").asString()), std::string::npos) << log;
    }
}

TEST_F(BQBulletFlightsGLTest, ALaunchAndTurnRocketClimbsTurnsFiveDegreesAStepThenHomes)
{
    BQUnit* unit = enemy(Vec2(700, 384));
    const Vec2 from(300, 394);
    auto* rocket = dynamic_cast<BQBulletLaunchAndTurn*>(shoot(
        settingsOf("launch_and_turn", {{"animations", Value(ValueMap{{"fixed_frame", Value("bench_0051.png")}})}}), from, unit));
    ASSERT_NE(rocket, nullptr);
    rocket->retain();
    EXPECT_TRUE(rocket->isFlippedX());
    EXPECT_EQ(rocket->getAimPoint(), from + Vec2(150, 75));
    ASSERT_GT(stepUntil([rocket] { return rocket->getPhase() != BQBulletLaunchAndTurn::kLaunch; }, 100), 0);
    EXPECT_LT(rocket->getPosition().distance(from + Vec2(150, 75)), 10.0f);
    int turnSteps = 0;
    while (rocket->getPhase() == BQBulletLaunchAndTurn::kTurn && turnSteps < 100) {
        const float before = degreesOf(rocket->getMoveVector());
        stepFrames(1);
        ++turnSteps;
        float turned = degreesOf(rocket->getMoveVector()) - before;
        if (turned < -180.0f) turned += 360.0f;
        EXPECT_NEAR(turned, 5.0f, 1e-2f) << "counter-clockwise, 300 degrees a second";
    }
    EXPECT_GT(turnSteps, 0);
    const Vec2 toTarget = unit->getFloorPosition() - rocket->getPosition();
    EXPECT_LT(std::fabs(rocket->getMoveVector().getAngle(toTarget)) * kRadiansToDegrees, 10.0f);
    ASSERT_GT(stepUntil([rocket] { return rocket->getParent() == nullptr; }, 200), 0);
    EXPECT_EQ(unit->getHealth(), 96);
    rocket->release();
}

TEST_F(BQBulletFlightsGLTest, ALaunchAndTurnRocketWhoseTargetLiesInsideItsTurningCircleStopsTurningAfterOneTurn)
{
    const Vec2 from(300, 394);
    // The launch ends heading along (150, 75); the turn circles about the point 86 points to its left.
    const Vec2 heading = Vec2(150, 75).getNormalized();
    const float radius = 450.0f / (300.0f / kRadiansToDegrees);
    const Vec2 centre = from + Vec2(150, 75) + Vec2(-heading.y, heading.x) * radius;
    BQUnit* unit = enemy(centre, {{"hit_position", bqtest::point(0, 0)}});
    auto* rocket = dynamic_cast<BQBulletLaunchAndTurn*>(shoot(settingsOf("launch_and_turn", {}), from, unit));
    ASSERT_NE(rocket, nullptr);
    rocket->retain();
    ASSERT_GT(stepUntil([rocket] { return rocket->getPhase() == BQBulletLaunchAndTurn::kTurn; }, 100), 0);
    const int turnSteps = stepUntil([rocket] { return rocket->getPhase() != BQBulletLaunchAndTurn::kTurn; }, 200);
    EXPECT_GT(turnSteps, 0) << "the turn ends";
    EXPECT_LE(turnSteps, 73) << "after one full turn at most";
    EXPECT_GT(stepUntil([rocket] { return rocket->getParent() == nullptr; }, 200), 0);
    rocket->release();
}

TEST_F(BQBulletFlightsGLTest, APointToPointFlightTakesItsTimeAndMayStopShort)
{
    struct Row {
        const char* name;
        float distance;
        ValueMap extra;
        float duration;
        float short_;
    };
    const Row rows[] = {
        {"300 points at 200 a second", 300,
         {{"move_duration_depend_distance", Value(true)}, {"move_duration_speed", Value(200)}}, 1.5f, 0},
        {"stops 40 short of a point 100 away", 100,
         {{"move_duration", Value(0.5f)}, {"distance_to_target_dissapear", Value(40)}}, 0.5f, 40},
        {"a point 30 away is reached", 30,
         {{"move_duration", Value(0.5f)}, {"distance_to_target_dissapear", Value(40)}}, 0.5f, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BQUnit* unit = enemy(Vec2(300 + row.distance, 384));
        auto* bullet = dynamic_cast<BQBulletPointToPoint*>(
            shoot(settingsOf("point_to_point", row.extra), unit->getHitPosition() - Vec2(row.distance, 0), unit));
        ASSERT_NE(bullet, nullptr);
        bullet->retain();
        EXPECT_FLOAT_EQ(bullet->getMoveDuration(), row.duration);
        EXPECT_NEAR(bullet->getEndPoint().distance(bullet->getAimPoint()), row.short_, 1e-3f);
        EXPECT_EQ(bullet->getOpacity(), 0) << "it fades in";
        const int steps = stepUntil([bullet] { return bullet->getParent() == nullptr; }, 200);
        EXPECT_NEAR(static_cast<float>(steps), row.duration * 60.0f, 2.0f);
        EXPECT_LT(bullet->getPosition().distance(bullet->getEndPoint()), 0.01f) << "it hit where its flight ended";
        EXPECT_EQ(unit->getHealth(), 96) << "a unit hit lands wherever the flight ends";
        bullet->release();
        unit->removeFromParent();
    }
}

TEST_F(BQBulletFlightsGLTest, APointToPointAreaHitStrikesAroundItsLandingPoint)
{
    BQUnit* near = enemy(Vec2(500, 384));
    BQUnit* alsoNear = enemy(Vec2(520, 384));
    BQUnit* far = enemy(Vec2(700, 384));
    ValueMap settings = settingsOf("point_to_point", {{"towards_unit", Value(false)}, {"damage_area", Value(80)},
                                                      {"move_duration", Value(0.2f)}, {"predict_destination", Value(true)}});
    BQBullet* bullet = shoot(settings, Vec2(300, 500), near);
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->getAimPoint(), near->getPosition()) << "a standing unit's floor is where it will be";
    stepFrames(20);
    EXPECT_EQ(near->getHealth(), 96);
    EXPECT_EQ(alsoNear->getHealth(), 96);
    EXPECT_EQ(far->getHealth(), 100);
}

} // namespace
