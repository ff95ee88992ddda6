// The blazing watcher on the skill bench: its mages and gem, hidden while it is built, and the upgrade it sells
// for its beam ("inner_volatily"): price with and without the merchant's cut, levels, and the beam's object.
#include "game/entities/BQTowerDarkArmyBlazingWatcher.h"

#include "game/app/BQUtils.h"
#include "game/skills/BQSkill.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// Builds a price list, whose entries stand for the levels in the order they are bought.
ValueVector ints(std::initializer_list<int> values)
{
    ValueVector list;
    for (int value : values) list.emplace_back(value);
    return list;
}

// The type alone is enough here, because the tests only ask which object the beam was given.
ValueMap objectNamed(const char* name)
{
    return ValueMap{{"type", Value(name)}};
}

// Builds watchers on the skill bench. The two animations registered in SetUp() are the ones the
// settings in watcher() name: "idle" for the tower, its mages and its gem, "build" for the
// optional build skill.
class BQTowerDarkArmyBlazingWatcherGLTest : public bqtest::SkillBench {
protected:
    void SetUp() override
    {
        SkillBench::SetUp();
        addAnimation("idle", 2);
        addAnimation("build", 4);
    }
    void TearDown() override
    {
        // The price test switches this upgrade on; it is switched off again here so that no later
        // test pays the reduced price.
        setUpgradeActive(7, false);
        SkillBench::TearDown();
    }

    // A watcher of two mages and a gem; its "range_locked" (id "range_locked") carries the extra keys; with
    // a "build" skill when asked.
    BQTowerDarkArmyBlazingWatcher* watcher(const ValueMap& extra, bool building = false)
    {
        // The list holds one object per level, in order: "sparks" for the first and "flames" for
        // the second. The beam does not use them until the level is bought.
        ValueMap projectile{{"type", Value("ray")},
                            {"object_on_death_disabled",
                             Value(ValueVector{Value(objectNamed("sparks")), Value(objectNamed("flames"))})}};
        ValueMap beam{{"key", Value("range_locked")}, {"id", Value("range_locked")}, {"range", Value(200)},
                      {"cooldown", Value(1)}, {"proyectile", Value(projectile)}, {"shoot_position", bqtest::point(0, 40)},
                      {"sparkles", Value(ValueMap())}};
        // Extra keys go in last and so replace a default of the same name.
        for (const auto& entry : extra) beam[entry.first] = entry.second;
        ValueVector skills{Value(beam)};
        if (building) {
            skills.emplace_back(ValueMap{{"key", Value("build")}, {"animation", Value("build")}, {"duration", Value(0.5f)}});
        }
        // The type decides which class the tower gets, and the cast below gives null if it is
        // another one.
        ValueMap settings = withSkills(withAnimations({{"type", Value("dark_army_blazing_watcher_level2")}}, {"idle"}), skills);
        settings["mages"] = Value(ValueVector{Value(withAnimations({{"position", bqtest::point(-10, 8)}}, {"idle"})),
                                              Value(withAnimations({{"position", bqtest::point(10, 8)}}, {"idle"}))});
        settings["gem"] = Value(withAnimations({{"position", bqtest::point(0, 44)}}, {"idle"}));
        auto* tower = dynamic_cast<BQTowerDarkArmyBlazingWatcher*>(placeTower(settings, 0));
        EXPECT_NE(tower, nullptr);
        return tower;
    }
};

TEST_F(BQTowerDarkArmyBlazingWatcherGLTest, TheGemAndTheMagesStandOnTheTowerHiddenWhileItIsBeingBuilt)
{
    // The second pass adds the build skill; everything else about the two towers is the same.
    for (bool building : {false, true}) {
        SCOPED_TRACE(building ? "built on the spot" : "standing at once");
        BQTowerDarkArmyBlazingWatcher* tower = watcher({}, building);
        ASSERT_NE(tower, nullptr);
        BQGameObject* gem = tower->getGem();
        ASSERT_NE(gem, nullptr);
        ASSERT_EQ(tower->getMages().size(), 2u);
        EXPECT_EQ(gem->getParent(), tower);
        EXPECT_EQ(gem->getLocalZOrder(), 2) << "in front of the mages";
        EXPECT_EQ(gem->getPosition(), engine::Vec2(0, 44));
        // One step is run before the shown animation is read.
        stepFrames(1);
        EXPECT_EQ(shownAnimation(gem), "idle");
        for (BQGameObject* mage : tower->getMages()) {
            EXPECT_EQ(mage->getParent(), tower);
            EXPECT_EQ(mage->getLocalZOrder(), 1);
            EXPECT_EQ(mage->isVisible(), !building);
        }
        EXPECT_EQ(gem->isVisible(), !building);
        EXPECT_EQ(tower->getMages().at(1)->getPosition(), engine::Vec2(10, 8));
        if (building) {
            // The skill lasts half a second. The limit of 120 steps ends the wait if the tower
            // never becomes operational, and the assertion after it then reports that.
            stepUntil([tower] { return tower->isOperational(); }, 120);
            ASSERT_TRUE(tower->isOperational());
            EXPECT_TRUE(gem->isVisible());
            for (BQGameObject* mage : tower->getMages()) EXPECT_TRUE(mage->isVisible());
        }
        // Both passes place their tower on the same bench, so the first one has to leave before
        // the next arrives.
        tower->removeFromGame();
    }
}

TEST_F(BQTowerDarkArmyBlazingWatcherGLTest, TheInnerUpgradesPriceTakesTheMerchantsCutAsAFloatUnlessTheSkillRefusesIt)
{
    struct Row {
        const char* name;
        bool merchant;
        ValueMap extra;
        float firstCost;
    };
    // 105 is a price that shows the rounding: 10 % off gives 94.5, which an integer would cut to
    // 94. The third row sets "merchant_sale" to false and pays the full 105 with the merchant
    // active.
    const Row rows[] = {
        {"no merchant", false, {{"cost_inner_volatily", Value(ints({105, 150}))}}, 105.0f},
        {"merchant: 10 % off, not cut to an integer", true, {{"cost_inner_volatily", Value(ints({105, 150}))}}, 94.5f},
        {"merchant refused", true,
         {{"cost_inner_volatily", Value(ints({105, 150}))}, {"merchant_sale", Value(false)}}, 105.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set for every row, on or off, so that no row inherits the state of the one before, and
        // set before the tower is made.
        setUpgradeActive(7, row.merchant);
        ValueMap extra = row.extra;
        extra["max_level_inner_volatily"] = Value(2);
        extra["upgrade_inner_volatily_sound"] = Value("volatile_bought");
        BQTowerDarkArmyBlazingWatcher* tower = watcher(extra);
        ASSERT_NE(tower, nullptr);
        const ValueMap data = tower->getQuickMenuActionInfo("upgrade_skill", "inner_volatily");
        // At level 0 the price on offer is the first of the list; 150 would be the price of the
        // second level.
        EXPECT_FLOAT_EQ(data.at("cost").asFloat(), row.firstCost);
        EXPECT_EQ(data.at("max_level").asInt(), 2);
        EXPECT_EQ(data.at("current_level").asInt(), 0);
        EXPECT_EQ(data.at("init_level").asInt(), 0);
        EXPECT_EQ(data.at("sound").asString(), "volatile_bought");
        tower->removeFromGame();
    }
}

TEST_F(BQTowerDarkArmyBlazingWatcherGLTest, EachLevelBoughtGivesTheBeamThatLevelsObjectAndCountsOnThisTowerOnly)
{
    BQTowerDarkArmyBlazingWatcher* tower =
        watcher({{"cost_inner_volatily", Value(ints({50, 80}))}, {"max_level_inner_volatily", Value(3)}});
    ASSERT_NE(tower, nullptr);
    BQSkill* beam = tower->getSkill("range_locked");
    ASSERT_NE(beam, nullptr);
    // Before a purchase the projectile has no "object_on_death" at all, so the object found later
    // can only come from the upgrade.
    EXPECT_FALSE(BQUtils::hasValue(BQUtils::getValue(beam->getLevelSettings(), "proyectile").asValueMap(), "object_on_death"));
    const int goldBefore = scene()->getGold();

    // The menu action takes the price it is handed and then raises the level. Both counters must
    // agree afterwards: the tower's own one and the general one asked by id.
    tower->onQuickMenuAction("upgrade_skill", "inner_volatily", 50);
    EXPECT_EQ(scene()->getGold(), goldBefore - 50);
    EXPECT_EQ(tower->getInnerVolatilityLevel(), 1);
    EXPECT_EQ(tower->getSkillUpgradeCount("inner_volatily"), 1);
    // Reads the beam's level settings anew at each call, so the same lambda shows the object
    // before and after the second level.
    const auto object = [beam] {
        const ValueMap& projectile = BQUtils::getValue(beam->getLevelSettings(), "proyectile").asValueMap();
        return BQUtils::getValue(BQUtils::getValue(projectile, "object_on_death").asValueMap(), "type").asString();
    };
    EXPECT_EQ(object(), "sparks");
    // With one level bought, the next price is the second entry.
    EXPECT_FLOAT_EQ(tower->readLevelData("inner_volatily").at("cost").asFloat(), 80.0f);

    // The second level replaces the first one's object; a price list shorter than the levels repeats its last.
    tower->upgradeSkill("inner_volatily");
    EXPECT_EQ(object(), "flames");
    EXPECT_EQ(tower->readLevelData("inner_volatily").at("current_level").asInt(), 2);
    EXPECT_FLOAT_EQ(tower->readLevelData("inner_volatily").at("cost").asFloat(), 80.0f);
    // The skill's own count is untouched, and the count of other ids is the base one.
    EXPECT_EQ(tower->getSkillUpgradeCount("range_locked"), 0);
}

TEST_F(BQTowerDarkArmyBlazingWatcherGLTest, WithoutTheObjectListTheBeamStaysAsItIsWithAnErrorLine)
{
    BQTowerDarkArmyBlazingWatcher* tower = watcher({});
    ASSERT_NE(tower, nullptr);
    BQSkill* beam = tower->getSkill("range_locked");
    ValueMap broken = beam->getSettings();
    // Replaces the whole projectile, which drops the list of objects the upgrade would pick from.
    broken["proyectile"] = Value(ValueMap{{"type", Value("ray")}});
    beam->setSettings(broken);
    // Taken after the settings were broken, so the comparison at the end shows only what the
    // upgrade itself did.
    const ValueMap before = beam->getLevelSettings();
    bqtest::CaptureStdout capture;
    tower->upgradeSkill("inner_volatily");
    // The capture ends before the checks, so their own messages are not swallowed by it.
    const std::string output = capture.finish();
    EXPECT_NE(output.find("ERROR: BQTowerDarkArmyBlazingWatcher"), std::string::npos) << output;
    EXPECT_EQ(beam->getLevelSettings(), before);
}

} // namespace
