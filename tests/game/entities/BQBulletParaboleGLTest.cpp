/*
 * Checks a parabolic bullet in flight: its curve, the step in which it arrives, how it leads a
 * walking unit, what happens when its target is removed, and which settings are refused. The tests
 * launch bullets through the bench and advance the level in fixed steps of 1/60 second, so arrival
 * can be checked to the exact step. The first step draws the bullet at t = 1 and t then grows by
 * step / 60, which is 0.5 for the arrow used here. A bullet leaves its layer when it hits, so
 * tests that read it afterwards retain it first.
 */
#include "game/entities/BQBulletParabole.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQTarget.h"
#include "game/skills/BQSkillSwampMonsterCarnivore.h"
#include "tests/game/support/BulletBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// An arrow: t1 20 at a step of 30 per second, bent by g -1.5, aimed at the unit, 4 damage that no armour
// reduces.
ValueMap arrow(const ValueMap& extra = {})
{
    // The flight lasts t1 / step = 20 / 30 of a second whatever the distance, which is why arrows
    // from different places arrive in the same step.
    ValueMap settings{{"type", Value("parabole")}, {"t1", Value(20)},        {"step", Value(30)},
                      {"g", Value(-1.5f)},         {"towards_unit", Value(true)}, {"damage_min", Value(4)},
                      {"damage_max", Value(4)},    {"damage_type", Value(3)}};
    for (const auto& entry : extra) settings[entry.first] = entry.second;
    return settings;
}

// Adds a step counter to the bench for flights whose end matters more than their path.
class BQBulletParaboleGLTest : public bqtest::BulletBench {
protected:
    // Steps until the bullet has left the level (it hit); the steps taken, or -1.
    int stepsUntilGone(BQBullet* bullet, int limit)
    {
        // Leaving the layer could free the bullet while the condition still asks for its parent,
        // so it is retained until the stepping is over.
        bullet->retain();
        const int steps = stepUntil([bullet] { return bullet->getParent() == nullptr; }, limit);
        bullet->release();
        return steps;
    }
};

// The usual shot goes 120 points to the right and down. kHit is kEnemy raised by 10, the hit
// position of the bench's enemy, and has to follow if either changes.
const Vec2 kFrom(300.0f, 450.0f);
const Vec2 kEnemy(420.0f, 384.0f);
const Vec2 kHit(420.0f, 394.0f);

// Step n draws the point at t = 0.5 + 0.5 * n: t is 1 in step 1, 19.5 in step 38 and 20, which is
// t1, in step 39.
TEST_F(BQBulletParaboleGLTest, AnArrowFliesItsCurveAndHitsOnItsAimPointInThe39thStep)
{
    BQUnit* unit = enemy(kEnemy);
    auto* bullet = dynamic_cast<BQBulletParabole*>(shoot(arrow(), kFrom, unit));
    ASSERT_NE(bullet, nullptr);
    bullet->retain();
    EXPECT_EQ(bullet->getAimPoint(), kHit) << "a standing unit is aimed at its hit position";
    EXPECT_FLOAT_EQ(bullet->getFlightTime(), 20.0f / 30.0f);
    EXPECT_EQ(bullet->getOrigin(), kFrom);
    EXPECT_EQ(bullet->pointAt(20.0f), kHit) << "the curve is fitted through the aim point";

    // The bullet is placed first and t is advanced afterwards, so after one step it stands at t =
    // 1 while getT() already gives 1.5.
    stepFrames(1);
    EXPECT_EQ(bullet->getPosition(), bullet->pointAt(1.0f)) << "one unit of t from the origin";
    EXPECT_NEAR(bullet->getT(), 1.5f, 1e-4f);
    // g below 0 arcs the flight above the straight line.
    const float chordY = kFrom.y + (kHit.y - kFrom.y) * (10.0f / 20.0f);
    EXPECT_GT(bullet->pointAt(10.0f).y, chordY + 50.0f);

    // With the step taken above this makes 38, the last one before arrival.
    stepFrames(37);
    EXPECT_EQ(bullet->getParent() != nullptr, true) << "still flying after 38 steps";
    EXPECT_EQ(unit->getHealth(), 100);
    stepFrames(1);
    EXPECT_EQ(bullet->getParent(), nullptr) << "hit and removed in the 39th step";
    EXPECT_FALSE(bullet->isActive());
    EXPECT_EQ(bullet->getPosition(), kHit) << "it stood on its aim point";
    EXPECT_EQ(unit->getHealth(), 96);
    bullet->release();
}

// Each row changes one setting of the arrow and flies it to its end, recording whether it kept to
// the straight line and whether it moved at all.
TEST_F(BQBulletParaboleGLTest, ArrivalToleranceStraightFlightsAndHitsOnLaunch)
{
    // A false in straight only leaves out the line check; it does not demand a curve.
    struct Row {
        const char* name;
        ValueMap extra;
        Vec2 from;
        int steps;  // steps until it hits
        bool straight;
        bool moves;
    };
    // A bullet that hits on launch is made where it strikes (by the unit, or round an area's centre).
    const Row rows[] = {
        {"t0_condition 2: arrives when t reaches t1 - 2", {{"t0_condition", Value(2)}}, kFrom, 35, false, true},
        {"g 0 flies straight", {{"g", Value(0)}}, kFrom, 39, true, true},
        {"hit_on_launch: no flight, a hit in the first step", {{"hit_on_launch", Value(true)}}, kHit + Vec2(0, 12), 1,
         false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BQUnit* unit = enemy(kEnemy);
        BQBullet* bullet = shoot(arrow(row.extra), row.from, unit);
        ASSERT_NE(bullet, nullptr);
        bullet->retain();
        bool onTheLine = true;
        bool stayed = true;
        int steps = 0;
        // The limit of 100 ends the loop for a bullet that never arrives; the step count below
        // then fails instead of the test hanging.
        while (bullet->getParent() != nullptr && steps < 100) {
            stepFrames(1);
            ++steps;
            const Vec2 at = bullet->getPosition();
            const Vec2 along = kHit - row.from;
            const Vec2 off = at - row.from;
            // The cross product divided by the length of the line is the distance from it, so this
            // allows half a point of rounding. Multiplying the length over avoids a division.
            if (std::fabs(along.x * off.y - along.y * off.x) > 0.5f * along.length()) onTheLine = false;
            if (at != row.from) stayed = false;
        }
        EXPECT_EQ(steps, row.steps);
        EXPECT_EQ(unit->getHealth(), 96);
        EXPECT_FALSE(bullet->isActive());
        if (row.straight) {
            EXPECT_TRUE(onTheLine);
        }
        if (row.moves) {
            // This holds for the tolerance row too: the arrow is still short of the point at t =
            // 18 and is put onto it for the hit.
            EXPECT_EQ(bullet->getPosition(), kHit) << "it jumps onto its aim point";
        } else {
            EXPECT_TRUE(stayed);
        }
        bullet->release();
        // Removed so that the next row's arrow meets a fresh unit alone on the same spot.
        unit->removeUnit(false);
    }
}

TEST_F(BQBulletParaboleGLTest, AWalkingUnitIsAimedAtWhereItWillBeAndHit)
{
    BQUnit* unit = walker(20);
    ASSERT_NE(unit, nullptr);
    // A few steps first, so that the unit is really walking when its path is predicted.
    stepFrames(10);
    ASSERT_TRUE(unit->isMoving());
    // Taken before the shot with no step in between, so the bullet predicts from the same state.
    // The time is the arrow's flight time and the 10 is the height of the hit position.
    const Vec2 ahead = unit->predictPositionAfter(20.0f / 30.0f) + Vec2(0.0f, 10.0f);
    BQBullet* bullet = shoot(arrow(), Vec2(unit->getPositionX() + 60.0f, 480.0f), unit);
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->getAimPoint(), ahead);
    EXPECT_GT(bullet->getAimPoint().x, unit->getHitPosition().x + 20.0f) << "well ahead of where it is now";
    // Still 39 steps, since leading the target moves the aim point and not the flight time.
    EXPECT_EQ(stepsUntilGone(bullet, 60), 39);
    EXPECT_EQ(unit->getHealth(), 96) << "it walked into the arrow";
}

TEST_F(BQBulletParaboleGLTest, ADeadTargetLeavesItsLastPlaceToAMiss)
{
    BQUnit* unit = enemy(kEnemy);
    // 5 points from the target is well within hitting range, so only the choice of target can
    // spare this unit.
    BQUnit* other = enemy(kEnemy + Vec2(5.0f, 0.0f));
    BQBullet* bullet = shoot(arrow(), kFrom, unit);
    stepFrames(10);
    unit->removeUnit(false);
    // 10 steps before the removal and 29 after it make the usual 39: the flight is neither cut
    // short nor prolonged.
    EXPECT_EQ(stepsUntilGone(bullet, 60), 29);
    EXPECT_EQ(other->getHealth(), 100) << "a single-target arrow does not hit a bystander";
}

// Without a positive step, or without t1 and a positive t_interval to derive it from, t would
// never reach its end. Such a shot has to return null, name the key in the log and play no sound.
TEST_F(BQBulletParaboleGLTest, DescriptionsWhoseFlightNeverEndsMakeNoBullet)
{
    const struct {
        ValueMap extra;
        const char* key;
    } rows[] = {
        {{{"t1", Value()}}, "\"t_interval\""},
        {{{"t1", Value()}, {"t_interval", Value(0)}}, "\"t_interval\""},
        {{{"step", Value(0)}}, "\"step\""},
        {{{"step", Value(-30)}}, "\"step\""},
    };
    BQUnit* unit = enemy(kEnemy);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        ValueMap settings = arrow();
        for (const auto& entry : row.extra) {
            // A Value without a type marks a key to be removed from the arrow, as opposed to one
            // set to a bad number.
            if (entry.second.getType() == Value::Type::NONE) {
                settings.erase(entry.first);
            } else {
                settings[entry.first] = entry.second;
            }
        }
        // Gives the refused shot a sound it could play, so that the empty list below means
        // something.
        settings["release_sound"] = Value("twang");
        sounds().played.clear();
        bqtest::CaptureStdout capture;
        EXPECT_EQ(shoot(settings, kFrom, unit), nullptr);
        const std::string log = capture.finish();
        EXPECT_NE(log.find("ERROR: BQBulletParabole"), std::string::npos) << log;
        EXPECT_NE(log.find(row.key), std::string::npos) << log;
        EXPECT_TRUE(sounds().played.empty());
    }
    EXPECT_TRUE(bulletsInTop().empty());
    // A distance over "t_interval" is a flight time too.
    ValueMap byDistance = arrow({{"t_interval", Value(10)}});
    byDistance.erase("t1");
    BQBullet* bullet = shoot(byDistance, kFrom, unit);
    ASSERT_NE(bullet, nullptr);
    // The distance runs to the unit's position and not to its hit position: about 137 points over
    // 10 gives t1 = 13.7, and over 30 a flight of about 0.46 seconds.
    EXPECT_FLOAT_EQ(bullet->getFlightTime(), kFrom.distance(kEnemy) / 10.0f / 30.0f);
}

// A flight to the right is flipped and one to the left is not. The squeeze narrows the width alone
// and leaves the height at 1.
TEST_F(BQBulletParaboleGLTest, FlipOnYAndTheSqueezeAtTheTopOfShortFlights)
{
    BQUnit* unit = enemy(kEnemy);
    auto* right = dynamic_cast<BQBulletParabole*>(shoot(arrow({{"flip_on_y", Value(true)}}), kFrom, unit));
    auto* left = dynamic_cast<BQBulletParabole*>(shoot(arrow({{"flip_on_y", Value(true)}}), Vec2(500, 450), unit));
    EXPECT_TRUE(right->isFlippedY());
    EXPECT_FALSE(left->isFlippedY());

    const ValueMap squeeze{{"distance", Value(100)}, {"t", Value(5)}, {"scale_time", Value(0.1f)}, {"scale_min", Value(0.5f)}};
    // 100 points or more from the aim point: no squeeze.
    BQBullet* far = shoot(arrow({{"scale_on_top", Value(squeeze)}}), kHit + Vec2(-100.0f, 0.0f), unit);
    BQBullet* near = shoot(arrow({{"scale_on_top", Value(squeeze)}}), kHit + Vec2(-99.0f, 0.0f), unit);
    // t passes 5 in the 9th step; the squeeze is half done 3 steps later.
    stepFrames(12);
    EXPECT_FLOAT_EQ(far->getScaleX(), 1.0f);
    EXPECT_LT(near->getScaleX(), 0.95f);
    EXPECT_FLOAT_EQ(near->getScaleY(), 1.0f);
}

// The tower links the two sides: the monster is its soldier, and the missile's source has it as
// host.
TEST_F(BQBulletParaboleGLTest, TheSwampMonstersMissileFeedsTheMonsterOnItsKills)
{
    BQTower* tower = placeTower({{"type", Value("swamp")}}, 0);
    // health_factor holds one entry per level: 0.1 for level 1 and 0.2 for level 2.
    BQUnit* monster = placeUnit({{"type", Value("monster")}, {"health", Value(400)}, {"walk_type", Value(2)},
                                 {"skills", Value(ValueVector{Value(ValueMap{{"key", Value("swamp_monster_carnivore")},
                                                                             {"health_factor", Value(ValueVector{Value(0.1f), Value(0.2f)})}})})}},
                                Vec2(300, 380), 1, tower);
    ASSERT_NE(monster, nullptr);
    tower->addSoldier(monster);
    // The missile's source stands in the tower.
    BQGameObject* thrower = BQGameObject::create({{"type", Value("thrower")}}, Vec2());
    thrower->setHost(tower);
    tower->addChild(thrower);
    // Lowered from 400 so that there is room to heal; at full health a meal would not show.
    monster->setHealth(100);

    // Health 4 equals the arrow's damage, so a single hit kills.
    BQUnit* weak = enemy(kEnemy, {{"health", Value(4)}});
    BQBullet* missile = shoot(arrow({{"type", Value("parabole_swamp_monster")}}), kFrom, weak, thrower);
    ASSERT_NE(missile, nullptr);
    stepFrames(39);
    EXPECT_TRUE(weak->isDead());
    EXPECT_EQ(monster->getHealth(), 140) << "10 percent of 400";

    BQUnit* strong = enemy(kEnemy);
    shoot(arrow({{"type", Value("parabole_swamp_monster")}}), kFrom, strong, thrower);
    stepFrames(39);
    EXPECT_EQ(strong->getHealth(), 96);
    EXPECT_EQ(monster->getHealth(), 140) << "no kill, no meal";

    // A plain parabola's kill feeds nobody, and level 2 eats 20 percent.
    BQUnit* third = enemy(kEnemy, {{"health", Value(4)}});
    // The thrower is the same as before, so the bullet's type alone makes the difference.
    shoot(arrow(), kFrom, third, thrower);
    stepFrames(39);
    EXPECT_TRUE(third->isDead());
    EXPECT_EQ(monster->getHealth(), 140);
    monster->getSkillByKey("swamp_monster_carnivore")->upgradeToLevel(2);
    // Called directly, without another missile: 20 percent of 400 is 80, which takes 140 to 220.
    static_cast<BQSkillSwampMonsterCarnivore*>(monster->getSkillByKey("swamp_monster_carnivore"))->healOwner();
    EXPECT_EQ(monster->getHealth(), 220);
}

} // namespace
