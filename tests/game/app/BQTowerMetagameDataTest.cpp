/*
 * Checks how BQTowerMetagameData keeps the player's choice of towers and their slots, and what it
 * derives from that choice. The fixture writes small settings with tower groups, one special
 * tower, rewards and a build menu of five locked items. Tests change the choice by reset, load,
 * selection or level rules, then compare it as a map from tower key to slot, taken from the live
 * object or from the save data. The save, campaign and progress singletons supply completed
 * levels, game mode and unlocks, so a test sets them before the query that depends on them.
 * Reported errors and crash values are read back from the test platform.
 */
#include "game/app/BQTowerMetagameData.h"

#include "game/app/BQGameSettings.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <set>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// The tests also address towers by number: archers are 0, goblirangs 4 and dark knights 5.
const char* const kArchers = "BQ7_TOWER_SHADOW_ARCHERS";
const char* const kOrcs = "BQ7_TOWER_ORC_DENTS";
const char* const kRockets = "BQ7_TOWER_ROCKET_RIDERS";
const char* const kAcolytes = "BQ7_TOWER_INFERNAL_ACOLYTE";
const char* const kGoblirangs = "BQ7_TOWER_GOBLIRANGS";
const char* const kKnights = "BQ7_TOWER_DARK_KNIGHTS";

// group() passes pointers into temporary strings that live only until its own declaration ends, so
// they are used up here and must not be kept.
Value strings(std::initializer_list<const char*> texts)
{
    ValueVector values;
    for (const char* text : texts) values.emplace_back(text);
    return Value(values);
}

// A selectable tower kind: its levels are key_1 and key_2, its texture "<key>.png".
Value group(const std::string& key, bool withQuickMenu = true)
{
    ValueMap fields{{"type", Value(key)},
                    {"towers", strings({(key + "_1").c_str(), (key + "_2").c_str()})},
                    {"texture", Value(key + ".png")},
                    {"level_select_image", Value(key + "_select.png")}};
    // A kind without this entry can still be selected, but it has nothing to put into the holder's
    // build menu.
    if (withQuickMenu) {
        fields["quickmenu"] = Value(ValueMap{{"main_level", Value(key + "_1")},
                                             {"main_icon", Value(key + "_icon.png")},
                                             {"ghost_image", Value(key + "_ghost.png")}});
    }
    return Value(fields);
}

class BQTowerMetagameDataTest : public bqtest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        writeMetagame(true);
        ValueVector items;
        // An item's place in this list is its slot number, 0 to 4. All start as locked, so a test
        // can tell an item that was filled from one left alone.
        for (int slot = 0; slot < 5; ++slot) {
            items.emplace_back(ValueMap{{"action_key", Value("locked")}, {"is_blocked", Value(true)}});
        }
        writeAssetPlist("towers_settings.plist",
                        {{"holder", Value(ValueMap{{"quickmenu", Value(ValueMap{{"items", Value(items)}})}})}});
    }

    // A test that needs the other form calls this again before it first uses towers().
    void writeMetagame(bool knightsHaveQuickMenu)
    {
        // This order differs from the tower numbers (archers are 0 but stand second), so a check
        // of the order can tell which of the two was followed.
        const ValueVector groups{group(kRockets), group(kArchers), group(kOrcs), group(kAcolytes),
                                 group(kGoblirangs), group(kKnights, knightsHaveQuickMenu)};
        // The special tower has a texture but no "quickmenu" and no "level_select_image", and its
        // list of towers holds one level.
        const ValueVector specials{Value(ValueMap{{"type", Value("BQ7_TOWER_ICE_BLOCK")},
                                                  {"towers", strings({"BQ7_TOWER_ICE_BLOCK_1"})},
                                                  {"texture", Value("ice.png")}})};
        // The first reward opens the four default towers at two levels; the second the goblirangs at one.
        const ValueVector rewards{
            Value(ValueMap{{"tower_unlocks", strings({kArchers, kOrcs, kRockets, kAcolytes})},
                           {"max_tower_unlock", Value(2)}}),
            Value(ValueMap{{"tower_unlocks", strings({kGoblirangs})}, {"max_tower_unlock", Value(1)}})};
        ValueVector flags;
        // Runs to 5 inclusive, so that the level 5 completed by one of the tests has a flag.
        for (int level = 0; level <= 5; ++level) flags.emplace_back(ValueMap{{"level_index", Value(level)}});
        writeAssetPlist("metagame_settings.plist",
                        {{"towers", Value(ValueMap{{"tower_groups", Value(groups)},
                                                   {"tower_specials", Value(specials)},
                                                   {"ui", Value(ValueMap{{"positions", strings({"x"})},
                                                                         {"spacing", Value(12)}})}})},
                         {"level_rewards", Value(ValueMap{{"rewards", Value(rewards)}})},
                         {"map", Value(ValueMap{{"flags", Value(flags)}})}});
    }

    static BQTowerMetagameData* towers() { return BQTowerMetagameData::getInstance(); }

    // Slot by tower key, for the selected towers of the live choice.
    static std::map<std::string, int> liveChoice()
    {
        std::map<std::string, int> choice;
        for (int slot = 0; slot < 5; ++slot) {
            const int index = towers()->getTowerAtPosition(slot);
            // An empty slot gives -1 and is left out of the map. A tower placed outside slots 0 to
            // 4 does not show up here either.
            if (index >= 0) choice[towers()->getTowerKey(index)] = slot;
        }
        return choice;
    }

    static std::map<std::string, int> savedChoice(const ValueMap& saved)
    {
        std::map<std::string, int> choice;
        // Towers are named by their map key, not by their "key" field. Each entry needs
        // "selected", and a selected one needs "position", since at() throws on a missing field.
        for (const auto& tower : saved) {
            const ValueMap& state = tower.second.asValueMap();
            if (state.at("selected").asBool()) choice[tower.first] = state.at("position").asInt();
        }
        return choice;
    }

    static std::map<std::string, int> defaultChoice()
    {
        // Acolytes come before rockets, unlike in the reward that unlocks them.
        return {{kArchers, 0}, {kOrcs, 1}, {kAcolytes, 2}, {kRockets, 3}};
    }
};

TEST_F(BQTowerMetagameDataTest, KeysIndicesTexturesAndTheRoomsOrder)
{
    EXPECT_EQ(towers()->getTowerIndex(kArchers), 0);
    // 23 is the last index with a key: 24 below gives an empty text, and an unknown key gives -1.
    EXPECT_EQ(towers()->getTowerIndex("BQ7_TOWER_HALLOWEEN_ROOT"), 23);
    EXPECT_EQ(towers()->getTowerIndex("BQ7_TOWER_NONE"), -1);
    EXPECT_EQ(towers()->getTowerKey(5), kKnights);
    EXPECT_EQ(towers()->getTowerKey(24), "");
    EXPECT_EQ(towers()->getTowerTexture(5), "BQ7_TOWER_DARK_KNIGHTS.png");
    EXPECT_EQ(towers()->getTowerTexture(22), "ice.png");
    // None of the groups or specials written by the fixture is tower 9, so it has no texture.
    EXPECT_EQ(towers()->getTowerTexture(9), "");
    // Asking for a kind that is no group adds none: the special tower keeps its texture.
    EXPECT_TRUE(towers()->getTowerConfig(22).empty());
    EXPECT_EQ(towers()->getTowerTexture(22), "ice.png");
    EXPECT_EQ(towers()->getTowerConfig(5).at("texture").asString(), "BQ7_TOWER_DARK_KNIGHTS.png");
    EXPECT_EQ(towers()->getLevelSelectImage(4), "BQ7_TOWER_GOBLIRANGS_select.png");
    // The room shows the kinds in "tower_groups" order, whatever "positions" held.
    const ValueMap& ui = towers()->getUiConfig();
    // Other "ui" fields pass through unchanged; only "positions" is replaced, its single "x"
    // giving way to the six group keys.
    EXPECT_EQ(ui.at("spacing").asInt(), 12);
    const ValueVector& positions = ui.at("positions").asValueVector();
    ASSERT_EQ(positions.size(), 6u);
    EXPECT_EQ(positions[0].asString(), kRockets);
    EXPECT_EQ(positions[5].asString(), kKnights);
}

TEST_F(BQTowerMetagameDataTest, ANewGameChoosesTheFourDefaultTowers)
{
    // Without a reset or a load nothing is selected, so the choice below comes from resetSaveData
    // alone.
    EXPECT_TRUE(liveChoice().empty());
    towers()->resetSaveData();
    EXPECT_EQ(liveChoice(), defaultChoice());
    EXPECT_EQ(towers()->getTowerAtPosition(4), -1);
    // The reset itself asks for a save; no getSaveData call is needed for that.
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
    EXPECT_TRUE(platform().getErrors().empty());
}

TEST_F(BQTowerMetagameDataTest, SavingThreeTowersReportsAndRepairsTheSaveAndTheLiveChoice)
{
    towers()->resetSaveData();
    // Takes one of the four default towers out, which leaves the three that the error text
    // reports.
    towers()->setTowerSelected(2, false, -1);
    // Asking for the save data runs the integrity check, which mends both the returned map and the
    // live choice. If only the map were mended, the session would go on with three towers.
    const ValueMap saved = towers()->getSaveData();
    // The count must be asserted first, because front() on an empty list is undefined.
    ASSERT_EQ(platform().getErrors().size(), 1u);
    const BQUtilsLinux::ErrorRecord& error = platform().getErrors().front();
    EXPECT_EQ(error.description, "ERROR: checkIntegrityOnSave detected 3 towers selected.");
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(error.domain, "BQ7 error");
    EXPECT_EQ(savedChoice(saved), defaultChoice());
    EXPECT_EQ(liveChoice(), defaultChoice());
}

TEST_F(BQTowerMetagameDataTest, AfterLevelFiveTheRepairChoosesFiveTowers)
{
    // With level 5 completed the mended choice has five towers instead of four: the default ones
    // in slots 0 to 3 and dark knights in slot 4.
    BQGameCampaign::getInstance()->setLevelCompleted(5, 3);
    ValueMap three;
    for (const char* key : {kArchers, kOrcs, kGoblirangs}) {
        // All three claim slot 1. The repair hands out slots afresh instead of keeping them:
        // archers end in 0 and orcs in 1.
        three[key] = Value(ValueMap{{"key", Value(key)}, {"selected", Value(true)}, {"position", Value(1)}});
    }
    // False means that the map did not pass; by then it has already been mended in place.
    EXPECT_FALSE(towers()->checkIntegrityOnSave(three));
    std::map<std::string, int> expected = defaultChoice();
    expected[kKnights] = 4;
    // Goblirangs lost their place; the entries the map lacked were added.
    EXPECT_EQ(savedChoice(three), expected);
    EXPECT_EQ(platform().getErrors().size(), 1u);

    // A map without entries is counted as 0 selected and filled up to the same five towers, so the
    // check does not rely on entries being there.
    ValueMap empty;
    EXPECT_FALSE(towers()->checkIntegrityOnSave(empty));
    EXPECT_EQ(platform().getErrors().back().description, "ERROR: checkIntegrityOnSave detected 0 towers selected.");
    EXPECT_EQ(savedChoice(empty), expected);
}

TEST_F(BQTowerMetagameDataTest, ASelectedTowerWithoutAPositionIsDeselectedOnLoad)
{
    ValueMap saved;
    // Five towers are marked as selected, but dark knights have position -1. Dropping them leaves
    // four, a count that raises no error at this stage of the game.
    const std::pair<const char*, int> slots[] = {{kArchers, 0}, {kOrcs, 1}, {kRockets, 2}, {kAcolytes, 3}, {kKnights, -1}};
    for (const auto& slot : slots) {
        saved[slot.first] = Value(ValueMap{{"key", Value(slot.first)}, {"selected", Value(true)},
                                           {"position", Value(slot.second)}, {"new", Value(false)}});
    }
    // An unknown key is ignored, though it is marked as selected and claims the free slot 4.
    saved["not_a_tower"] = Value(ValueMap{{"selected", Value(true)}, {"position", Value(4)}});
    towers()->loadSaveData(saved);
    EXPECT_TRUE(platform().getErrors().empty());
    EXPECT_FALSE(towers()->isTowerSelected(5));
    // The loaded state was changed, and a save is requested after the load, so the corrected
    // choice can reach the disk.
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
    EXPECT_EQ(liveChoice(), (std::map<std::string, int>{{kArchers, 0}, {kOrcs, 1}, {kRockets, 2}, {kAcolytes, 3}}));
}

TEST_F(BQTowerMetagameDataTest, ASavedStateWithoutItsKeyIsSavedAgainUnderItsTowerKey)
{
    ValueMap saved;
    const std::pair<const char*, int> slots[] = {{kArchers, 0}, {kOrcs, 1}, {kGoblirangs, 2}, {kKnights, 3}};
    for (const auto& slot : slots) {
        // These entries lack "key"; the tower is then known by the map key alone.
        saved[slot.first] = Value(ValueMap{{"selected", Value(true)}, {"position", Value(slot.second)}});
    }
    // A state naming another tower must not take that tower's place in the save.
    saved[kRockets] = Value(ValueMap{{"key", Value(kArchers)}, {"selected", Value(false)}, {"position", Value(-1)}});
    towers()->loadSaveData(saved);
    const ValueMap again = towers()->getSaveData();
    EXPECT_TRUE(platform().getErrors().empty());
    const std::map<std::string, int> expected{{kArchers, 0}, {kOrcs, 1}, {kGoblirangs, 2}, {kKnights, 3}};
    EXPECT_EQ(savedChoice(again), expected);
    EXPECT_EQ(liveChoice(), expected);
    // The entry stored under the rockets said it was the archers. It is written back with its own
    // key, and the archers keep slot 0.
    EXPECT_EQ(again.at(kRockets).asValueMap().at("key").asString(), kRockets);
    towers()->setCrashReportValues();
    // Crash value names count from 1 while slots count from 0, so "tower_selected_3" is slot 2,
    // the goblirangs.
    EXPECT_EQ(platform().getCrashValues().at("tower_selected_3"), kGoblirangs);
}

TEST_F(BQTowerMetagameDataTest, ImposedTowersAndTheirRestore)
{
    towers()->resetSaveData();
    const ValueMap rules{{"towers", strings({kOrcs, kGoblirangs})}};
    towers()->applyLevelTowers(rules);
    // The imposed list replaces the whole choice, and its order gives the slots: orcs move from 1
    // to 0, goblirangs take 1, and the other default towers are out.
    EXPECT_EQ(liveChoice(), (std::map<std::string, int>{{kOrcs, 0}, {kGoblirangs, 1}}));
    // Imposing again before a restore keeps the player's own choice aside.
    towers()->applyLevelTowers(rules);
    // If the second call had stored the live choice again, the two imposed towers would come back
    // here instead of the player's four.
    towers()->restoreSelection();
    EXPECT_EQ(liveChoice(), defaultChoice());
    // A second restore has nothing left to put back and must leave the live choice as it is, not
    // empty it.
    towers()->restoreSelection();
    EXPECT_EQ(liveChoice(), defaultChoice());
    // Rules without a "towers" list change nothing.
    towers()->applyLevelTowers({{"max_tower_level", Value(2)}});
    EXPECT_EQ(liveChoice(), defaultChoice());
}

TEST_F(BQTowerMetagameDataTest, TheIronModeSavesThePlayersOwnChoice)
{
    towers()->resetSaveData();
    // Mode 2 is the iron mode.
    BQGameProgress::getInstance()->setGameMode(2);
    // An iron level without a "towers" rule keeps nothing aside: the live choice is the player's.
    EXPECT_EQ(savedChoice(towers()->getSaveData()), defaultChoice());
    EXPECT_EQ(liveChoice(), defaultChoice());

    towers()->applyLevelTowers({{"towers", strings({kOrcs, kGoblirangs})}});
    // Now the live choice holds the two imposed towers, so the save is taken from the choice kept
    // aside. Saving the live one would lose the player's selection.
    EXPECT_EQ(savedChoice(towers()->getSaveData()), defaultChoice());
    // Two live towers would be a wrong count for the integrity check, so the absence of an error
    // shows that the check looked at the player's four.
    EXPECT_TRUE(platform().getErrors().empty());
}

TEST_F(BQTowerMetagameDataTest, TheHoldersBuildMenuOffersTheChosenTowersAtTheirSlots)
{
    towers()->resetSaveData();
    BQGameSettings* settings = BQGameSettings::getInstance();
    // Rebuilds the working settings with the current choice filled in, so it must follow
    // resetSaveData. The reference to the items below is taken after it for the same reason.
    settings->resetTowerSettings();
    const ValueVector& items =
        settings->towersSettings.at("holder").asValueMap().at("quickmenu").asValueMap().at("items").asValueVector();
    const char* bySlot[] = {kArchers, kOrcs, kAcolytes, kRockets};
    for (int slot = 0; slot < 4; ++slot) {
        const std::string key = bySlot[slot];
        // The maps are compared whole: the item gets the tower's first level as its action, loses
        // "is_blocked" and carries no other field.
        EXPECT_TRUE(bqtest::sameMap(items[static_cast<std::size_t>(slot)].asValueMap(),
                                    {{"action_key", Value(key + "_1")},
                                     {"image", Value(key + "_icon.png")},
                                     {"ghost_image", Value(key + "_ghost.png")},
                                     {"is_blocked", Value(false)}}))
            << slot;
    }
    // No tower is in slot 4, so its item stays as it was written.
    EXPECT_TRUE(bqtest::sameMap(items[4].asValueMap(), {{"action_key", Value("locked")}, {"is_blocked", Value(true)}}));
    // The shipped settings are untouched.
    EXPECT_EQ(settings->towersSettingsPristine.at("holder").asValueMap().at("quickmenu").asValueMap().at("items")
                  .asValueVector()[0].asValueMap().at("action_key").asString(), "locked");
}

TEST_F(BQTowerMetagameDataTest, BadSlotsAndKindsWithoutABuildMenuEntryAreSkipped)
{
    // Must come before towers() is first used in this test, so that dark knights are read without
    // their "quickmenu".
    writeMetagame(false);
    towers()->resetSaveData();
    towers()->setTowerSelected(3, false, -1);
    towers()->setTowerSelected(5, true, 2);   // dark knights: no "quickmenu"
    towers()->setTowerSelected(4, true, 7);   // goblirangs: past the five items
    // This is a copy, so filling it in changes neither the shipped settings nor the working ones.
    ValueMap settings = BQGameSettings::getInstance()->towersSettingsPristine;
    bqtest::CaptureStdout out;
    towers()->applySelectionToHolder(settings);
    const std::string text = out.finish();
    EXPECT_NE(text.find("ERROR: BQTowerMetagameData: tower BQ7_TOWER_DARK_KNIGHTS has no \"quickmenu\""), std::string::npos);
    EXPECT_NE(text.find("ERROR: BQTowerMetagameData: tower BQ7_TOWER_GOBLIRANGS has position 7"), std::string::npos);
    const ValueVector& items =
        settings.at("holder").asValueMap().at("quickmenu").asValueMap().at("items").asValueVector();
    // The skipped kind leaves its item as it was, not half filled. Slot 2 is free for this check
    // because tower 3 was deselected above.
    EXPECT_EQ(items[2].asValueMap().at("action_key").asString(), "locked");
    // A skipped tower does not stop the others from being placed.
    EXPECT_EQ(items[0].asValueMap().at("action_key").asString(), "BQ7_TOWER_SHADOW_ARCHERS_1");
}

TEST_F(BQTowerMetagameDataTest, TexturesToLoadAreSortedOnceEachAndTheGatheredOnesAreUsedOnce)
{
    towers()->resetSaveData();
    ValueVector levelTowers;
    // The type names a tower level, and the texture is that of its kind: "BQ7_TOWER_GOBLIRANGS_2"
    // brings in "BQ7_TOWER_GOBLIRANGS.png".
    levelTowers.emplace_back(ValueMap{{"type", Value("BQ7_TOWER_GOBLIRANGS_2")}});
    // Orcs are already among the selected towers, so their texture would appear twice if the two
    // sources were simply joined.
    levelTowers.emplace_back(ValueMap{{"type", Value("BQ7_TOWER_ORC_DENTS_1")}});
    // With "ignore_texture" set the entry adds nothing, so dark knights are missing from both
    // lists below.
    levelTowers.emplace_back(ValueMap{{"type", Value("BQ7_TOWER_DARK_KNIGHTS_1")}, {"ignore_texture", Value(true)}});
    levelTowers.emplace_back(ValueMap{{"type", Value("BQ7_TOWER_ICE_BLOCK_1")}});
    // An entry without "type" is passed over.
    levelTowers.emplace_back(ValueMap{{"no_type", Value(1)}});
    towers()->collectLevelTowerTextures(levelTowers);
    const std::vector<std::string> selected{"BQ7_TOWER_INFERNAL_ACOLYTE.png", "BQ7_TOWER_ORC_DENTS.png",
                                            "BQ7_TOWER_ROCKET_RIDERS.png", "BQ7_TOWER_SHADOW_ARCHERS.png"};
    // Four selected textures plus goblirangs and ice make six. The order is by character code,
    // which puts the lowercase "ice.png" after the capitals.
    const std::vector<std::string> withLevel{"BQ7_TOWER_GOBLIRANGS.png", "BQ7_TOWER_INFERNAL_ACOLYTE.png",
                                             "BQ7_TOWER_ORC_DENTS.png", "BQ7_TOWER_ROCKET_RIDERS.png",
                                             "BQ7_TOWER_SHADOW_ARCHERS.png", "ice.png"};
    EXPECT_EQ(towers()->getTexturesToLoad(), withLevel);
    // The first call used up the level's textures, so the same call now gives the four selected
    // ones. A caller that needs the full list twice has to keep it.
    EXPECT_EQ(towers()->getTexturesToLoad(), selected);
}

TEST_F(BQTowerMetagameDataTest, CrashValuesNameTheTowerInEachSlot)
{
    towers()->resetSaveData();
    towers()->setCrashReportValues();
    // The whole map is compared, so the empty fifth slot must be reported with an empty text and
    // not left out.
    const std::map<std::string, std::string> expected{{"tower_selected_1", kArchers}, {"tower_selected_2", kOrcs},
                                                      {"tower_selected_3", kAcolytes}, {"tower_selected_4", kRockets},
                                                      {"tower_selected_5", ""}};
    EXPECT_EQ(platform().getCrashValues(), expected);
}

TEST_F(BQTowerMetagameDataTest, TheFifthSlotOpensWithTheQuickMenuBottomUnlock)
{
    // Slots 0 to 3 are open from the start, without a reward.
    for (int slot = 0; slot < 4; ++slot) EXPECT_FALSE(towers()->isSlotLocked(slot));
    EXPECT_TRUE(towers()->isSlotLocked(4));
    // The reward is applied directly, so the slot opens without a level being completed.
    BQGameProgress::getInstance()->applyLevelReward({{"unlock_quickmenu_bottom", Value(true)}});
    EXPECT_FALSE(towers()->isSlotLocked(4));
}

TEST_F(BQTowerMetagameDataTest, UnlockedKindsAndTheirLevels)
{
    EXPECT_TRUE(towers()->isTowerUnlocked(0));
    EXPECT_FALSE(towers()->isTowerUnlocked(4));
    // The first reward already counts before any refresh: it unlocks the orcs and allows levels up
    // to 2.
    EXPECT_TRUE(towers()->isTowerLevelUnlocked("BQ7_TOWER_ORC_DENTS_2"));
    // Level 1 is within that limit, but the kind is still locked; a tower level needs both.
    EXPECT_FALSE(towers()->isTowerLevelUnlocked("BQ7_TOWER_GOBLIRANGS_1"));
    // Brings in the second reward as well. Its limit of 1 replaces the earlier 2 even though it is
    // lower, so level 2 of the orcs, open before, is closed below.
    BQGameProgress::getInstance()->refreshLevelRewards(1);
    EXPECT_TRUE(towers()->isTowerUnlocked(4));
    EXPECT_TRUE(towers()->isTowerLevelUnlocked("BQ7_TOWER_GOBLIRANGS_1"));
    EXPECT_FALSE(towers()->isTowerLevelUnlocked("BQ7_TOWER_GOBLIRANGS_2"));
    EXPECT_FALSE(towers()->isTowerLevelUnlocked("BQ7_TOWER_ORC_DENTS_2"));
}

TEST_F(BQTowerMetagameDataTest, NewBadges)
{
    EXPECT_FALSE(towers()->hasNewTower());
    towers()->setTowerNew(4);
    EXPECT_TRUE(towers()->isTowerNew(4));
    EXPECT_TRUE(towers()->hasNewTower());
    towers()->clearTowerNew(4);
    EXPECT_FALSE(towers()->hasNewTower());
    towers()->setTowerNew(4);
    // The badge is set once more so that its removal can only come from the reset.
    towers()->resetSaveData();
    EXPECT_FALSE(towers()->hasNewTower());
}

} // namespace
