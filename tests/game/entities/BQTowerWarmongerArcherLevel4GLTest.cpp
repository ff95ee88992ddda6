// The level-4 archer tower on the bullet bench: the stun it sells puts the level's stun into the projectile of
// its great boomerang and of each of its archers, with its price and levels for the quick menu.
#include "game/entities/BQTowerWarmongerArcherLevel4.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQTarget.h"
#include "game/skills/BQSkill.h"
#include "game/skills/BQSkillUnitAnimationRange.h"
#include "tests/game/support/BulletBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// A projectile that poisons, and, once stun is bought, slows and stuns at the level's chance.
ValueMap projectile(bool withStun)
{
    // The modifier starts as one map, not a list. Read as a list it comes out empty, and the tests
    // use that to tell an untouched projectile from one that has stun.
    ValueMap settings{{"type", Value("parabole")}, {"t1", Value(20)}, {"step", Value(30)}, {"g", Value(-1.5f)},
                      {"towards_unit", Value(true)}, {"damage_min", Value(1)}, {"damage_max", Value(1)},
                      {"damage_type", Value(3)}, {"modifier", Value(ValueMap{{"id", Value("poison")}})}};
    if (withStun) {
        // The order matters, since the tests read the slow at index 0 and the stun at index 1. The
        // stun's chance holds one number per level, 0.2 for the first and 0.5 for the second.
        settings["modifier_stun"] = Value(ValueVector{
            Value(ValueMap{{"id", Value("slow")}}),
            Value(ValueMap{{"id", Value("stun")}, {"key", Value("stun")}, {"duration", Value(1)},
                           {"chance", Value(ValueVector{Value(0.2f), Value(0.5f)})}})});
    }
    return settings;
}

// The fixture places a tower whose boomerang and archers can each be given or denied the stun
// list, then reads back the modifiers that their skills really hold.
class BQTowerWarmongerArcherLevel4GLTest : public bqtest::BulletBench {
protected:
    void SetUp() override
    {
        BulletBench::SetUp();
        addAnimation("idle", 2);
    }
    void TearDown() override
    {
        // The price test ends with upgrade 7 switched on, and it may also stop early at a failed
        // assertion. Switching it off here keeps the cheaper price from reaching the next test.
        setUpgradeActive(7, false);
        BulletBench::TearDown();
    }
    // The walker, and the archers: one whose arrows can stun, one whose cannot.
    void writeLevelFiles() override
    {
        ValueMap units;
        units["walker"] = Value(ValueMap{{"health", Value(100)}, {"speed", Value(40)}, {"walk_type", Value(1)}});
        // Both archers come from the same settings and differ only in their projectile, so any
        // difference a test sees between them comes from the stun list.
        for (bool stun : {true, false}) {
            const ValueMap shot{{"key", Value("range_unit")}, {"id", Value("range_unit")}, {"main", Value(true)},
                                {"range", Value(300)}, {"cooldown", Value(1)}, {"proyectile", Value(projectile(stun))}};
            units[stun ? "bench_archer" : "bench_plain_archer"] = Value(ValueMap{
                {"health", Value(10)}, {"walk_type", Value(2)}, {"skills", Value(ValueVector{Value(shot)})}});
        }
        writeAssetPlist("units_settings.plist", {{"units", Value(units)}});
    }

    // Builds the tower with its boomerang, its range_on_unit skill and two archers. The two
    // arguments are independent, so a test can take the stun list from the boomerang, from the
    // archers or from neither.
    BQTowerWarmongerArcherLevel4* archers(bool boomerangStun, const char* archer = "bench_archer")
    {
        // The tests find this skill by its id, "forward_big_boomerang", and not by its key,
        // "range".
        const ValueMap boomerang{{"key", Value("range")}, {"id", Value("forward_big_boomerang")}, {"range", Value(300)},
                                 {"cooldown", Value(100)}, {"proyectile", Value(projectile(boomerangStun))}};
        // This skill carries what the tower sells: the price of each stun level (30, then 60), the
        // highest level and the sound. Its unit_key has to name the same archer as the units
        // placed below.
        const ValueMap onUnit{{"key", Value("range_on_unit")}, {"id", Value("range_on_unit")}, {"main", Value(true)},
                              {"unit_key", Value(archer)}, {"cost_stun", Value(ValueVector{Value(30), Value(60)})},
                              {"max_level_stun", Value(2)}, {"upgrade_stun_sound", Value("stun_bought")}};
        ValueMap settings = withSkills(withAnimations({{"type", Value("warmongers_archer_spear_throwers")}}, {"idle"}),
                                       ValueVector{Value(boomerang), Value(onUnit)});
        ValueVector units;
        // Two archers, ten points to either side of the tower's middle, so that the tests can see
        // the stun reach more than the first one.
        for (int x : {-10, 10}) units.emplace_back(ValueMap{{"key", Value(archer)}, {"position", bqtest::point(x, 50)}});
        settings["units"] = Value(ValueMap{{"units", Value(units)}});
        // The cast gives null when the type in the settings makes some other tower. The
        // expectation here doesn't stop the test, which is why each caller asserts the pointer
        // again before using it.
        auto* tower = dynamic_cast<BQTowerWarmongerArcherLevel4*>(placeTower(settings, 0));
        EXPECT_NE(tower, nullptr);
        return tower;
    }

    // The projectile's modifier list of the skill's working settings.
    static ValueVector modifiersOf(BQSkill* skill)
    {
        // Reads the skill's level settings at the moment of the call, so calling it before and
        // after an upgrade shows what the upgrade wrote.
        const ValueMap& shot = BQUtils::getValue(skill->getLevelSettings(), "proyectile").asValueMap();
        // The list is returned as a copy, so it stays as it was read even when a later upgrade
        // changes the skill.
        return BQUtils::getValue(shot, "modifier").asValueVector();
    }
};

// Buys both levels through the quick menu and, after each, checks the boomerang and both archers.
// The second pass also shows that a new level replaces the modifiers and doesn't add to them,
// since the list must still hold two.
TEST_F(BQTowerWarmongerArcherLevel4GLTest, EachStunLevelPutsTheLevelsChanceIntoEveryProjectileModifierList)
{
    BQTowerWarmongerArcherLevel4* tower = archers(true);
    ASSERT_NE(tower, nullptr);
    ASSERT_EQ(tower->getUnits().size(), 2u);
    BQSkill* boomerang = tower->getSkill("forward_big_boomerang");
    ASSERT_NE(boomerang, nullptr);
    EXPECT_TRUE(modifiersOf(boomerang).empty()) << "a single modifier map before stun is bought";

    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        tower->onQuickMenuAction("upgrade_skill", "stun", 0);
        EXPECT_EQ(tower->getStunLevel(), level);
        EXPECT_EQ(tower->getSkillUpgradeCount("stun"), level);
        const float chance = level == 1 ? 0.2f : 0.5f;
        // Three skills are checked at each level: the tower's own boomerang and the range_unit of
        // each of the two archers.
        std::vector<BQSkill*> skills{boomerang};
        for (BQUnit* archer : tower->getUnits()) skills.push_back(archer->getSkill("range_unit"));
        for (BQSkill* skill : skills) {
            ASSERT_NE(skill, nullptr);
            const ValueVector list = modifiersOf(skill);
            ASSERT_EQ(list.size(), 2u) << skill->getId();
            EXPECT_EQ(BQUtils::getValue(list[0].asValueMap(), "id").asString(), "slow");
            EXPECT_EQ(BQUtils::getValue(list[1].asValueMap(), "id").asString(), "stun");
            // The chance is now a single number and no longer a list: at level 1 it is 0.2, at
            // level 2 it is 0.5.
            EXPECT_FLOAT_EQ(BQUtils::getValue(list[1].asValueMap(), "chance").asFloat(), chance);
        }
    }
}

// Follows the stun one step further than the skill's settings, into the settings of a bullet that
// an archer has really fired.
TEST_F(BQTowerWarmongerArcherLevel4GLTest, TheArchersNextArrowsCarryTheStun)
{
    BQUnit* target = enemy(engine::Vec2(320, 430), {{"health", Value(10000)}});
    BQTowerWarmongerArcherLevel4* tower = archers(true);
    ASSERT_NE(tower, nullptr);
    tower->upgradeSkill("stun");
    // The archer's shot made from what it holds for its level, not from the settings it was given.
    auto* shot = dynamic_cast<BQSkillUnitAnimationRange*>(tower->getUnits().at(0)->getSkill("range_unit"));
    ASSERT_NE(shot, nullptr);
    // With the target fixed and act() called directly, the shot doesn't wait for a cooldown or for
    // frames to pass, and exactly one bullet is expected.
    shot->setFixedTarget(BQTarget::create(target));
    shot->act();
    const std::vector<BQBullet*> bullets = bulletsInTop();
    ASSERT_EQ(bullets.size(), 1u);
    const ValueVector& list = BQUtils::getValue(bullets.front()->getSettings(), "modifier").asValueVector();
    ASSERT_EQ(list.size(), 2u);
    // One level was bought, so the bullet carries the first chance of the list.
    EXPECT_FLOAT_EQ(BQUtils::getValue(list[1].asValueMap(), "chance").asFloat(), 0.2f);
}

// Runs once at full price and once with upgrade 7 active, which takes a tenth off: 30 becomes 27
// and 60 becomes 54.
TEST_F(BQTowerWarmongerArcherLevel4GLTest, TheStunsPriceLevelsAndSoundComeFromTheTowersRangeOnUnitSkill)
{
    for (bool merchant : {false, true}) {
        SCOPED_TRACE(merchant);
        // Set before the tower is built, so the whole pass runs under one price rule.
        setUpgradeActive(7, merchant);
        BQTowerWarmongerArcherLevel4* tower = archers(true);
        ASSERT_NE(tower, nullptr);
        ValueMap data = tower->getQuickMenuActionInfo("upgrade_skill", "stun");
        EXPECT_FLOAT_EQ(data.at("cost").asFloat(), merchant ? 27.0f : 30.0f);
        EXPECT_EQ(data.at("max_level").asInt(), 2);
        EXPECT_EQ(data.at("current_level").asInt(), 0);
        EXPECT_EQ(data.at("sound").asString(), "stun_bought");
        tower->upgradeSkill("stun");
        // After one purchase the same data must describe the next one: the cost moves on to the
        // second entry of cost_stun and the current level is 1.
        data = tower->readLevelData("stun");
        EXPECT_FLOAT_EQ(data.at("cost").asFloat(), merchant ? 54.0f : 60.0f);
        EXPECT_EQ(data.at("current_level").asInt(), 1);
        // Takes the tower out before the next pass places its own with the same arguments.
        tower->removeFromGame();
    }
}

// Takes the list away from one side at a time. The side without it must keep its single modifier
// map, the other must still get its stun, and an error line must be printed in both cases.
TEST_F(BQTowerWarmongerArcherLevel4GLTest, ASkillWithoutTheStunListIsLeftAsItIsWithAnErrorLine)
{
    struct Row {
        const char* name;
        bool boomerangStun;
        const char* archer;
        bool boomerangChanges;
        bool archersChange;
    };
    const Row rows[] = {
        {"the boomerang has no list", false, "bench_archer", false, true},
        {"the archers have no list", true, "bench_plain_archer", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BQTowerWarmongerArcherLevel4* tower = archers(row.boomerangStun, row.archer);
        ASSERT_NE(tower, nullptr);
        // Capturing starts after the tower is placed, so the error line that is found can only
        // come from the upgrade.
        bqtest::CaptureStdout capture;
        tower->upgradeSkill("stun");
        const std::string output = capture.finish();
        EXPECT_NE(output.find("ERROR: BQTowerWarmongerArcherLevel4"), std::string::npos) << output;
        // Two entries mean that the stun list was put in. Zero means that the modifier is still
        // the single map, which reads as an empty list.
        EXPECT_EQ(modifiersOf(tower->getSkill("forward_big_boomerang")).size(), row.boomerangChanges ? 2u : 0u);
        for (BQUnit* archer : tower->getUnits()) {
            EXPECT_EQ(modifiersOf(archer->getSkill("range_unit")).size(), row.archersChange ? 2u : 0u);
        }
        tower->removeFromGame();
    }
}

} // namespace
