// The power-up items that leave level objects: the juggernaut that falls onto the road, the can of souls that
// gives lives back and the wrath that strikes a whole army.
#include "engine/foundation/Director.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQGameHud.h"
#include "game/gui/BQLayerGUI.h"
#include "game/modifiers/powers/BQCODizezuWrath.h"
#include "game/modifiers/powers/BQCOItemJuggernaut.h"
#include "game/modifiers/powers/BQCOSoulsInACan.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// The tests place their objects here and set units at offsets from it, so an offset is also a
// unit's distance from the centre of the blow.
const Vec2 kPoint(400, 300);

class BQPowerUpObjectsGLTest : public bqtest::ObjectBench {
protected:
    void writeLevelFiles() override
    {
        // The base's files come first, then the unit types and the sheet this bench adds. The type
        // "juggernaut" has to keep its name, since the landing test finds the ally by it.
        ObjectBench::writeLevelFiles();
        const ValueMap grunt{{"health", Value(10)}, {"speed", Value(1.0f)}};
        const ValueMap walker{{"health", Value(10)}, {"speed", Value(60)}, {"walk_type", Value(1)}};
        const ValueMap juggernaut{{"health", Value(300)}, {"speed", Value(0)}, {"walk_type", Value(2)}};
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"grunt", Value(grunt)}, {"walker", Value(walker)},
                                                  {"juggernaut", Value(juggernaut)}})}});
        writeSheet("items_bench.plist", "items_bench.png", {{"juggernaut_in.png", 40, 60}});
        // The frames go into the shared cache before an item is placed, so "juggernaut_in.png" can
        // be found by name.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("items_bench.plist");
    }
    void SetUp() override
    {
        ObjectBench::SetUp();
        // "hearts" of 1.2 s, and a HUD heart long enough to give its life.
        addAnimation("bench_hearts", 36);
    }
    BQUnit* enemyAt(const Vec2& position, int health = 100, const ValueMap& extra = {})
    {
        // Speed 0 keeps the unit at its offset for the whole test. An extra key replaces the
        // default of the same name, or joins the defaults as "is_boss" does.
        ValueMap settings{{"army_type", Value(0)}, {"health", Value(health)}, {"walk_type", Value(2)}, {"speed", Value(0)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        BQUnit* unit = placeUnit(settings, position);
        // A fatal assertion returns without a value, which a function with a result cannot do, so
        // a null unit is only reported here and still handed back.
        EXPECT_NE(unit, nullptr);
        return unit;
    }
    int frameNow() const { return static_cast<int>(engine::Director::getInstance()->getTotalFrames()); }
    // The frames, from the start, at which the sound was played while stepping.
    std::vector<int> soundFrames(const std::string& name, int frames)
    {
        std::vector<int> found;
        // Starting at the present length of the log leaves out sounds played before the call.
        // Frames count from 1 at the call, not from the start of the test.
        std::size_t seen = sounds().played.size();
        for (int frame = 1; frame <= frames; ++frame) {
            stepFrames(1);
            // The whole log of the step is read, so two plays in one step give the same frame
            // twice.
            for (; seen < sounds().played.size(); ++seen) {
                if (sounds().played[seen] == name) found.push_back(frame);
            }
        }
        return found;
    }
    int lives() const { return scene()->getGUILayer()->getHud()->getLives(); }
};

// --- Juggernaut ---

TEST_F(BQPowerUpObjectsGLTest, TheJuggernautLandsAfterThreeTenthsHitsTheEnemiesThereOnceAndStaysAsAnAlly)
{
    BQUnit* under = enemyAt(kPoint + Vec2(30, 0));
    BQUnit* beside = enemyAt(kPoint + Vec2(90, 0));
    // The blow reaches 50 points to each side, half of "area": the unit 30 points away is hit, the
    // one 90 points away is not. Equal minimum and maximum take chance out of the damage, so 100
    // health becomes 70.
    const ValueMap settings{{"key", Value("item_juggernaut")}, {"in_sound", Value(ValueMap{{"id", Value("thud")}})},
                            {"area", Value(100)}, {"damage_min", Value(30)}, {"damage_max", Value(30)},
                            {"damage_type", Value(1)}, {"army", Value(0)}};
    auto* drop = dynamic_cast<BQCOItemJuggernaut*>(place(settings, kPoint));
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->getPosition(), Vec2(kPoint.x, 868.0f)) << "100 points over the design height";
    // The drop leaves its parent when it lands, which could free it. Held, it can still be asked
    // for its parent on every step.
    drop->retain();
    const int landed = stepUntil([drop] { return drop->getParent() == nullptr; }, 60);
    drop->release();
    EXPECT_NEAR(landed, 18, 1) << "landed at 0.3 s";
    EXPECT_EQ(under->getHealth(), 70);
    EXPECT_EQ(beside->getHealth(), 100) << "outside the 50-point half width";
    EXPECT_EQ(sounds().played.back(), "thud");
    // This unit stands at the very centre but arrives after the landing, so any damage to it would
    // mean that the blow lasts.
    BQUnit* late = enemyAt(kPoint);
    stepFrames(30);
    EXPECT_EQ(late->getHealth(), 100) << "one blow, at the landing";
    EXPECT_EQ(under->getHealth(), 70);
    BQUnit* juggernaut = nullptr;
    // No call hands the new unit back, so it is looked up by name among the level's units. Army 0
    // in the settings is the side struck; the unit left behind belongs to side 1.
    for (BQUnit* unit : units()) {
        if (unit->getName() == "juggernaut") juggernaut = unit;
    }
    ASSERT_NE(juggernaut, nullptr);
    EXPECT_EQ(juggernaut->getArmyType(), 1);
    EXPECT_EQ(juggernaut->getPosition(), kPoint);
}

// --- Souls in a can ---

ValueMap can(float hearts)
{
    return {{"key", Value("item_souls_in_a_can")}, {"hearts", Value(hearts)},
            {"animations", bqtest::ObjectBench::animations(
                               {{"appear", "bench_short"}, {"hearts", "bench_hearts"}, {"dissapear", "bench_short"}})},
            {"animations_heart", bqtest::ObjectBench::animations({{"run", "bench_short"}})},
            {"animations_hud_heart", bqtest::ObjectBench::animations({{"run", "bench_short"}})}};
}

TEST_F(BQPowerUpObjectsGLTest, FiveHeartsLeaveHalfAnIntervalApartOverTwoLoopsAndEachGivesALife)
{
    // Five hearts share two loops of 1.2 s, so they come 2 * 1.2 / 5 = 0.48 s apart. The first
    // waits half of that, 0.24 s, and the fifth leaves at 0.24 + 4 * 0.48 = 2.16 s.
    EXPECT_EQ(BQCOSoulsInACan::loopsFor(5.0f), 2);
    EXPECT_NEAR(BQCOSoulsInACan::intervalFor(5.0f, 1.2f), 0.48f, 1e-5f);
    const int before = lives();
    BQCommonObject* object = place(can(5.0f), kPoint);
    ASSERT_NE(dynamic_cast<BQCOSoulsInACan*>(object), nullptr);
    object->retain();
    // "appear" lasts 0.5 s; then hearts at 0.24, 0.72, 1.2, 1.68 and 2.16 s.
    const std::vector<int> released = soundFrames("power_souls_in_a_can_hearts", 300);
    ASSERT_EQ(released.size(), 5u);
    const double expected[] = {0.24, 0.72, 1.2, 1.68, 2.16};
    for (std::size_t i = 0; i < released.size(); ++i) {
        // Times turn into frames at 60 a second after the 30 frames of "appear": the first heart
        // is due at 30 + 14.4, about frame 44, and the last at about frame 160.
        EXPECT_NEAR(released[i], 30 + expected[i] * 60, 2) << i;
    }
    EXPECT_EQ(lives(), before + 5);
    EXPECT_EQ(object->getParent(), nullptr) << "gone after \"dissapear\" and a second";
    object->release();
}

TEST_F(BQPowerUpObjectsGLTest, OneHeartLeavesHalfwayAndNoHeartsOnlyShowsTheCan)
{
    const int before = lives();
    place(can(1.0f), kPoint);
    // The can needs 0.5 + 1.2 + 0.5 + 1 = 3.2 s, or 192 frames, so it is gone before the next one
    // is placed and cannot add to its count.
    const std::vector<int> one = soundFrames("power_souls_in_a_can_hearts", 200);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0], 30 + 0.6 * 60, 2) << "half the 1.2 s loop after the appearance";
    EXPECT_EQ(lives(), before + 1);

    // Capturing starts before the can is placed, so that a message written during creation is
    // caught too.
    bqtest::CaptureStdout capture;
    BQCommonObject* none = place(can(0.0f), kPoint);
    ASSERT_NE(none, nullptr);
    none->retain();
    // Without hearts there remain 0.5 s to appear, 0.5 s to go and one second more: 120 frames,
    // just inside the 130 stepped.
    const std::vector<int> zero = soundFrames("power_souls_in_a_can_hearts", 130);
    const std::string log = capture.finish();
    EXPECT_TRUE(zero.empty());
    EXPECT_EQ(lives(), before + 1);
    EXPECT_NE(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(none->getParent(), nullptr) << "it appeared and went";
    none->release();
}

// --- Wrath ---

class BQCODizezuWrathGLTest : public BQPowerUpObjectsGLTest {
protected:
    BQCODizezuWrath* cast(int bossDamage)
    {
        // The flames outlive their animation, so they can all be counted at the end, and
        // "bench_mark" is the label by which markedObjects finds them.
        const ValueMap flame{{"key", Value("fx_with_animation")}, {"animations", runAnimation()},
                             {"destroy_after_anim", Value(false)}, {"bench_mark", Value("flame")}};
        const ValueMap settings{{"key", Value("item_dizezu_wrath")}, {"army", Value(0)},
                                {"boss_damage", Value(bossDamage)}, {"fx_repeat", Value(flame)}};
        auto* wrath = dynamic_cast<BQCODizezuWrath*>(place(settings, kPoint));
        EXPECT_NE(wrath, nullptr);
        return wrath;
    }
};

TEST_F(BQCODizezuWrathGLTest, ItsBurstKillsTheArmyHurtsBossesTwiceAndSparesTheImmortal)
{
    BQUnit* grunt = enemyAt(kPoint);
    BQUnit* boss = enemyAt(kPoint + Vec2(50, 0), 5000, {{"is_boss", Value(true)}});
    BQUnit* immortal = enemyAt(kPoint + Vec2(100, 0));
    immortal->setImmortal(true);
    // The ally shares the grunt's spot, so only its army can be what spares it.
    BQUnit* ally = placeUnit({{"army_type", Value(1)}, {"health", Value(100)}, {"walk_type", Value(2)}}, kPoint);
    // The boss takes half the damage at each of two strikes. The odd 1001 shows the rounding: a
    // half is 500 and not 501, giving 5000, 4500, 4000.
    cast(1001);
    // The burst is due at 1.4 * 60 = frame 84. Checking after 83 and again after 85 frames pins it
    // down with one frame to spare.
    stepFrames(83);
    EXPECT_FALSE(grunt->isDead()) << "not before the burst at 1.4 s";
    stepFrames(2);
    EXPECT_TRUE(grunt->isDead());
    EXPECT_EQ(boss->getHealth(), 4500);
    // This brings the test to frame 145, beyond 84 + 54 = 138, where the second strike ends 0.9 s
    // after the burst.
    stepFrames(60);
    EXPECT_EQ(boss->getHealth(), 4000) << "500 again at the second strike";
    EXPECT_FALSE(immortal->isDead());
    EXPECT_FALSE(ally->isDead()) << "only the army struck";
}

TEST_F(BQCODizezuWrathGLTest, TheSecondStrikeCatchesLateComersUntilPointNineAndThirtyOneFlamesFall)
{
    BQCODizezuWrath* wrath = cast(0);
    const std::vector<int> burst = soundFrames("power_dizezu_wrath_initialburst", 90);
    ASSERT_EQ(burst.size(), 1u);
    EXPECT_NEAR(burst[0], 84, 1) << "the burst at 1.4 s";
    // 0.5 s after the burst, then 1 s after it.
    stepFrames(30 - (90 - burst[0]));
    // Held: a unit struck dead leaves the level and is let go.
    BQUnit* early = enemyAt(kPoint);
    early->retain();
    // The early unit came at 30 frames after the burst, whichever frame that was, because the step
    // before it made up the difference. With the burst at 84, 24 frames were stepped from 90 to
    // 114. These 30 lead to one second after the burst.
    stepFrames(30);
    BQUnit* late = enemyAt(kPoint + Vec2(20, 0));
    late->retain();
    stepFrames(60);
    EXPECT_TRUE(early->isDead()) << "came 0.5 s after the burst";
    EXPECT_FALSE(late->isDead()) << "came 1 s after the burst";
    early->release();
    late->release();
    EXPECT_EQ(markedObjects("", "flame").size(), 31u) << "all within 1.5 s";
    EXPECT_EQ(wrath->getFlashCount(), 15);
    // The test now stands 120 frames after the burst, and 5 s are 300 frames, so 180 remain.
    EXPECT_NEAR(framesUntilRemoved(wrath, 400), 300 - 120, 2) << "5 s after the burst";
}

} // namespace
