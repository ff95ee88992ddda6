// The homing, launch-and-turn and point-to-point flights on the bullet bench.
#include "game/entities/BQBulletBoomerang.h"
#include "game/entities/BQBulletFlame.h"
#include "game/entities/BQBulletLaunchAndTurn.h"
#include "game/entities/BQBulletPointToPoint.h"
#include "game/entities/BQBulletSelfGuided.h"
#include "game/entities/BQBulletTrace.h"
#include "game/entities/BQBulletWithForce.h"
#include "game/entities/BQTower.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQTarget.h"
#include "tests/game/support/BulletBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// 180 divided by pi. Dividing by it turns degrees into radians, as the turning circle test does.
constexpr float kRadiansToDegrees = 57.29577951f;

// Common ground for the flight tests: a hit on a unit for exactly 4 damage, so 100 health becomes
// 96. Entries in extra win over these defaults, since they are assigned by key afterwards.
ValueMap settingsOf(const char* type, const ValueMap& extra)
{
    ValueMap settings{{"type", Value(type)}, {"towards_unit", Value(true)}, {"damage_min", Value(4)},
                      {"damage_max", Value(4)}, {"damage_type", Value(3)}};
    for (const auto& entry : extra) settings[entry.first] = entry.second;
    return settings;
}

// The result lies between -180 and 180, counter-clockwise from the x axis, so a difference of two
// such angles can jump by 360 and has to be unwrapped by the caller.
float degreesOf(const Vec2& v)
{
    return std::atan2(v.y, v.x) * kRadiansToDegrees;
}

class BQBulletFlightsGLTest : public bqtest::BulletBench {
protected:
    // A tower on holder 0 (300, 450) whose main skill has the range (and shoots nothing itself).
    BQTower* thrower(int range)
    {
        const ValueMap skill{{"key", Value("range")}, {"id", Value("throw")}, {"main", Value(true)},
                             {"range", Value(range)}, {"cooldown", Value(100)}};
        return placeTower(withSkills({{"type", Value("thrower")}}, {Value(skill)}), 0);
    }
    // Lays the settings in three layers: the common ones, then speed and range for a boomerang,
    // then extra. A later layer replaces an earlier one, so a test can raise the damage to 15 over
    // the common 4.
    static ValueMap boomerang(const ValueMap& extra)
    {
        ValueMap settings = settingsOf("boomerang", {{"speed", Value(300)}, {"range", Value(60)}});
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }
};

// The speed grows before each move, so the first frame already covers 315 / 60 = 5.25 points and
// not 5. Growing like that, the bullet covers the 300 points in about 28 frames.
TEST_F(BQBulletFlightsGLTest, AHomingBulletSpeedsUpEachStepAndArrivesWithinAStep)
{
    BQUnit* unit = enemy(Vec2(600, 384));
    const Vec2 from(300, 394);
    // The cast gives null both for a refused bullet and for one of another class, so the single
    // assertion below covers the two cases.
    auto* bullet = dynamic_cast<BQBulletSelfGuided*>(
        shoot(settingsOf("self_guided", {{"step", Value(300)}, {"aceleration", Value(0.05f)}}), from, unit));
    ASSERT_NE(bullet, nullptr);
    // Speed and position are read after the bullet has left its layer, so the test holds a
    // reference of its own.
    bullet->retain();
    stepFrames(1);
    EXPECT_NEAR(bullet->getPosition().x - from.x, 5.25f, 1e-3f) << "300 x 1.05 / 60";
    EXPECT_NEAR(bullet->getPosition().y, from.y, 1e-3f);
    const int steps = stepUntil([bullet] { return bullet->getParent() == nullptr; }, 200);
    ASSERT_GT(steps, 0);
    EXPECT_EQ(unit->getHealth(), 96);
    // The exponent is steps + 1 because one frame ran before the count. Comparing the ratio with 1
    // keeps the tolerance relative, whatever the speed has grown to.
    EXPECT_NEAR(bullet->getStep() / (300.0f * std::pow(1.05f, static_cast<float>(steps + 1))), 1.0f, 1e-4f);
    // The bullet may stop anywhere within its last step, so its distance from the aim point is
    // measured against step / 60, with a tenth of a point for rounding.
    EXPECT_LT(bullet->getPosition().distance(bullet->getAimPoint()), bullet->getStep() / 60.0f + 0.1f);
    bullet->release();
}

TEST_F(BQBulletFlightsGLTest, AHomingBulletFollowsAWalkingUnit)
{
    BQUnit* unit = walker(30);
    BQBullet* bullet = shoot(settingsOf("self_guided", {{"step", Value(200)}}), Vec2(200, 500), unit);
    ASSERT_NE(bullet, nullptr);
    bullet->retain();
    // Held by value, so it keeps the aim at launch while the bullet's own aim point moves on.
    const Vec2 startAim = bullet->getAimPoint();
    stepFrames(20);
    EXPECT_GT(bullet->getAimPoint().x, startAim.x) << "the aim point walks with the unit";
    stepUntil([bullet] { return bullet->getParent() == nullptr; }, 300);
    EXPECT_EQ(unit->getHealth(), 96);
    bullet->release();
}

// A refusal shows in two ways: make() returns null, and the log has an error naming both the
// offending key and the bullet type. The keys are searched with their quotation marks, so the bare
// word elsewhere in the message does not count.
TEST_F(BQBulletFlightsGLTest, FlightsThatWouldNeverEndAreRefused)
{
    struct Row {
        const char* name;
        ValueMap settings;
        const char* key;
    };
    // Without a step a homing bullet would gain no ground. For a point-to-point flight the
    // duration is distance over speed, which has no usable value at 0 and is negative at -5.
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
        // A fresh capture for each row, so the message of one refusal cannot satisfy the checks of
        // the next.
        bqtest::CaptureStdout capture;
        EXPECT_EQ(make(row.settings, Vec2(300, 394), BQTarget::create(unit)), nullptr);
        const std::string log = capture.finish();
        EXPECT_NE(log.find("ERROR: "), std::string::npos) << log;
        EXPECT_NE(log.find(row.key), std::string::npos) << log;
        EXPECT_NE(log.find(BQUtils::getValue(row.settings, "type").asString()), std::string::npos) << log;
    }
}

// Follows the rocket through its phases: a climb to a fixed point 150 across and 75 up from the
// start, a turn at a steady rate until it roughly faces the target, then the flight home.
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
    // The limit of 100 keeps the test from hanging should the turn phase not end.
    while (rocket->getPhase() == BQBulletLaunchAndTurn::kTurn && turnSteps < 100) {
        const float before = degreesOf(rocket->getMoveVector());
        stepFrames(1);
        ++turnSteps;
        float turned = degreesOf(rocket->getMoveVector()) - before;
        // Undoes the jump at 180 degrees: a heading that goes from 178 to -177 gives -355, and
        // adding 360 makes that the 5 degrees really turned.
        if (turned < -180.0f) turned += 360.0f;
        EXPECT_NEAR(turned, 5.0f, 1e-2f) << "counter-clockwise, 300 degrees a second";
    }
    EXPECT_GT(turnSteps, 0);
    const Vec2 toTarget = unit->getFloorPosition() - rocket->getPosition();
    // The angle between the two vectors is signed, hence fabs. At 5 degrees a step the heading
    // cannot match the target exactly, so being within 10 is enough to end the turn.
    EXPECT_LT(std::fabs(rocket->getMoveVector().getAngle(toTarget)) * kRadiansToDegrees, 10.0f);
    ASSERT_GT(stepUntil([rocket] { return rocket->getParent() == nullptr; }, 200), 0);
    EXPECT_EQ(unit->getHealth(), 96);
    rocket->release();
}

// Puts the target at the centre of the circle the rocket flies. From there it stays square to the
// heading all the way round, so facing the target can never end the turn, and the limit of one
// full turn has to.
TEST_F(BQBulletFlightsGLTest, ALaunchAndTurnRocketWhoseTargetLiesInsideItsTurningCircleStopsTurningAfterOneTurn)
{
    const Vec2 from(300, 394);
    // The launch ends heading along (150, 75); the turn circles about the point 86 points to its left.
    const Vec2 heading = Vec2(150, 75).getNormalized();
    // Radius is speed over turning rate in radians: 450 / (300 / 57.3), about 86 points.
    const float radius = 450.0f / (300.0f / kRadiansToDegrees);
    // (-y, x) is the heading turned a quarter to the left, the side a counter-clockwise turn
    // curves towards. The launch ends at (450, 469), which puts the centre near (412, 546).
    const Vec2 centre = from + Vec2(150, 75) + Vec2(-heading.y, heading.x) * radius;
    // The zero hit offset makes the unit's hit point coincide with its position, so both lie on
    // the centre.
    BQUnit* unit = enemy(centre, {{"hit_position", bqtest::point(0, 0)}});
    auto* rocket = dynamic_cast<BQBulletLaunchAndTurn*>(shoot(settingsOf("launch_and_turn", {}), from, unit));
    ASSERT_NE(rocket, nullptr);
    rocket->retain();
    ASSERT_GT(stepUntil([rocket] { return rocket->getPhase() == BQBulletLaunchAndTurn::kTurn; }, 100), 0);
    const int turnSteps = stepUntil([rocket] { return rocket->getPhase() != BQBulletLaunchAndTurn::kTurn; }, 200);
    EXPECT_GT(turnSteps, 0) << "the turn ends";
    // At 5 degrees a step a full turn is 72 steps, with one more allowed where the phases change.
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
    // The first duration is 300 / 200 = 1.5 s. In the second row the bullet flies 60 of the 100
    // points; in the third the distance is less than the 40 to be left over, so the shortening
    // does not apply.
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
        // Starting at the height of the hit position makes the flight level, so its length is
        // exactly the row's distance.
        auto* bullet = dynamic_cast<BQBulletPointToPoint*>(
            shoot(settingsOf("point_to_point", row.extra), unit->getHitPosition() - Vec2(row.distance, 0), unit));
        ASSERT_NE(bullet, nullptr);
        bullet->retain();
        EXPECT_FLOAT_EQ(bullet->getMoveDuration(), row.duration);
        EXPECT_NEAR(bullet->getEndPoint().distance(bullet->getAimPoint()), row.short_, 1e-3f);
        EXPECT_EQ(bullet->getOpacity(), 0) << "it fades in";
        const int steps = stepUntil([bullet] { return bullet->getParent() == nullptr; }, 200);
        // The duration in frames at 60 a second, such as 90 for 1.5 s, with two frames of slack at
        // the ends.
        EXPECT_NEAR(static_cast<float>(steps), row.duration * 60.0f, 2.0f);
        EXPECT_LT(bullet->getPosition().distance(bullet->getEndPoint()), 0.01f) << "it hit where its flight ended";
        EXPECT_EQ(unit->getHealth(), 96) << "a unit hit lands wherever the flight ends";
        bullet->release();
        unit->removeFromParent();
    }
}

// Aims at the floor and not at the unit. The second unit is 20 points from the landing point,
// inside the area of 80, and the third 200 points away, outside it.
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
    // The flight takes 0.2 s, which is 12 frames, so the hit is over by the twentieth.
    stepFrames(20);
    EXPECT_EQ(near->getHealth(), 96);
    EXPECT_EQ(alsoNear->getHealth(), 96);
    EXPECT_EQ(far->getHealth(), 100);
}

// Works on the flight position in three dimensions, where the height above the ground is a value
// of its own. Drawn height adds the two: 384 on the ground and 20 above it show as 404.
TEST_F(BQBulletFlightsGLTest, ASteeredBulletKeepsToItsTopSpeedAndSlowsNearItsTarget)
{
    BQUnit* unit = enemy(Vec2(700, 384), {{"hit_position", bqtest::point(0, 20)}});
    auto* bullet = dynamic_cast<BQBulletWithForce*>(shoot(
        settingsOf("with_force", {{"max_speed", Value(8)}, {"slowing_distance", Value(100)}, {"force_multiplier", Value(60)},
                                  {"max_force", Value(60)}}),
        Vec2(300, 404), unit));
    ASSERT_NE(bullet, nullptr);
    bullet->retain();
    EXPECT_EQ(bullet->getFlightPosition3D().z, 20.0f) << "20 above its ground point";
    EXPECT_EQ(bullet->getPosition(), Vec2(300, 404)) << "drawn where it was made";
    engine::Vec3 last = bullet->getFlightPosition3D();
    float fastest = 0.0f;
    for (int frame = 0; frame < 200 && bullet->getParent() != nullptr; ++frame) {
        stepFrames(1);
        // The whole displacement counts, height included; a top speed checked on the drawn
        // position alone would mix height and depth. The limit of 8 is thus points per frame.
        const engine::Vec3 moved = bullet->getFlightPosition3D() - last;
        fastest = std::max(fastest, std::sqrt(moved.dot(moved)));
        last = bullet->getFlightPosition3D();
    }
    EXPECT_LE(fastest, 8.0f + 1e-4f);
    // The lower bound shows that the top speed was really reached, without which the upper bound
    // would say little.
    EXPECT_GT(fastest, 7.9f);
    EXPECT_EQ(bullet->getParent(), nullptr);
    EXPECT_EQ(unit->getHealth(), 96);
    bullet->release();

    // The desired speed: 4 at 50 points from the target point, 8 at 200.
    for (const auto& row : std::vector<std::pair<float, float>>{{50.0f, 4.0f}, {200.0f, 8.0f}}) {
        SCOPED_TRACE(row.first);
        // Made but not launched, so the bullet is at rest and one call of steer() can be looked at
        // alone. The multiplier of 1 and the high force limit leave the desired speed unaltered in
        // the force.
        auto* steered = dynamic_cast<BQBulletWithForce*>(make(
            settingsOf("with_force", {{"max_speed", Value(8)}, {"slowing_distance", Value(100)},
                                      {"force_multiplier", Value(1)}, {"max_force", Value(1000)}}),
            Vec2(700 - row.first, 404), BQTarget::create(unit)));
        ASSERT_NE(steered, nullptr);
        steered->steer();
        // Inside the slowing distance the speed shrinks in proportion, 8 x 50 / 100 = 4; at 200
        // points, beyond it, the full 8 applies.
        EXPECT_NEAR(steered->getForce().x, row.second, 1e-4f);
        EXPECT_NEAR(steered->getForce().y, 0.0f, 1e-4f);
    }
}

TEST_F(BQBulletFlightsGLTest, TheLaunchImpulseFadesOverItsDuration)
{
    BQUnit* unit = enemy(Vec2(700, 384));
    auto* bullet = dynamic_cast<BQBulletWithForce*>(shoot(
        settingsOf("with_force", {{"max_speed", Value(8)}, {"force_multiplier", Value(1)}, {"max_force", Value(1)},
                                  {"impulse", Value(ValueMap{{"duration", Value(0.5f)}, {"x", Value(100)}, {"y", Value(100)},
                                                             {"z", Value(50)}, {"always_up", Value(true)}})}}),
        Vec2(300, 500), unit));
    ASSERT_NE(bullet, nullptr);
    EXPECT_GT(bullet->getImpulse().x, 0.0f);
    EXPECT_GT(bullet->getImpulse().y, 0.0f) << "a target below is pushed at upwards";
    EXPECT_EQ(bullet->getImpulse().z, 50.0f);
    // 15 frames are 0.25 s, half the impulse's duration of 0.5 s.
    stepFrames(15);
    EXPECT_NEAR(bullet->getImpulseRemaining(), 0.25f, 1e-4f);
    // Called by hand so that the force can be read straight afterwards. The strength follows the
    // time left, 0.25 / 0.5, and the comparison needs the force to hold nothing but the impulse at
    // this point.
    bullet->applyImpulse();
    EXPECT_NEAR(bullet->getForce().x, bullet->getImpulse().x * 0.5f, 1e-3f) << "half its strength at 0.25 s of 0.5";
}

TEST_F(BQBulletFlightsGLTest, ASteeredBulletWithoutTopSpeedIsRefused)
{
    BQUnit* unit = enemy(Vec2(700, 384));
    bqtest::CaptureStdout capture;
    EXPECT_EQ(make(settingsOf("with_force", {}), Vec2(300, 404), BQTarget::create(unit)), nullptr);
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR: "), std::string::npos) << log;
    EXPECT_NE(log.find("\"max_speed\""), std::string::npos) << log;
}

TEST_F(BQBulletFlightsGLTest, ABoomerangTurnsBeyondItsTargetAtASpeedByTheThrow)
{
    BQTower* tower = thrower(100);
    ASSERT_NE(tower, nullptr);
    // 265 points from the thrower to the target's hit point, well beyond a range of 100.
    BQUnit* unit = enemy(Vec2(565, 440));
    auto* bullet = dynamic_cast<BQBulletBoomerang*>(
        shoot(boomerang({{"offset_speed", Value(70)}, {"offset_destination", Value(20)}}), Vec2(300, 450), unit, tower));
    ASSERT_NE(bullet, nullptr);
    // The base speed of 300 plus twice the offset of 70.
    EXPECT_FLOAT_EQ(bullet->getSpeed(), 440.0f);
    // The turning point lies 20 points past the target's hit point, on the same line: 265 + 20 =
    // 285.
    EXPECT_NEAR(bullet->getAimPoint().distance(Vec2(300, 450)), 285.0f, 1e-3f);
    EXPECT_NEAR(bullet->getAimPoint().y, 450.0f, 1e-3f) << "along the throw";
}

// The same unit is struck again on the way back, so the struck list of the way out must not shield
// it. It loses 15, then 22, and is left with 63.
TEST_F(BQBulletFlightsGLTest, ABoomerangStrikesAStandingUnitOnceOutAndOnceBackHarder)
{
    BQTower* tower = thrower(300);
    ASSERT_NE(tower, nullptr);
    BQUnit* unit = enemy(Vec2(400, 440));
    auto* bullet = dynamic_cast<BQBulletBoomerang*>(shoot(
        boomerang({{"damage_min", Value(15)}, {"damage_max", Value(15)}, {"damage_return_mult", Value(1.5f)},
                   {"damage_tick", Value(0.5f)}}),
        Vec2(300, 450), unit, tower));
    ASSERT_NE(bullet, nullptr);
    bullet->retain();
    EXPECT_EQ(bullet->getDamageTick(), 0.0f) << "whole seconds: 0.5 reads 0";
    std::vector<std::string> trace;
    BQBulletTrace::setSink([&trace](const BQBulletTraceEntry& entry) { trace.push_back(entry.event + " " + entry.unitType); });
    const int steps = stepUntil([bullet] { return bullet->getParent() == nullptr; }, 300);
    // The sink refers to the local trace, so it is removed before the next assertion can leave the
    // test.
    BQBulletTrace::setSink(nullptr);
    ASSERT_GT(steps, 0);
    EXPECT_EQ(trace, (std::vector<std::string>{"hit grunt", "hit grunt"}));
    EXPECT_EQ(unit->getHealth(), 100 - 15 - 22) << "15 x 1.5 is cut to 22";
    EXPECT_EQ(bullet->getPosition(), Vec2(300, 450)) << "back where it was thrown";
    EXPECT_EQ(bullet->getTarget()->getUnit(), unit);
    bullet->release();
}

// A boomerang needs a target to fly round, a source to return to and a speed to move at. Each of
// the first three rows lacks one side of the throw, the last the speed.
TEST_F(BQBulletFlightsGLTest, BoomerangsThatWouldNotComeBackAreRefused)
{
    BQTower* tower = thrower(300);
    // An object with nothing but a type, so it is a source that exists and still has no main skill
    // to take a range from.
    BQGameObject* bare = BQGameObject::create({{"type", Value("bare")}}, Vec2(300, 450));
    BQUnit* unit = enemy(Vec2(400, 440));
    struct Row {
        const char* name;
        BQTarget* target;
        BQGameObject* source;
        ValueMap settings;
    };
    const Row rows[] = {
        {"no target", nullptr, tower, boomerang({})},
        {"no source", BQTarget::create(unit), nullptr, boomerang({})},
        {"a source without main skill or host tower", BQTarget::create(unit), bare, boomerang({})},
        {"a speed of 0", BQTarget::create(unit), tower, boomerang({{"speed", Value(0)}})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bqtest::CaptureStdout capture;
        EXPECT_EQ(make(row.settings, Vec2(300, 450), row.target, row.source), nullptr);
        EXPECT_NE(capture.finish().find("ERROR: BQBulletBoomerang"), std::string::npos);
    }
    stepFrames(2);
}

// Five flames share one bullet and one hit. The travel duration counts steps, 30 for the 300
// points, while the delay between flames is in seconds.
TEST_F(BQBulletFlightsGLTest, AFlameStreamLeavesAFlameEveryDelayTheBulletLastAndHitsOnce)
{
    BQUnit* unit = enemy(Vec2(600, 384), {{"health", Value(1000)}});
    std::vector<std::string> trace;
    BQBulletTrace::setSink([&trace](const BQBulletTraceEntry& entry) { trace.push_back(entry.event + " " + entry.unitType); });
    // The key "delay_betweeen_flames" has three e's in a row, here and in the next test; another
    // spelling would be a different entry in the map.
    auto* bullet = dynamic_cast<BQBulletFlame*>(shoot(
        settingsOf("flame", {{"flames", Value(5)}, {"delay_betweeen_flames", Value(0.1f)}, {"travel_duration", Value(30)},
                             {"animations", Value(ValueMap{{"animations_file", Value(kAnimationFile)}})},
                             {"hit", Value(ValueMap{{"type", Value("burst")}, {"layer", Value("top")}})}}),
        Vec2(300, 394), unit));
    ASSERT_NE(bullet, nullptr);
    bullet->retain();
    EXPECT_NEAR(bullet->getFlameStep().x, 10.0f, 1e-4f) << "300 points in 30 steps";
    std::vector<int> leaves;
    ssize_t flames = 0;
    // The fifth flame leaves 24 frames after the first, and a flame needs 30 steps to arrive, so
    // within these 30 frames the list only grows and each rise marks one departure.
    for (int frame = 1; frame <= 30; ++frame) {
        stepFrames(1);
        // Made signed to match the running count it is compared with.
        const ssize_t now = static_cast<ssize_t>(bullet->getFlames().size());
        if (now > flames) leaves.push_back(frame);
        flames = now;
    }
    ASSERT_EQ(leaves.size(), 5u);
    for (size_t i = 1; i < leaves.size(); ++i) EXPECT_EQ(leaves[i] - leaves[i - 1], 6) << "0.1 s apart";
    EXPECT_EQ(bullet->getFlames().back(), bullet) << "the bullet last";
    const int steps = stepUntil([bullet] { return bullet->getParent() == nullptr; }, 100);
    BQBulletTrace::setSink(nullptr);
    ASSERT_GT(steps, 0);
    EXPECT_EQ(trace, std::vector<std::string>{"hit grunt"});
    // One hit of 4 on 1000 health for the whole stream, not one for each flame.
    EXPECT_EQ(unit->getHealth(), 996);
    EXPECT_TRUE(bullet->getFlames().empty());
    EXPECT_EQ(bullet->getPosition(), bullet->getAimPoint());
    bullet->release();
}

TEST_F(BQBulletFlightsGLTest, AFlameStreamThatEndsEarlyTakesItsFlamesAlong)
{
    BQUnit* unit = enemy(Vec2(400, 384));
    // No hit objects but a hit animation: the first arrival plays it at the start point, and the bullet goes at
    // its end while four flames are still in flight.
    auto* bullet = dynamic_cast<BQBulletFlame*>(shoot(
        settingsOf("flame", {{"flames", Value(5)}, {"delay_betweeen_flames", Value(0.1f)}, {"travel_duration", Value(10)},
                             {"animations", Value(ValueMap{{"animations_file", Value(kAnimationFile)}})}}),
        Vec2(300, 394), unit));
    ASSERT_NE(bullet, nullptr);
    bullet->retain();
    // Fetched while the bullet is still in the layer; afterwards getParent() gives null and the
    // layer could not be reached through it.
    engine::Node* layer = bullet->getParent();
    const size_t before = layer->getChildrenCount();
    ASSERT_GT(stepUntil([bullet] { return bullet->isHitAnimationPlaying(); }, 60), 0);
    EXPECT_EQ(unit->getHealth(), 96) << "measured where the flame arrived";
    EXPECT_GT(bullet->getFlames().size(), 0u);
    ASSERT_GT(stepUntil([bullet] { return bullet->getParent() == nullptr; }, 60), 0);
    // The count before included the bullet itself, so once the bullet has gone the layer must hold
    // fewer children; a single flame left over would bring the number back up.
    EXPECT_LT(layer->getChildrenCount(), before) << "no flame stays behind";
    EXPECT_TRUE(bullet->getFlames().empty());
    bullet->release();
}

TEST_F(BQBulletFlightsGLTest, AFlameWithoutATravelDurationIsRefused)
{
    BQUnit* unit = enemy(Vec2(600, 384));
    // The distance is divided by this duration to get the step of a flame, so 0 gives no finite
    // step and a negative value would point it away from the target.
    for (float duration : {0.0f, -3.0f}) {
        bqtest::CaptureStdout capture;
        EXPECT_EQ(make(settingsOf("flame", {{"travel_duration", Value(duration)}}), Vec2(300, 394), BQTarget::create(unit)),
                  nullptr);
        EXPECT_NE(capture.finish().find("\"travel_duration\""), std::string::npos);
    }
}

} // namespace
