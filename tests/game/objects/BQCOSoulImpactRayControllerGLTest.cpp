/*
 * Lets soul impact strikes fall on placed enemies and checks their delay, damage, modifiers,
 * kills, cooldown refund and the spectres they send out. Strike settings come from a common base
 * that tests override in two places, the explosion and the strike itself. Spectres are real
 * bullets made through a creator registered for the tests, which first notes where each was aimed.
 * That list outlives a single test and is emptied during setup. Enemies have to stand in place
 * before a strike starts, and frames must then be stepped past its impact.
 */
#include "game/objects/BQCOSoulImpactRayController.h"

#include "engine/scene/SpriteFrameCache.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQBulletParabole.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/gui/BQLayerGUI.h"
#include "game/modifiers/BQModifier.h"
#include "game/modifiers/BQPowerController.h"
#include "game/modifiers/powers/BQPower.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// The default strike point; enemy positions are given as offsets from it, so distances can be read
// directly against the strike's areas.
const Vec2 kPoint(400, 300);

// Where each spectre was aimed, in the order they flew.
std::vector<Vec2>& spectres()
{
    static std::vector<Vec2> list;
    return list;
}
// The target's position is noted at launch, before the bullet exists, so later movement cannot
// change the record. The bullet is then built normally with the same arguments.
BQBullet* recordSpectre(ValueMap settings, Vec2 position, BQTarget* target, BQGameObject* source, int level)
{
    spectres().push_back(target->getFloorPosition());
    return createBasicInstance<BQBulletParabole, ValueMap, Vec2, BQTarget*, BQGameObject*, int>(settings, position, target,
                                                                                               source, level);
}

class BQCOSoulImpactRayControllerGLTest : public bqtest::ObjectBench {
protected:
    void writeLevelFiles() override
    {
        // The base files come first and this adds to them. The sheet must be written before the
        // frame cache is asked to load it.
        ObjectBench::writeLevelFiles();
        // The soul impact's button, so a kill has a cooldown to shorten.
        ValueMap power{{"type", Value(2)}, {"cooldown", Value(30)}, {"infinite", Value(true)},
                       {"object", Value(ValueMap{{"type", Value("bench_flash")}})}};
        for (const char* key : {"power_frame_normal", "power_frame_selected", "power_frame_enabled", "power_mask",
                                "power_portrait"}) {
            power[key] = Value("bench_power.png");
        }
        writeAssetPlist("power_settings.plist", {{"power_soul_impact", Value(power)}});
        writeSheet("soul_bench.plist", "soul_bench.png",
                   {{"bench_power.png", 60, 60}, {"power_base.png", 250, 90}, {"power_soul_impact_ray.png", 4, 4}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("soul_bench.plist");
        // The font is copied from the system's font folder as raw bytes; if it cannot be opened,
        // the asset is written empty.
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        writeAsset("fonts/Comic_Book.ttf", bytes.str());
    }
    // The base setup comes first, then the list is cleared of earlier tests' spectres and the
    // creator is registered under the type that strike() uses.
    void SetUp() override
    {
        ObjectBench::SetUp();
        spectres().clear();
        BQBulletFactory::getInstance()->registerCreator("bench_spectre", &recordSpectre);
    }
    // Speed 0 keeps an enemy where it was put, so a position chosen relative to the strike still
    // holds at the impact.
    BQUnit* enemyAt(const Vec2& position, int health = 100)
    {
        BQUnit* unit = placeUnit({{"army_type", Value(0)}, {"health", Value(health)}, {"walk_type", Value(2)},
                                  {"speed", Value(0)}},
                                 position);
        EXPECT_NE(unit, nullptr);
        return unit;
    }
    // explosionExtra changes single entries of the explosion, while extra works on the outer
    // settings; an "explosion" in extra would replace the whole map. By default an enemy in the
    // area loses exactly 20, as both damage bounds are equal.
    static ValueMap strike(const ValueMap& explosionExtra = {}, const ValueMap& extra = {})
    {
        ValueMap explosion{{"key", Value("fx_with_animation")}, {"animations", runAnimation()}, {"layer", Value("top")},
                           {"action_time", Value(0.25f)}, {"area", Value(80)}, {"damage_min", Value(20)},
                           {"damage_max", Value(20)}, {"damage_type", Value(1)}};
        for (const auto& entry : explosionExtra) explosion[entry.first] = entry.second;
        ValueMap settings{{"key", Value("soul_impact")}, {"animations", runAnimation()}, {"explosion", Value(explosion)},
                          {"sound_impact", Value(ValueMap{{"id", Value("soul_hit")}})},
                          {"sound_spectres", Value(ValueMap{{"id", Value("soul_spectres")}})},
                          {"proyectile", Value(ValueMap{{"type", Value("bench_spectre")}})}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }
    BQCOSoulImpactRayController* start(const ValueMap& settings, const Vec2& point = kPoint)
    {
        auto* ray = dynamic_cast<BQCOSoulImpactRayController*>(place(settings, point));
        EXPECT_NE(ray, nullptr);
        return ray;
    }
    int played(const std::string& name) const
    {
        int count = 0;
        for (const std::string& sound : sounds().played) count += sound == name ? 1 : 0;
        return count;
    }
};

TEST_F(BQCOSoulImpactRayControllerGLTest, TheImpactWaitsTheExplosionsActionTimeOnlyWhenItLiesBetweenZeroAndOne)
{
    // Both ends are excluded: 0 and 1 fall back to 0.566 just as a negative or absent time does,
    // while 0.25 and 0.99 are used as they are. An empty Value marks the row where the key is left
    // out.
    const struct {
        Value actionTime;
        float delay;
    } cases[] = {{Value(0.0f), 0.566f}, {Value(1.0f), 0.566f}, {Value(-0.2f), 0.566f}, {Value(), 0.566f},
                 {Value(0.25f), 0.25f}, {Value(0.99f), 0.99f}};
    for (const auto& row : cases) {
        ValueMap explosion;
        if (row.actionTime.getType() != Value::Type::NONE) explosion["action_time"] = row.actionTime;
        EXPECT_FLOAT_EQ(BQCOSoulImpactRayController::impactDelay(explosion), row.delay) << row.actionTime.asFloat();
    }
    // Played: the unit is hit at 0.25 s, the strike leaves 0.8 s after.
    BQUnit* unit = enemyAt(kPoint);
    BQCOSoulImpactRayController* ray = start(strike());
    ASSERT_NE(ray->getExplosion(), nullptr);
    EXPECT_FLOAT_EQ(ray->getExplosion()->getScale(), 0.8f);
    EXPECT_EQ(ray->getBeam()->getChildrenCount(), 7u);
    EXPECT_FLOAT_EQ(ray->getRay()->getScaleY(), 400.0f);
    // 0.25 seconds are 15 frames, and the 0.8 seconds until removal are 48 more, counted from the
    // hit.
    const int hit = stepUntil([unit] { return unit->getHealth() < 100; }, 120);
    EXPECT_NEAR(hit, 15, 1);
    EXPECT_EQ(played("soul_hit"), 1);
    EXPECT_NEAR(framesUntilRemoved(ray, 120), 48, 2);
}

TEST_F(BQCOSoulImpactRayControllerGLTest, NoDamageStillPutsTheModifiersOnEveryEnemyInTheArea)
{
    // The mark does no damage itself, so the health check concerns the explosion alone, and its 5
    // seconds outlast the 20 frames stepped.
    const ValueMap mark{{"key", Value("damage_over_time")}, {"id", Value("soul_mark")}, {"damage", Value(0)},
                        {"duration", Value(5.0f)}};
    // An area of 80 is a full width, so it reaches 40 points sideways but only 28 up. The enemy 30
    // to the side is inside, the one 40 above is not.
    BQUnit* inside = enemyAt(kPoint + Vec2(30, 0));
    BQUnit* outside = enemyAt(kPoint + Vec2(0, 40));
    start(strike({{"damage_min", Value(0)}, {"damage_max", Value(0)}, {"modifiers", Value(mark)}}));
    stepFrames(20);
    EXPECT_EQ(inside->getHealth(), 100);
    EXPECT_TRUE(inside->hasModifier("soul_mark"));
    EXPECT_FALSE(outside->hasModifier("soul_mark")) << "40 points up lies beyond the 28-point half height";
}

TEST_F(BQCOSoulImpactRayControllerGLTest, AKillCountsForItsAchievementAndTakesWholeSecondsOffThePowersCooldown)
{
    BQPowerController* powers = scene()->getGUILayer()->getPowerController();
    ASSERT_NE(powers, nullptr);
    BQPower* soul = powers->getPower("power_soul_impact");
    ASSERT_NE(soul, nullptr);
    // The power has to be opened and cast so that a cooldown is running; with none there would be
    // nothing to shorten. One second later about 29 of the 30 seconds remain.
    soul->open();
    soul->cast(Vec2(100, 100));
    stepFrames(60);
    const float before = soul->getCooldownLeft();
    ASSERT_GT(before, 20.0f);
    const int progress = achievementProgress(kAchievementA);
    // Health 10 is below the damage of 20, so this hit kills.
    enemyAt(kPoint, 10);
    start(strike({}, {{"cooldown_reduce", Value(2.7f)}, {"achievements_on_kill", Value(kAchievementA)}}));
    stepFrames(16);
    EXPECT_EQ(achievementProgress(kAchievementA), progress + 1);
    // What was left of the running cooldown, in whole seconds, minus 2.
    EXPECT_NEAR(soul->getCooldownLeft(), std::floor(before - 15.0f / 60.0f) - 2.0f, 0.05f);

    // A hit that does not kill, or a strike without a refund, leaves the cooldown alone.
    stepFrames(30);
    const float now = soul->getCooldownLeft();
    // This enemy survives with 980 although its strike offers a refund; the other dies to a strike
    // that offers none. They stand 300 points apart, far beyond the 40-point reach, so neither
    // strike touches the other's enemy.
    enemyAt(kPoint, 1000);
    start(strike({}, {{"cooldown_reduce", Value(2.7f)}}));
    const Vec2 elsewhere = kPoint + Vec2(300, 0);
    enemyAt(elsewhere, 10);
    start(strike(), elsewhere);
    stepFrames(16);
    // Only the 16 frames of ordinary running time, about 0.27 seconds, may be missing.
    EXPECT_NEAR(soul->getCooldownLeft(), now - 16.0f / 60.0f, 0.05f);
}

TEST_F(BQCOSoulImpactRayControllerGLTest, SpectresFlyAtTheFirstEnemiesOfTheRingWithOneSoundAndNoneWithoutThem)
{
    // Five enemies in the ring between 60 and 150 points wide, one inside the inner ellipse.
    BQUnit* spared = enemyAt(kPoint + Vec2(10, 0), 1000);
    std::vector<Vec2> ring;
    // The range values are widths: 150 and 60 reach 75 and 30 points sideways. The five stand at
    // 40 to 60 and so lie between the two, while the spared one at 10 lies within the inner.
    for (int i = 0; i < 5; ++i) {
        ring.push_back(kPoint + Vec2(40.0f + 5.0f * static_cast<float>(i), 0.0f));
        enemyAt(ring.back(), 1000);
    }
    // An explosion area of 0 keeps the blast out of it, and health 1000 keeps the enemies
    // available for the later strikes.
    start(strike({{"area", Value(0)}}, {{"max_spectres", Value(3)}, {"range", Value(150)}, {"range_min", Value(60)}}));
    stepFrames(20);
    ASSERT_EQ(spectres().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(spectres()[i], ring[i]) << "the first three in list order";
    EXPECT_EQ(played("soul_spectres"), 1);
    (void)spared;

    spectres().clear();
    // This ring spans only 15 to 20 points sideways; the nearest enemies are at 10 and 40, so it
    // is empty. The spectre list was cleared but the sound record was not, so the count must stay
    // at 1.
    start(strike({{"area", Value(0)}}, {{"max_spectres", Value(3)}, {"range", Value(40)}, {"range_min", Value(30)}}));
    stepFrames(20);
    EXPECT_TRUE(spectres().empty());
    EXPECT_EQ(played("soul_spectres"), 1) << "no second sound without a target";
    // Without "max_spectres" no spectre flies however many stand in the ring.
    start(strike({{"area", Value(0)}}, {{"range", Value(150)}}));
    stepFrames(20);
    EXPECT_TRUE(spectres().empty());
}

TEST_F(BQCOSoulImpactRayControllerGLTest, AStrikeWhoseExplosionCannotBePlacedStillStrikes)
{
    BQUnit* unit = enemyAt(kPoint);
    bqtest::CaptureStdout capture;
    // An unknown layer leaves the strike without an explosion object, but the delay and damage are
    // still read from its settings: after 16 frames the enemy has gone from 100 to 80.
    BQCOSoulImpactRayController* ray = start(strike({{"layer", Value("nowhere")}}));
    const std::string log = capture.finish();
    EXPECT_EQ(ray->getExplosion(), nullptr);
    EXPECT_NE(log.find("ERROR"), std::string::npos) << log;
    stepFrames(16);
    EXPECT_EQ(unit->getHealth(), 80);
}

} // namespace
