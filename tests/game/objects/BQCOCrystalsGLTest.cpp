// The touchable crystals on the object bench: the Dizezu crystal's beam at the enemies in range and its early
// end, the bubble crystal's three pulses of its modifier on the player's units on the ground.
#include "game/objects/BQCOBullywagBubbleCrystal.h"
#include "game/objects/BQCODizezuCrystal.h"

#include "engine/scene/SpriteFrameCache.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/gui/BQLayerTop.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kCrystal(400, 384);

// Builds crystals with common settings, lets them cool down and taps them. Army 0 is the enemy and
// army 1 the player's. Offsets of units are relative to the crystal, whose range is 200: those up
// to 60 points away are inside, those at 300 are outside.
class BQCOCrystalsGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        // The range pictures must be in the frame cache before a crystal is made, so the sheet is
        // written and loaded here.
        writeSheet("crystal_bench.plist", "crystal_bench.png",
                   {{"dizezu_crystal_range.png", 16, 12, 0x80C0FFFF}, {"bullywag_bubble_crystals_range.png", 16, 12, 0x80FFC0FF}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("crystal_bench.plist");
    }

    // The extras are applied last and thus win over the common settings of the same name.
    static ValueMap crystal(const char* key, ValueMap extra)
    {
        ValueMap settings{{"key", Value(key)},
                          {"layer", Value("entities")},
                          {"animations", animations({{"cooldown", "bench_run"}, {"ready", "bench_run"},
                                                     {"shoot", "bench_short"}})},
                          {"touch_offset", Value(12)},
                          {"cooldown", Value(2.9f)},
                          {"range", Value(200)}};
        for (auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }
    BQCODizezuCrystal* dizezu(ValueMap extra = {})
    {
        // Set after the caller's extras arrive, so this projectile replaces one passed in. Its
        // duration of 2 s is the length of the beam the tests measure.
        extra["proyectile"] = Value(ValueMap{{"type", Value("parabole")}, {"t1", Value(10)}, {"step", Value(30)},
                                             {"g", Value(-1.0f)}, {"duration", Value(2.0f)}});
        auto* made = dynamic_cast<BQCODizezuCrystal*>(place(crystal("dizezu_crystal", std::move(extra)), kCrystal));
        EXPECT_NE(made, nullptr);
        return made;
    }
    BQUnit* unit(const Vec2& at, int army, bool flying = false)
    {
        return placeUnit({{"health", Value(50)}, {"army_type", Value(army)}, {"flying", Value(flying)}}, at);
    }
    int beams() const
    {
        int count = 0;
        // The cast gives null for children that are not bullets, so the comparison adds 1 for a
        // bullet and 0 for the rest.
        for (engine::Node* child : scene()->getTopLayer()->getChildren()) count += dynamic_cast<BQBullet*>(child) != nullptr;
        return count;
    }
    // Steps until the cooldown is over; a tap before that would not be a test of a ready crystal.
    // A failed assertion leaves this helper, not the test that called it.
    void readyUp(BQCOTouch* object) { ASSERT_GE(stepUntil([&] { return object->isTouchEnabled(); }, 400), 0); }
};

TEST_F(BQCOCrystalsGLTest, ACooldownOfTwoPointNineLastsTwoSecondsAndATapWithoutEnemiesKeepsItReady)
{
    BQCODizezuCrystal* object = dizezu();
    // An enemy exists, but at 300 points it is out of range, so the tap finds nobody.
    unit(kCrystal + Vec2(300, 0), 0);
    const int ready = stepUntil([&] { return object->isTouchEnabled(); }, 400);
    // The 2.9 s setting counts as whole seconds: 2 * 60 = 120 steps, not 174.
    EXPECT_NEAR(ready, 120, 1);
    tap(kCrystal);
    stepFrames(1);
    EXPECT_EQ(object->getTouchCount(), 1);
    // The tap was counted, yet it cost nothing: the crystal starts no new cooldown when there is
    // nobody to shoot.
    EXPECT_TRUE(object->isTouchEnabled());
    EXPECT_FALSE(object->isBeamOn());
    EXPECT_EQ(beams(), 0);
}

TEST_F(BQCOCrystalsGLTest, NoTargetLimitShootsEveryEnemyInRangeFlyingOnesTooAndTwoShootTheFirstTwo)
{
    // A limit of 0 stands for no limit, so the four enemies get a beam each; with 2 the count
    // stops there.
    for (int limit : {0, 2}) {
        BQCODizezuCrystal* object = dizezu({{"max_targets", Value(limit)}});
        unit(kCrystal + Vec2(-30, 0), 0);
        unit(kCrystal + Vec2(0, 20), 0, true);
        unit(kCrystal + Vec2(30, 0), 0);
        unit(kCrystal + Vec2(60, -10), 0);
        // A unit of the player's well inside the range: it would raise the count to 5 if the army
        // were not checked.
        unit(kCrystal + Vec2(0, 10), 1);
        readyUp(object);
        tap(kCrystal);
        EXPECT_EQ(beams(), limit == 0 ? 4 : 2) << limit;
        EXPECT_TRUE(object->isBeamOn());
        EXPECT_NE(object->getTarget(), nullptr);
        // The second pass needs an empty bench: enemies left over would be targets again, and an
        // old crystal at the same place could take the tap.
        object->removeFromParentAndCleanup(true);
        for (BQUnit* unit : units()) unit->removeFromParentAndCleanup(true);
        scene()->killArmy(0, false);
    }
}

TEST_F(BQCOCrystalsGLTest, TheLastTargetDyingEndsTheBeamAtOnceElseItLastsItsDuration)
{
    BQCODizezuCrystal* object = dizezu();
    BQUnit* victim = unit(kCrystal + Vec2(20, 0), 0);
    readyUp(object);
    tap(kCrystal);
    ASSERT_TRUE(object->isBeamOn());
    // A quarter of the beam's 120 steps, so its end below can come from the death alone.
    stepFrames(30);
    EXPECT_GT(object->getSparkles()->getOpacity(), 200);
    // Far more than the unit's health of 50, so one hit kills it.
    victim->receiveDamage(1000, 0, 0, nullptr);
    stepFrames(1);
    EXPECT_FALSE(object->isBeamOn()) << "its target is dead";
    EXPECT_EQ(object->getTarget(), nullptr);
    // The beam's early end does not make the crystal ready; it has to cool down again, which the
    // second half waits for.
    EXPECT_FALSE(object->isTouchEnabled());

    // The same place with an enemy that lives on, so this time the duration of 2 s ends the beam
    // after 120 steps.
    unit(kCrystal + Vec2(20, 0), 0);
    readyUp(object);
    tap(kCrystal);
    const int lasted = stepUntil([&] { return !object->isBeamOn(); }, 200);
    EXPECT_NEAR(lasted, 120, 1) << "the beam's 2 s";
}

TEST_F(BQCOCrystalsGLTest, TheBubbleCrystalPulsesThreeTimesOnThePlayersUnitsOnTheGroundOnly)
{
    auto* object = dynamic_cast<BQCOBullywagBubbleCrystal*>(place(
        crystal("bullywag_bubble_crystal",
                {{"modifier", Value(ValueMap{{"key", Value("shield")}, {"id", Value("bubble")}, {"shield_type", Value(1)},
                                             {"block_damage_total", Value(30)}, {"duration", Value(5.0f)}})}}),
        kCrystal));
    ASSERT_NE(object, nullptr);
    // The first three units stand within 20 points, so army and flying decide about them; the
    // fourth has the right army and walks, and distance alone rules it out.
    BQUnit* walker = unit(kCrystal + Vec2(20, 0), 1);
    BQUnit* flyer = unit(kCrystal + Vec2(-20, 0), 1, true);
    BQUnit* enemy = unit(kCrystal + Vec2(0, 10), 0);
    BQUnit* far = unit(kCrystal + Vec2(300, 0), 1);
    readyUp(object);
    tap(kCrystal);
    EXPECT_FALSE(object->isTouchEnabled());
    // One step is enough for the first pulse.
    stepFrames(1);
    EXPECT_TRUE(walker->hasModifier("bubble"));
    EXPECT_FALSE(flyer->hasModifier("bubble")) << "never a flying unit";
    EXPECT_FALSE(enemy->hasModifier("bubble"));
    EXPECT_FALSE(far->hasModifier("bubble"));
    // A unit that walks into the range before the third pulse gets it too.
    BQUnit* late = unit(kCrystal + Vec2(-40, 0), 1);
    // 45 steps are 0.75 s, time for the later pulses. The late unit missed the first one, so its
    // modifier proves that a pulse looks for units anew.
    stepFrames(45);
    EXPECT_TRUE(late->hasModifier("bubble"));
    // Asked again because a later pulse could have reached the flying unit.
    EXPECT_FALSE(flyer->hasModifier("bubble"));
}

} // namespace
