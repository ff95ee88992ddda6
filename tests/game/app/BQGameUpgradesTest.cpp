/*
 * Tests how BQGameUpgrades builds its upgrades from a settings plist, tracks which of them are
 * active, and saves and restores those choices. The fixture writes a small upgrade tree first, and
 * a test then asks for the singleton, which reads the tree as it is created. Tests that need a
 * fresh state or other settings therefore destroy the instance and ask for it again. Changes are
 * observed from outside: through spent points, the posted event, the save request flag and the
 * text on stdout.
 */
#include "game/app/BQGameUpgrades.h"

#include "engine/foundation/FileUtils.h"
#include "game/progress/BQGameSave.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <functional>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// Builds one settings entry. An upgrade without a branch gets no "upgrades" key at all rather than
// an empty list, so leaves and branches differ in shape.
Value upgrade(const char* type, int cost, ValueVector branch = ValueVector())
{
    ValueMap fields{{"upgrade_type", Value(type)}, {"cost", Value(cost)}};
    if (!branch.empty()) fields["upgrades"] = Value(branch);
    return Value(fields);
}

class BQGameUpgradesTest : public bqtest::GameTest {
protected:
    // The base set-up runs first, and the plist has to be in place before the test body makes the
    // first getInstance call, because the upgrade list is read then.
    void SetUp() override
    {
        GameTest::SetUp();
        // A branch of three (indices 0, 1, 2), an unknown id, and two more upgrades (22 and 36).
        const ValueVector list{
            upgrade("BQ7_UPGRADE_TACTICIAN_BLITZ_TACTICS", 1,
                    {upgrade("BQ7_UPGRADE_TACTICIAN_GOBLIN_TARGETING", 2,
                             {upgrade("BQ7_UPGRADE_TACTICIAN_WAR_RATIONS", 3)})}),
            upgrade("BQ7_UPGRADE_NOT_A_REAL_ONE", 9),
            upgrade("BQ7_UPGRADE_POWER_EXTRA_IMPACTS", 4),
            upgrade("BQ7_UPGRADE_HEROES_SECOND_WIND", 5),
        };
        // The list sits two levels down: an outer "upgrades" map holds an inner "upgrades" vector.
        writeAssetPlist("metagame_settings.plist", {{"upgrades", Value(ValueMap{{"upgrades", Value(list)}})}});
    }

    // Collects the active indices in ascending order, so a result can be compared with a literal
    // vector. The range runs through 36, the highest index the fixture uses. Indices in between
    // that have no upgrade read as inactive and drop out.
    static std::vector<int> activeIndices()
    {
        std::vector<int> active;
        for (int index = 0; index <= 36; ++index) {
            if (BQGameUpgrades::getInstance()->isUpgradeActive(index)) active.push_back(index);
        }
        return active;
    }
};

TEST_F(BQGameUpgradesTest, NestedListsAreReadDepthFirstAndUnknownIdsSkipped)
{
    // The capture must start before getInstance, since the unknown id is reported while the
    // instance is being built.
    bqtest::CaptureStdout out;
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    EXPECT_NE(out.finish().find("ERROR: BQGameUpgrades: unknown upgrade_type \"BQ7_UPGRADE_NOT_A_REAL_ONE\""),
              std::string::npos);
    const ValueMap saved = upgrades->getSaveData();
    // The fixture lists six entries counting the nested ones; the unknown id is dropped, which
    // leaves five.
    EXPECT_EQ(saved.size(), 5u);
    // The unknown id did not overwrite the first upgrade.
    EXPECT_TRUE(bqtest::sameMap(saved.at("BQ7_UPGRADE_TACTICIAN_BLITZ_TACTICS").asValueMap(),
                                {{"type", Value("BQ7_UPGRADE_TACTICIAN_BLITZ_TACTICS")},
                                 {"active", Value(false)},
                                 {"cost", Value(1)}}));
    EXPECT_EQ(saved.at("BQ7_UPGRADE_TACTICIAN_WAR_RATIONS").asValueMap().at("cost").asInt(), 3);
    EXPECT_EQ(upgrades->getUpgradeIndex("BQ7_UPGRADE_HEROES_SECOND_WIND"), 36);
    EXPECT_EQ(upgrades->getUpgradeIndex("BQ7_UPGRADE_POWER_EXTRA_IMPACTS"), 22);
    // An unknown id yields 0, which is also the index of the first upgrade, so a caller cannot
    // tell the two apart from the result alone.
    EXPECT_EQ(upgrades->getUpgradeIndex("unknown"), 0);
    EXPECT_FALSE(upgrades->hasActiveUpgrades());
}

TEST_F(BQGameUpgradesTest, ActivatingRequestsASaveAndPostsTheEvent)
{
    bqtest::EventLog events({"on_upgrade_points_change"});
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    upgrades->setUpgradeActive(22, true);
    upgrades->setUpgradeActive(2, true);
    // Index 22 costs 4 and index 2 costs 3. Index 2 counts although its parents in the branch, 0
    // and 1, are inactive.
    EXPECT_EQ(upgrades->getSpentPoints(), 7u);
    EXPECT_TRUE(upgrades->hasActiveUpgrades());
    EXPECT_EQ(events.posted().size(), 2u);
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
}

// Index 20 lies inside the range but has no upgrade in the settings. Reading it gives false, and
// setting it logs an error while posting no event and requesting no save.
TEST_F(BQGameUpgradesTest, AnIndexWithoutAnUpgradeIsIgnored)
{
    bqtest::EventLog events({"on_upgrade_points_change"});
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    EXPECT_FALSE(upgrades->isUpgradeActive(20));
    bqtest::CaptureStdout out;
    upgrades->setUpgradeActive(20, true);
    EXPECT_NE(out.finish().find("ERROR: BQGameUpgrades::setUpgradeActive: no upgrade 20"), std::string::npos);
    EXPECT_FALSE(upgrades->isUpgradeActive(20));
    EXPECT_TRUE(events.posted().empty());
    EXPECT_FALSE(BQGameSave::getInstance()->isSaveRequested());
}

// Three active upgrades with costs 1, 2 and 5 are refunded together, and listeners hear of it
// once, not once per upgrade.
TEST_F(BQGameUpgradesTest, RefundingPostsOneEventAndLeavesNothingSpent)
{
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    upgrades->setUpgradeActive(0, true);
    upgrades->setUpgradeActive(1, true);
    upgrades->setUpgradeActive(36, true);
    // The activations above have already requested a save, so the flag is cleared here; otherwise
    // the last check would pass without refundAll doing anything. The event log is created after
    // them for the same reason.
    BQGameSave::getInstance()->setSaveRequested(false);
    bqtest::EventLog events({"on_upgrade_points_change"});
    upgrades->refundAll();
    EXPECT_EQ(events.posted().size(), 1u);
    EXPECT_EQ(upgrades->getSpentPoints(), 0u);
    EXPECT_FALSE(upgrades->hasActiveUpgrades());
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
}

// Only the active flag is taken from a save; costs stay those of the settings. Ids that the
// settings do not list are reported and skipped.
TEST_F(BQGameUpgradesTest, SavedChoicesComeBackWithTheSettingsCosts)
{
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    upgrades->setUpgradeActive(1, true);
    upgrades->setUpgradeActive(36, true);
    ValueMap saved = upgrades->getSaveData();
    // The saved cost is falsified on purpose. If loading used it, the total below would be 2 + 999
    // instead of 2 + 5 = 7.
    saved["BQ7_UPGRADE_HEROES_SECOND_WIND"].asValueMap()["cost"] = Value(999);
    saved["BQ7_UPGRADE_TACTICIAN_BRUTAL_MAGIC"] = Value(ValueMap{{"active", Value(true)}});
    saved["BQ7_UPGRADE_FROM_AN_OLD_VERSION"] = Value(ValueMap{{"active", Value(true)}});

    // A new instance starts with nothing active, so whatever is active after loadSaveData can only
    // have come from the save.
    BQGameUpgrades::destroyInstance();
    upgrades = BQGameUpgrades::getInstance();
    EXPECT_TRUE(activeIndices().empty());
    bqtest::CaptureStdout out;
    upgrades->loadSaveData(saved);
    const std::string text = out.finish();
    EXPECT_EQ(activeIndices(), (std::vector<int>{1, 36}));
    EXPECT_EQ(upgrades->getSpentPoints(), 7u);
    EXPECT_NE(text.find("\"BQ7_UPGRADE_FROM_AN_OLD_VERSION\" is not in the settings"), std::string::npos);
    EXPECT_NE(text.find("\"BQ7_UPGRADE_TACTICIAN_BRUTAL_MAGIC\" is not in the settings"), std::string::npos);

    upgrades->resetSaveData();
    EXPECT_TRUE(activeIndices().empty());
}

// A save hands the states to its writer as they are: every change after it goes to a copy.
TEST_F(BQGameUpgradesTest, EveryChangeAfterASnapshotLeavesTheSnapshotAsItWas)
{
    // One way of changing the states; the text names it in failure messages.
    struct Case {
        const char* change;
        std::function<void(BQGameUpgrades*)> make;
    };
    // The cases run in order on one instance. Index 1 is active at the start, the first case adds
    // 36, the second clears both, and the third then activates index 2 from a save.
    const Case cases[] = {
        {"activated", [](BQGameUpgrades* upgrades) { upgrades->setUpgradeActive(36, true); }},
        {"refunded", [](BQGameUpgrades* upgrades) { upgrades->refundAll(); }},
        {"loaded save", [](BQGameUpgrades* upgrades) {
             upgrades->loadSaveData({{"BQ7_UPGRADE_TACTICIAN_WAR_RATIONS", Value(ValueMap{{"active", Value(true)}})}});
         }},
    };
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    upgrades->setUpgradeActive(1, true);
    for (const Case& c : cases) {
        const ValueMap before = upgrades->getSaveData();
        // Takes the snapshot before the change but calls it only afterwards, as a delayed writer
        // would.
        const auto later = upgrades->getSaveDataLater();
        c.make(upgrades);
        const ValueMap after = upgrades->getSaveData();
        // Guards the case itself: if the change did nothing, the snapshot would match trivially
        // and prove nothing.
        EXPECT_FALSE(bqtest::sameMap(after, before)) << c.change << ": the case changes a state";
        EXPECT_TRUE(bqtest::sameMap(later(), before)) << c.change;
        // Producing the delayed save data must not disturb the live states either.
        EXPECT_TRUE(bqtest::sameMap(upgrades->getSaveData(), after)) << c.change;
    }
}

// Each key gets a different number, so a getter that reads a neighbour's key fails. The values
// start at 1.5 and rise by 1, which gives the first entry 1.5 and the last of the fourteen 14.5.
TEST_F(BQGameUpgradesTest, EffectGettersReadTheirOwnKeys)
{
    using Getter = float (BQGameUpgrades::*)() const;
    const struct {
        const char* key;
        Getter getter;
    } effects[] = {
        {"war_rations_increase_health", &BQGameUpgrades::getWarRationsIncreaseHealth},
        {"goblin_targeting_system_increase_range", &BQGameUpgrades::getGoblinTargetingSystemIncreaseRange},
        {"bigger_bombs_increase_range", &BQGameUpgrades::getBiggerBombsIncreaseRange},
        {"blitz_tactics_gold_reward_multiplier", &BQGameUpgrades::getBlitzTacticsGoldRewardMultiplier},
        {"merchant_sale_percent", &BQGameUpgrades::getMerchantSalePercent},
        {"supreme_architects_increment", &BQGameUpgrades::getSupremeArchitectsIncrement},
        {"runes_of_powers_chance", &BQGameUpgrades::getRunesOfPowersChance},
        {"back_to_battle_multiplier", &BQGameUpgrades::getBackToBattleMultiplier},
        {"iron_will_multiplier", &BQGameUpgrades::getIronWillMultiplier},
        {"special_training_multiplier", &BQGameUpgrades::getSpecialTrainingMultiplier},
        {"one_man_army_multiplier", &BQGameUpgrades::getOneManArmyMultiplier},
        {"second_wind_chance", &BQGameUpgrades::getSecondWindChance},
        {"shield_protection", &BQGameUpgrades::getShieldProtection},
        {"ultimate_power_multiplier", &BQGameUpgrades::getUltimatePowerMultiplier},
    };
    // This setting is a map and not a number, so it stays outside the table and is compared
    // separately.
    ValueMap settings{{"death_ray_coils", Value(ValueMap{{"damage", Value(40)}})}};
    float value = 1.5f;
    for (const auto& effect : effects) {
        settings[effect.key] = Value(value);
        value += 1.0f;
    }
    writeAssetPlist("upgrades_settings.plist", settings);
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    // The count restarts and walks the table in the same order, which reproduces the value written
    // for each key.
    value = 1.5f;
    for (const auto& effect : effects) {
        // The parentheses around the member pointer expression are required, because a call binds
        // tighter than ->*.
        EXPECT_FLOAT_EQ((upgrades->*effect.getter)(), value) << effect.key;
        value += 1.0f;
    }
    EXPECT_TRUE(bqtest::sameMap(upgrades->getDeathRayCoils(), {{"damage", Value(40)}}));

    // The old instance goes first, then the file is replaced and the FileUtils cache purged, all
    // before the next getInstance. With no keys to read, a number falls back to 0 and the map to
    // an empty one.
    BQGameUpgrades::destroyInstance();
    writeAssetPlist("upgrades_settings.plist", {});
    engine::FileUtils::getInstance()->purgeCachedEntries();
    EXPECT_FLOAT_EQ(BQGameUpgrades::getInstance()->getShieldProtection(), 0.0f);
    EXPECT_TRUE(BQGameUpgrades::getInstance()->getDeathRayCoils().empty());
}

} // namespace
