// The ray bullet on the bullet bench: a beam stretched to its target that burns it in ticks.
#include "game/entities/BQBulletRay.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQBulletTrace.h"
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

// A beam of the bench frame (so it has a width), turning with its target.
ValueMap beam(const ValueMap& extra)
{
    // The fixed frame matters: the beam is stretched by scaling its picture, and without a width
    // there is nothing to scale. Entries of the caller's replace these defaults.
    ValueMap settings{{"type", Value("ray")},
                      {"animations", Value(ValueMap{{"fixed_frame", Value("bench_0051.png")}})},
                      {"rotation", Value(ValueMap{{"type", Value(1)}})},
                      {"damage_type", Value(3)}};
    for (const auto& entry : extra) settings[entry.first] = entry.second;
    return settings;
}

// Launches rays from one fixed point and holds on to them until the test ends, because a ray
// leaves its layer when its time is over and the tests still ask for its parent and damage
// afterwards.
class BQBulletRayGLTest : public bqtest::BulletBench {
protected:
    const Vec2 kFrom{300.0f, 450.0f};

    // Launches a ray at the unit and keeps one reference to it, which TearDown gives back; callers
    // must not release it themselves.
    BQBulletRay* ray(BQUnit* unit, const ValueMap& settings)
    {
        auto* bullet = dynamic_cast<BQBulletRay*>(shoot(settings, kFrom, unit));
        EXPECT_NE(bullet, nullptr);
        if (bullet != nullptr) bullet->retain();
        // A failed launch is stored as null too, hence the null check in TearDown.
        _rays.push_back(bullet);
        return bullet;
    }
    // The rays are released before the bench is taken down, while what they may still refer to
    // exists.
    void TearDown() override
    {
        for (BQBulletRay* bullet : _rays) {
            if (bullet != nullptr) bullet->release();
        }
        BulletBench::TearDown();
    }

    // One loss of health as seen from outside: the step it fell in, counted from 1 where the watch
    // began, and the amount. Two losses within one step would show as a single tick.
    struct Tick {
        int frame;
        int damage;
    };
    // Steps until the ray has gone (at most the limit), noting each change of the unit's health and the frame
    // the ray started hitting.
    std::vector<Tick> watch(BQBulletRay* bullet, BQUnit* unit, int limit, int* hittingFrom = nullptr)
    {
        // Compares health before and after each step, so the unit needs more health than the ray
        // can take; a dead unit would stop giving ticks.
        std::vector<Tick> ticks;
        int health = unit->getHealth();
        for (int frame = 1; frame <= limit && bullet->getParent() != nullptr; ++frame) {
            // Read before the step, so that the change from not hitting to hitting can be tied to
            // this very step.
            const bool before = bullet->isHitting();
            stepFrames(1);
            if (!before && bullet->isHitting() && hittingFrom != nullptr) *hittingFrom = frame;
            if (unit->getHealth() != health) ticks.push_back({frame, health - unit->getHealth()});
            health = unit->getHealth();
        }
        return ticks;
    }

    // Holds one reference per launched ray, or null where the launch failed.
    std::vector<BQBulletRay*> _rays;
};

TEST_F(BQBulletRayGLTest, SplitDamageFallsInThreeTicksOverTheDurationTheFirstOnTheFirstHittingStep)
{
    BQUnit* unit = enemy(Vec2(420, 384), {{"health", Value(1000)}});
    BQBulletRay* bullet = ray(unit, beam({{"duration", Value(2)}, {"hit_time", Value(0.5f)}, {"damage_min", Value(30)},
                                         {"damage_max", Value(60)}}));
    ASSERT_NE(bullet, nullptr);
    EXPECT_FLOAT_EQ(bullet->getTickInterval(), 0.5f);
    EXPECT_EQ(bullet->getDamageMin(), 10);
    EXPECT_EQ(bullet->getDamageMax(), 20);
    int hitting = -1;
    const std::vector<Tick> ticks = watch(bullet, unit, 200, &hitting);
    // ASSERT, since the lines below index the ticks.
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[0].frame, hitting) << "the first tick comes on the first hitting step";
    for (const Tick& tick : ticks) {
        EXPECT_GE(tick.damage, 10);
        EXPECT_LE(tick.damage, 20);
    }
    // 0.5 seconds are 30 steps of 1/60 second, and the tick falls in the step after them.
    EXPECT_EQ(ticks[1].frame - ticks[0].frame, 31) << "one step more than the interval";
    EXPECT_EQ(bullet->getParent(), nullptr) << "gone after its duration";
}

// Three ways to change the default split: no damage at all, one undivided tick, and undivided
// ticks at a set interval.
TEST_F(BQBulletRayGLTest, TheTickModesDealWhatTheySay)
{
    struct Row {
        const char* name;
        ValueMap settings;
        // The length of the list is the number of ticks expected. Its first entry only stands for
        // the first tick and is not compared, as there is no tick before it.
        std::vector<int> gaps;  // frames between ticks
        int firstDamage;        // 0: any
    };
    // 0.25 seconds are 15 steps, plus one makes a gap of 16. The ticks fall in steps 1, 17, 33 and
    // 49; the next would be step 65, after the one second of duration, so there are four.
    const Row rows[] = {
        {"damage_times 0 deals nothing", {{"damage_times", Value(0)}}, {}, 0},
        {"damage_on_first_hit: one full tick", {{"damage_on_first_hit", Value(true)}}, {0}, 30},
        {"damage over time every 0.25 s", {{"damage_over_time", Value(true)}, {"tick_time", Value(0.25f)}},
         {0, 16, 16, 16}, 30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BQUnit* unit = enemy(Vec2(420, 384), {{"health", Value(1000)}});
        ValueMap settings = beam({{"duration", Value(1)}, {"damage_min", Value(30)}, {"damage_max", Value(30)}});
        // Laid over the common duration and damage, so a row could replace those as well.
        for (const auto& entry : row.settings) settings[entry.first] = entry.second;
        BQBulletRay* bullet = ray(unit, settings);
        ASSERT_NE(bullet, nullptr);
        const std::vector<Tick> ticks = watch(bullet, unit, 100);
        ASSERT_EQ(ticks.size(), row.gaps.size());
        for (size_t i = 1; i < ticks.size(); ++i) EXPECT_EQ(ticks[i].frame - ticks[i - 1].frame, row.gaps[i]);
        if (!ticks.empty()) {
            EXPECT_EQ(ticks[0].frame, 1) << "no hit time: hitting from the first step";
            if (row.firstDamage != 0) {
                EXPECT_EQ(ticks[0].damage, row.firstDamage);
            }
        }
        // Taken away so that the next row has the spot to itself.
        unit->removeFromParent();
    }
}

// The unit has 100 health and the beam deals 5, so its death within two steps can only come from
// the instant kill.
TEST_F(BQBulletRayGLTest, AnInstantKillExplodesTheTargetWithoutDamageOrModifier)
{
    BQUnit* unit = enemy(Vec2(420, 384));
    std::vector<std::string> trace;
    // The sink notes each traced event in the local list. It holds that list by reference, so it
    // must be removed before the test returns.
    BQBulletTrace::setSink([&trace](const BQBulletTraceEntry& entry) { trace.push_back(entry.event + " " + entry.unitType); });
    // The modifier's kind is not registered. Trying to create it would print its name, so a log
    // without the name shows that no attempt was made.
    BQBulletRay* bullet = ray(unit, beam({{"duration", Value(1)}, {"instakill_chance", Value(1)}, {"damage_min", Value(5)},
                                         {"damage_max", Value(5)},
                                         {"modifier", Value(ValueMap{{"key", Value("no_such_kind")}})}}));
    ASSERT_NE(bullet, nullptr);
    EXPECT_TRUE(bullet->hasInstakill());
    bqtest::CaptureStdout capture;
    stepFrames(2);
    const std::string log = capture.finish();
    BQBulletTrace::setSink(nullptr);
    EXPECT_TRUE(unit->isDead());
    // The whole list is compared: one hit and nothing else, so a traced damage event would fail
    // here.
    EXPECT_EQ(trace, std::vector<std::string>{"hit grunt"});
    EXPECT_EQ(log.find("no_such_kind"), std::string::npos) << "no modifier is tried\n" << log;
}

// An unknown modifier kind serves as the signal here: its name appears in the log at the moment
// the ray tries to apply it.
TEST_F(BQBulletRayGLTest, TheModifierComesOnceWhenHittingStarts)
{
    BQUnit* unit = enemy(Vec2(420, 384));
    // Started before the launch, so an attempt made while the ray is being created would be caught
    // as well.
    bqtest::CaptureStdout capture;
    BQBulletRay* bullet = ray(unit, beam({{"duration", Value(1)}, {"hit_time", Value(0.2f)},
                                         {"modifier", Value(ValueMap{{"key", Value("no_such_kind")}})}}));
    ASSERT_NE(bullet, nullptr);
    // 5 steps are about 0.08 seconds, short of the hit time of 0.2; the 20 steps further down
    // carry the ray past it.
    stepFrames(5);
    EXPECT_EQ(capture.finish().find("no_such_kind"), std::string::npos) << "not before the hit time";
    // A second capture, so that the name can only come from the steps after the first check.
    bqtest::CaptureStdout later;
    stepFrames(20);
    EXPECT_NE(later.finish().find("no_such_kind"), std::string::npos);
}

TEST_F(BQBulletRayGLTest, FlyingTargetsGetNoDecal)
{
    for (bool flying : {false, true}) {
        SCOPED_TRACE(flying);
        BQUnit* unit = enemy(Vec2(420, 384), {{"flying", Value(flying)}});
        // Decals of an earlier pass may still lie in the layer, so the test compares the count
        // before and after instead of expecting a fixed number.
        int before = 0;
        for (engine::Node* child : BQUtils::getGameplayLayer("decals")->getChildren()) before += child->getName() == "burn" ? 1 : 0;
        BQBulletRay* bullet = ray(unit, beam({{"duration", Value(1)},
                                             {"decal", Value(ValueMap{{"type", Value("burn")}, {"layer", Value("decals")}})}}));
        ASSERT_NE(bullet, nullptr);
        // Three steps of hitting, so a decal laid anew in each step would be counted more than
        // once.
        stepFrames(3);
        int after = 0;
        for (engine::Node* child : BQUtils::getGameplayLayer("decals")->getChildren()) after += child->getName() == "burn" ? 1 : 0;
        EXPECT_EQ(after - before, flying ? 0 : 1) << "once";
        unit->removeFromParent();
    }
}

// The length of the beam goes into its horizontal scale and its direction into its rotation, and
// both are renewed in the step after the target moves.
TEST_F(BQBulletRayGLTest, TheBeamStretchesWithItsTarget)
{
    // The hit position is 10 above the unit, at (400, 450), level with the launch point and
    // exactly 100 points to its right.
    BQUnit* unit = enemy(Vec2(400, 440), {{"hit_position", bqtest::point(0, 10)}});
    BQBulletRay* bullet = ray(unit, beam({{"live_forever", Value(true)}}));
    ASSERT_NE(bullet, nullptr);
    // Anchored at the middle of its left edge, the picture grows and turns about the launch point.
    EXPECT_EQ(bullet->getAnchorPoint(), Vec2(0.0f, 0.5f));
    EXPECT_NEAR(bullet->getRayVector().length(), 100.0f, 1e-3f);
    const float scale = bullet->getScaleX();
    EXPECT_NEAR(scale * bullet->getContentSize().width, 100.0f, 1e-3f);
    // Now 150 points away and still level: the scale grows by half and the rotation stays 0.
    unit->setPosition(Vec2(450, 440));
    stepFrames(1);
    EXPECT_NEAR(bullet->getScaleX(), 1.5f * scale, 1e-4f);
    EXPECT_NEAR(bullet->getRotation(), 0.0f, 1e-3f);
    // The hit position is now (300, 560), straight above the launch point. Rotation counts
    // clockwise, so pointing up is -90.
    unit->setPosition(Vec2(300, 550));
    stepFrames(1);
    EXPECT_NEAR(bullet->getRotation(), -90.0f, 1e-3f) << "turned up to it";
}

// Scale is length over width, so a width of 0 must not be divided by; the result would be infinite
// or not a number.
TEST_F(BQBulletRayGLTest, ABeamWithNoWidthOrLengthKeepsItsScale)
{
    BQUnit* unit = enemy(Vec2(300, 440), {{"hit_position", bqtest::point(0, 10)}});
    // No picture: a width of 0; and the target point on the launch point: a length of 0.
    auto* bullet = dynamic_cast<BQBulletRay*>(shoot({{"type", Value("ray")}, {"live_forever", Value(true)}}, kFrom, unit));
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->getScaleX(), 0.0f);
    // The length is now 50 while the width is still 0, the case in which a plain division would
    // give infinity.
    unit->setPosition(Vec2(350, 440));
    stepFrames(2);
    EXPECT_TRUE(std::isfinite(bullet->getScaleX()));
    EXPECT_EQ(bullet->getScaleX(), 0.0f);
    // The opposite case: the picture has a width, but the hit position falls on the launch point.
    BQBulletRay* wide = ray(enemy(Vec2(300, 440)), beam({{"live_forever", Value(true)}}));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->getScaleX(), 0.0f) << "a beam of no length";
    stepFrames(2);
    EXPECT_TRUE(std::isfinite(wide->getScaleX()));
}

// Setting the level again, even to the same value and with empty settings, drops the scheduled
// end, so the ray then has to be ended by hand.
TEST_F(BQBulletRayGLTest, ALevelChangeToTheSameLevelStillCancelsTheTimedEnd)
{
    BQUnit* unit = enemy(Vec2(420, 384), {{"health", Value(1000)}});
    BQBulletRay* bullet = ray(unit, beam({{"duration", Value(0.5f)}}));
    ASSERT_NE(bullet, nullptr);
    bullet->setLevel(1, ValueMap{});
    // 60 steps are one second, twice the duration the ray was launched with.
    stepFrames(60);
    EXPECT_NE(bullet->getParent(), nullptr) << "no timed end any more";
    bullet->playOutAnimation();
    EXPECT_EQ(bullet->getParent(), nullptr) << "without \"animation_out\": at once";
}

// The hit object is a child of its own layer and not of the ray, so the ray has to move it and
// remove it itself.
TEST_F(BQBulletRayGLTest, TheHitObjectIsDraggedAlongAndGoesWithTheRay)
{
    BQUnit* unit = enemy(Vec2(420, 384));
    BQBulletRay* bullet = ray(unit, beam({{"duration", Value(0.5f)},
                                         {"hit", Value(ValueMap{{"type", Value("glow")}, {"layer", Value("top")},
                                                                {"controlled_by_projectile", Value(true)}})}}));
    ASSERT_NE(bullet, nullptr);
    BQCommonObject* glow = bullet->getHitObject();
    ASSERT_NE(glow, nullptr);
    // Retained because its parent is read after the ray has removed it.
    glow->retain();
    EXPECT_EQ(glow->getParent(), BQUtils::getGameplayLayer("top"));
    unit->setPosition(Vec2(440, 384));
    stepFrames(1);
    EXPECT_EQ(glow->getPosition(), unit->getHitPosition());
    // Together with the step above this makes 41, past the 30 steps that the duration of 0.5
    // seconds takes.
    stepFrames(40);
    EXPECT_EQ(bullet->getParent(), nullptr);
    EXPECT_EQ(glow->getParent(), nullptr) << "removed with its ray";
    glow->release();
}

TEST_F(BQBulletRayGLTest, ARayWithoutATargetIsRefused)
{
    bqtest::CaptureStdout capture;
    // Calls make() directly, since ray() needs a unit to aim at and expects the launch to succeed.
    EXPECT_EQ(make(beam({}), kFrom, nullptr), nullptr);
    EXPECT_NE(capture.finish().find("ERROR: BQBulletRay"), std::string::npos);
}

} // namespace
