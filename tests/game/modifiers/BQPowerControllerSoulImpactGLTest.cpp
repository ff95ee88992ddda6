/*
 * Tests the soul impact power in two halves: how bought upgrades rewrite the settings of the rain
 * it makes, and what a cast then does over time. The first half calls applyUpgrades() on plain
 * maps and needs no cast. The second places the controller and listens to the object trace, which
 * records each rain with its frame and position in a list shared by the fixture. Upgrades have to
 * be set before the cast or the rewriting they are meant to affect.
 */
#include "game/modifiers/powers/BQPowerControllerSoulImpact.h"

#include "engine/foundation/Director.h"
#include "game/app/BQGameUpgrades.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObjectTrace.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

const Vec2 kCast(400, 384);
// The order is the contract with buy(): these entries stand for the indices 22 to 29, so 22 is the
// extra impacts, 25 the extra spectres and 29 the storm.
const char* const kUpgrades[] = {"BQ7_UPGRADE_POWER_EXTRA_IMPACTS",  "BQ7_UPGRADE_POWER_CALL_OF_THE_DAMNED",
                                 "BQ7_UPGRADE_POWER_SOUL_SHOCKWAVE", "BQ7_UPGRADE_POWER_EXTRA_SPECTRES",
                                 "BQ7_UPGRADE_POWER_FEAST_OF_DAMNED", "BQ7_UPGRADE_POWER_FEAR_OF_THE_DAMNED",
                                 "BQ7_UPGRADE_POWER_SOUL_ECHOES",    "BQ7_UPGRADE_POWER_SOUL_STORM"};

// A rain as the trace reported it, with its frame counted from the cast and not from the start of
// the program.
struct Made {
    int frame;
    Vec2 position;
    int maxEffects;
};

class BQPowerControllerSoulImpactGLTest : public bqtest::ObjectBench {
protected:
    void writeLevelFiles() override
    {
        ObjectBench::writeLevelFiles();
        ValueVector upgrades;
        for (const char* type : kUpgrades) upgrades.emplace_back(ValueMap{{"upgrade_type", Value(type)}, {"cost", Value(1)}});
        writeAssetPlist("metagame_settings.plist", {{"upgrades", Value(ValueMap{{"upgrades", Value(upgrades)}})}});
    }
    void SetUp() override
    {
        ObjectBench::SetUp();
        // Every rain made, when and where, with its number of strikes.
        BQCommonObjectTrace::setSink([this](const BQCommonObjectTraceEntry& entry) {
            // Objects of other keys and later events of the same rain go through this sink too;
            // without the filter a rain could be counted more than once.
            if (entry.event != "created" || entry.key != "rain_controller") return;
            rains.push_back({static_cast<int>(entry.frame - _start), entry.position, 0});
        });
    }
    void TearDown() override
    {
        // The sink is shared by the whole program and holds a pointer to this fixture. It has to
        // go before the base class takes the scene down, or an event traced later would write into
        // a fixture that no longer exists.
        BQCommonObjectTrace::setSink(nullptr);
        ObjectBench::TearDown();
    }
    // Clears all eight before setting the given ones, so that a test can call it repeatedly and
    // begin from nothing each time.
    static void buy(std::initializer_list<int> indices)
    {
        for (int index = 22; index <= 29; ++index) BQGameUpgrades::getInstance()->setUpgradeActive(index, false);
        for (int index : indices) BQGameUpgrades::getInstance()->setUpgradeActive(index, true);
    }
    // The numbers differ between the rain and each upgrade, so a result tells where it came from:
    // 2 spectres are the rain's own, 4 the call's, 6 the extra spectres'. Extra entries replace a
    // whole top-level value.
    static ValueMap settings(const ValueMap& extra = {})
    {
        const ValueMap spectre{{"type", Value("parabole")}, {"t1", Value(20)}};
        const ValueMap effect{{"key", Value("fx_with_animation")}, {"animations", runAnimation()},
                              {"max_spectres", Value(2)}, {"range", Value(150)}, {"proyectile", Value(spectre)},
                              {"explosion", Value(ValueMap{{"area", Value(80)}, {"damage_min", Value(20)}})}};
        ValueMap config{
            {"key", Value("power_soul_impact")},
            {"object", Value(ValueMap{{"key", Value("rain_controller")}, {"max_effects", Value(3)},
                                      {"delay", Value(0.3f)}, {"effect", Value(effect)}})},
            {"extra_impacts", Value(ValueMap{{"max_effects", Value(5)}})},
            {"soul_shockwaves", Value(ValueMap{{"modifiers", Value(ValueMap{{"id", Value("shock")}})}})},
            {"call_damned", Value(ValueMap{{"proyectile", Value(ValueMap{{"type", Value("damned")}})},
                                           {"max_spectres", Value(4)}, {"range", Value(220)}})},
            {"extra_spectres", Value(ValueMap{{"max_spectres", Value(6)}})},
            {"fear_damned", Value(ValueMap{{"modifier", Value(ValueMap{{"id", Value("fear")}})}})},
            {"soul_echoes", Value(ValueMap{{"chance", Value(0.3f)}, {"delay", Value(0.2f)}})},
            {"feast_damned", Value(ValueMap{{"cooldown_reduce", Value(1.5f)}})},
            {"soul_storm", Value(ValueMap{{"extra_effects", Value(3)}, {"delay", Value(0.5f)}, {"init_delay", Value(1.0f)}})},
            {"sound_release", Value(ValueMap{{"id", Value("soul_release")}})}};
        for (const auto& entry : extra) config[entry.first] = entry.second;
        return config;
    }
    BQPowerControllerSoulImpact* cast(const ValueMap& config)
    {
        // Read before the controller is placed, because the first rain is made during the placing
        // and its frame is counted from here.
        _start = engine::Director::getInstance()->getTotalFrames();
        auto* controller = dynamic_cast<BQPowerControllerSoulImpact*>(place(config, kCast));
        EXPECT_NE(controller, nullptr);
        return controller;
    }
    // Returns a reference into the map it is given, so that map has to outlive its use.
    static const ValueMap& effectOf(const ValueMap& rain) { return rain.at("effect").asValueMap(); }

    std::vector<Made> rains;
    unsigned int _start = 0;
};

TEST_F(BQPowerControllerSoulImpactGLTest, TheUpgradesRewriteCopiesOfTheRainInTheirOrder)
{
    const ValueMap config = settings();
    const ValueMap pristine = config;

    buy({});
    EXPECT_TRUE(bqtest::sameMap(BQPowerControllerSoulImpact::applyUpgrades(config), config.at("object").asValueMap()))
        << "no upgrade: the rain as configured";

    buy({22});
    EXPECT_EQ(BQPowerControllerSoulImpact::applyUpgrades(config).at("max_effects").asInt(), 5);

    // Both upgrades set max_spectres, the call to 4 and the extra spectres to 6. The 6 shows that
    // the extra spectres are applied later, while the call's range of 220 stays.
    buy({23, 25});
    ValueMap rain = BQPowerControllerSoulImpact::applyUpgrades(config);
    EXPECT_EQ(effectOf(rain).at("max_spectres").asInt(), 6) << "the extra spectres win over the call";
    EXPECT_EQ(effectOf(rain).at("range").asInt(), 220);
    EXPECT_EQ(effectOf(rain).at("proyectile").asValueMap().at("type").asString(), "damned");

    // The call replaces the whole projectile, so the fear must be added after it; before it, the
    // modifier would be lost with the old projectile.
    buy({23, 27});
    rain = BQPowerControllerSoulImpact::applyUpgrades(config);
    const ValueMap& projectile = effectOf(rain).at("proyectile").asValueMap();
    EXPECT_EQ(projectile.at("type").asString(), "damned") << "fear edits the called projectile";
    EXPECT_EQ(projectile.at("modifier").asValueMap().at("id").asString(), "fear");

    buy({24});
    rain = BQPowerControllerSoulImpact::applyUpgrades(config);
    const ValueMap& explosion = effectOf(rain).at("explosion").asValueMap();
    EXPECT_EQ(explosion.at("modifiers").asValueMap().at("id").asString(), "shock");
    EXPECT_EQ(explosion.at("area").asInt(), 80) << "the rest of the explosion stays";

    // The echoes' own delay goes under a separate name, so the 0.3 s between the rain's strikes
    // must not become 0.2.
    buy({28});
    rain = BQPowerControllerSoulImpact::applyUpgrades(config);
    EXPECT_FLOAT_EQ(rain.at("chance_repeat").asFloat(), 0.3f);
    EXPECT_FLOAT_EQ(rain.at("chance_repeat_delay").asFloat(), 0.2f);
    EXPECT_EQ(rain.at("delay").asFloat(), 0.3f);

    // Goes into the effect, not into the rain around it.
    buy({26});
    EXPECT_FLOAT_EQ(effectOf(BQPowerControllerSoulImpact::applyUpgrades(config)).at("cooldown_reduce").asFloat(), 1.5f);

    // The settings are shared between casts. An upgrade written into them would still be there
    // after it was switched off.
    EXPECT_TRUE(bqtest::sameMap(config, pristine)) << "the configuration's maps untouched";
}

TEST_F(BQPowerControllerSoulImpactGLTest, WithoutTheStormItMakesTheRainAtItsPointSoundsAndLeavesAfterATenthOfASecond)
{
    buy({22});
    BQPowerControllerSoulImpact* controller = cast(settings());
    ASSERT_EQ(rains.size(), 1u);
    EXPECT_EQ(rains[0].position, kCast);
    EXPECT_FALSE(controller->isSoulStormActive());
    EXPECT_EQ(sounds().played.back(), "soul_release");
    // 0.1 s is 6 frames; one frame either way is allowed for the order in which objects are
    // stepped.
    EXPECT_NEAR(framesUntilRemoved(controller, 60), 6, 1);
}

// The cast's own rain still comes; the storm adds later rains of one strike each, aimed at
// enemies.
TEST_F(BQPowerControllerSoulImpactGLTest, TheStormRainsSingleStrikesOnLivingEnemiesAndLeavesAfterItsLast)
{
    std::vector<Vec2> enemies;
    for (int i = 0; i < 3; ++i) {
        enemies.push_back(pathNode(0, 20 + 10 * i));
        // Speed 0 keeps the enemies on their nodes, so a strike's position can be compared
        // exactly, and 1000 health is meant to keep them alive as targets.
        BQUnit* unit = placeUnit({{"army_type", Value(0)}, {"health", Value(1000)}, {"walk_type", Value(2)},
                                  {"speed", Value(0)}},
                                 enemies.back());
        ASSERT_NE(unit, nullptr);
    }
    buy({29});
    BQPowerControllerSoulImpact* controller = cast(settings());
    EXPECT_TRUE(controller->isSoulStormActive());
    // The storm uses its own copy of the rain with a single strike, where the cast's rain has 3.
    EXPECT_EQ(controller->getStormEffect().at("max_effects").asInt(), 1);
    const int left = framesUntilRemoved(controller, 300);
    EXPECT_NEAR(left, 120, 2) << "right after the third storm strike";
    ASSERT_EQ(rains.size(), 4u) << "the cast's rain and three storm strikes";
    // init_delay of 1.0 s gives frame 60, and the delay of 0.5 s adds 30 for each of the next two.
    const int expected[] = {60, 90, 120};
    for (int i = 0; i < 3; ++i) {
        // Entry 0 is the rain of the cast itself, so the storm begins at 1.
        const Made& storm = rains[static_cast<std::size_t>(i) + 1];
        EXPECT_NEAR(storm.frame, expected[i], 2) << i;
        bool onEnemy = false;
        for (const Vec2& enemy : enemies) onEnemy = onEnemy || storm.position == enemy;
        EXPECT_TRUE(onEnemy) << storm.position.x << "," << storm.position.y;
    }
}

// Covers the storm's two special cases: nobody to aim at, and a configuration that asks for no
// strikes.
TEST_F(BQPowerControllerSoulImpactGLTest, AStormWithNoEnemyStrikesThePathAndOneOfNoStrikesIsNoStorm)
{
    buy({29});
    cast(settings());
    // Past frame 120, so all three storm strikes are in and the first controller has left before
    // the second cast is counted.
    stepFrames(130);
    ASSERT_EQ(rains.size(), 4u);
    for (std::size_t i = 1; i < rains.size(); ++i) {
        // The place along the path is left open; only the height is checked, with 12.5 of room for
        // the lanes.
        EXPECT_NEAR(rains[i].position.y, pathNode(0, 0).y, 12.5f) << "on one of the path's lanes";
    }

    rains.clear();
    bqtest::CaptureStdout capture;
    // The upgrade is still bought, so it is the 0 strikes that prevent the storm: an error is
    // logged and the controller leaves after 0.1 s, as if the storm had not been bought.
    BQPowerControllerSoulImpact* none = cast(settings({{"soul_storm", Value(ValueMap{{"extra_effects", Value(0)},
                                                                                   {"delay", Value(0.5f)}})}}));
    const std::string log = capture.finish();
    EXPECT_FALSE(none->isSoulStormActive());
    EXPECT_NE(log.find("ERROR"), std::string::npos) << log;
    EXPECT_NEAR(framesUntilRemoved(none, 60), 6, 1);
    EXPECT_EQ(rains.size(), 1u);
}

} // namespace
