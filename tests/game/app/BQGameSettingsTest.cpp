/*
 * Checks how BQGameSettings turns settings plists into maps and answers questions from them. Each
 * test writes its plists first and then asks for the instance, whose public maps are filled by the
 * time getInstance returns. The tests cover flattening of the unit and tower files, missing files,
 * laying a config over a common template, army values from the game modes, and rebuilding the
 * active tower settings from the pristine copy plus the player's tower choice.
 */
#include "game/app/BQGameSettings.h"

#include "game/app/BQTowerMetagameData.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;

namespace {

// Wraps a nested map as a Value, so that the plists below can be written as one expression.
Value map(const ValueMap& entries)
{
    return Value(entries);
}

class BQGameSettingsTest : public bqtest::GameTest {};

TEST_F(BQGameSettingsTest, UnitsAndTowersFilesAreFlattened)
{
    // Groups such as "soldiers" and "enemies" vanish and their members move up to the top level,
    // while "settings" stays as it is and "examples" is dropped with everything in it. Unit names
    // therefore share one level with each other and with "settings".
    writeAssetPlist("units_settings.plist",
                    {{"examples", map({{"sample", map({{"health", Value(1)}})}})},
                     {"settings", map({{"speed_scale", Value(2)}})},
                     {"soldiers", map({{"a", map({{"health", Value(10)}})}, {"b", map({{"health", Value(20)}})}})},
                     {"enemies", map({{"c", map({{"health", Value(30)}})}})}});
    // Here four keys are kept whole: holder, default_config, xp and holder_types. The remaining
    // key, "archers", is a group and is replaced by its member.
    writeAssetPlist("towers_settings.plist",
                    {{"holder", map({{"quickmenu", map({{"items", Value(engine::ValueVector())}})}})},
                     {"default_config", map({{"x", Value(1)}})},
                     {"xp", Value(5)},
                     {"holder_types", map({{"t", Value(1)}})},
                     {"archers", map({{"BQ7_TOWER_SHADOW_ARCHERS_1", map({{"range", Value(300)}})}})}});
    BQGameSettings* settings = BQGameSettings::getInstance();
    EXPECT_TRUE(bqtest::sameMap(settings->unitsSettings,
                                {{"settings", map({{"speed_scale", Value(2)}})},
                                 {"a", map({{"health", Value(10)}})},
                                 {"b", map({{"health", Value(20)}})},
                                 {"c", map({{"health", Value(30)}})}}));
    // The size matters beside the loop below: four kept keys and one lifted tower make 5, so a
    // leftover "archers" key would show as 6.
    EXPECT_EQ(settings->towersSettings.size(), 5u);
    for (const char* kept : {"holder", "default_config", "xp", "holder_types", "BQ7_TOWER_SHADOW_ARCHERS_1"}) {
        EXPECT_EQ(settings->towersSettings.count(kept), 1u) << kept;
    }
    // Right after loading, the active and the pristine copy are equal; they part only when someone
    // edits the active one.
    EXPECT_TRUE(bqtest::sameMap(settings->towersSettingsPristine, settings->towersSettings));
}

TEST_F(BQGameSettingsTest, EachFileFillsItsMapAndMissingFilesLeaveItEmpty)
{
    writeAssetPlist("power_settings.plist", {{"power", Value(1)}});
    writeAssetPlist("tooltip_settings.plist", {{"tooltip", Value(2)}});
    writeAssetPlist("gui_ingame_settings.plist", {{"gui", Value(3)}});
    BQGameSettings* settings = BQGameSettings::getInstance();
    EXPECT_TRUE(bqtest::sameMap(settings->powerSettings, {{"power", Value(1)}}));
    EXPECT_TRUE(bqtest::sameMap(settings->tooltipSettings, {{"tooltip", Value(2)}}));
    EXPECT_TRUE(bqtest::sameMap(settings->guiIngameSettings, {{"gui", Value(3)}}));
    // The files for these maps weren't written. An absent file gives an empty map, and the getters
    // that look inside such a map answer 0.
    EXPECT_TRUE(settings->debugSettings.empty());
    EXPECT_TRUE(settings->unitsSettings.empty());
    EXPECT_TRUE(settings->animationFiles.empty());
    EXPECT_EQ(settings->getArmyWalkType(1), 0);
    EXPECT_EQ(settings->getImpossibleUnblockLevel(), 0);
    EXPECT_TRUE(settings->gameModesSettings.empty());
}

TEST_F(BQGameSettingsTest, ResolvingLaysTheConfigOverItsTypesTemplateAndSetsTheCallersLevel)
{
    writeAssetPlist("commons_settings.plist",
                    {{"goblin", map({{"x", Value(1)}, {"y", Value(2)}, {"skills", map({{"melee", Value(1)}})}})}});
    BQGameSettings* settings = BQGameSettings::getInstance();

    ValueMap typed{{"type", Value("goblin")}, {"y", Value(5)}, {"skills", map({{"ranged", Value(2)}})}};
    // The overlay works on top-level keys only. y is 5 from the config instead of the template's
    // 2, x comes through from the template, and "skills" is replaced as a whole, so the template's
    // "melee" is gone instead of being merged with "ranged".
    const ValueMap resolved = settings->resolveCommonSettings(typed, 3);
    EXPECT_TRUE(bqtest::sameMap(resolved, {{"x", Value(1)},
                                           {"y", Value(5)},
                                           {"type", Value("goblin")},
                                           {"level", Value(3)},
                                           {"skills", map({{"ranged", Value(2)}})}}));
    // The level goes into the caller's own map as well as into the result, so a caller must expect
    // its config to change.
    EXPECT_EQ(typed.at("level").asInt(), 3);

    // Without a "type" there is no template to start from, and the result is the config with the
    // level added.
    ValueMap plain{{"y", Value(5)}};
    EXPECT_TRUE(bqtest::sameMap(settings->resolveCommonSettings(plain, 2), {{"y", Value(5)}, {"level", Value(2)}}));
    EXPECT_TRUE(bqtest::sameMap(plain, {{"y", Value(5)}, {"level", Value(2)}}));

    // Asking by name gives the template with the level added. The level is set on a copy, or the
    // next caller would find a level it hadn't asked for.
    EXPECT_TRUE(bqtest::sameMap(settings->getCommonSettings("goblin", 4),
                                {{"x", Value(1)}, {"y", Value(2)}, {"skills", map({{"melee", Value(1)}})},
                                 {"level", Value(4)}}));
    // The template itself keeps no level.
    EXPECT_EQ(settings->commonsSettings.at("goblin").asValueMap().count("level"), 0u);

    bqtest::CaptureStdout out;
    // A type without a template is reported but isn't fatal: the config is still returned with its
    // level.
    ValueMap unknown{{"type", Value("dragon")}, {"y", Value(1)}};
    EXPECT_TRUE(bqtest::sameMap(settings->resolveCommonSettings(unknown, 1),
                                {{"type", Value("dragon")}, {"y", Value(1)}, {"level", Value(1)}}));
    EXPECT_NE(out.finish().find("ERROR: BQGameSettings: no common settings for type \"dragon\""), std::string::npos);
}

TEST_F(BQGameSettingsTest, ArmyTypesAndTheImpossibleUnblockLevelFromTheGameModes)
{
    writeAssetPlist("game_modes_settings.plist",
                    {{"tower_defense",
                      map({{"impossible_unblock_level", Value(14)},
                           {"army_settings", map({{"dizezu", map({{"walk_type", Value(2)}, {"block_type", Value(1)}})},
                                                  {"zidadez", map({{"walk_type", Value(3)}})}})}})}});
    BQGameSettings* settings = BQGameSettings::getInstance();
    // Army 0 is the enemy ("zidadez"); every other army is the player's side ("dizezu").
    struct Case {
        int army, walkType, blockType;
    };
    // Army 0 has no block_type in the plist, which reads as 0. The value -1 shows that the test is
    // for exactly 0, so a negative army also gets the player's values, 2 and 1.
    for (const Case& c : {Case{0, 3, 0}, Case{1, 2, 1}, Case{2, 2, 1}, Case{-1, 2, 1}}) {
        EXPECT_EQ(settings->getArmyWalkType(c.army), c.walkType) << c.army;
        EXPECT_EQ(settings->getArmyBlockType(c.army), c.blockType) << c.army;
    }
    EXPECT_EQ(settings->getImpossibleUnblockLevel(), 14);
    // Reading a missing path adds nothing.
    EXPECT_EQ(settings->gameModesSettings.at("tower_defense").asValueMap().at("army_settings").asValueMap()
                  .at("zidadez").asValueMap().size(), 1u);
}

TEST_F(BQGameSettingsTest, ResettingTheTowersRestoresTheShippedSettingsAndTwiceIsOnce)
{
    const ValueMap lockedItem{{"action_key", Value("locked")}, {"is_blocked", Value(true)}};
    const ValueMap shipped{
        {"archers", map({{"BQ7_TOWER_SHADOW_ARCHERS_1", map({{"range", Value(300)}})}})},
        {"holder", map({{"quickmenu", map({{"items", Value(engine::ValueVector{Value(lockedItem), Value(lockedItem)})}})}})}};
    writeAssetPlist("towers_settings.plist", shipped);
    const ValueMap archers{{"type", Value("BQ7_TOWER_SHADOW_ARCHERS")},
                           {"quickmenu", map({{"main_level", Value("BQ7_TOWER_SHADOW_ARCHERS_1")},
                                              {"main_icon", Value("archers_icon")},
                                              {"ghost_image", Value("archers_ghost")}})}};
    writeAssetPlist("metagame_settings.plist",
                    {{"towers", map({{"tower_groups", Value(engine::ValueVector{Value(archers)})}})}});
    // Both plists have to be written before this, because the choice refers to a tower group from
    // the metagame file. The choice shows up in the second quick menu item, and the first one
    // stays locked.
    BQTowerMetagameData::getInstance()->setTowerSelected(0, true, 1);

    BQGameSettings* settings = BQGameSettings::getInstance();
    // Two kinds of damage to undo: a changed value inside a tower and a key that was never
    // shipped. A reset that only copied pristine values over the active map would leave "added"
    // behind.
    settings->towersSettings["BQ7_TOWER_SHADOW_ARCHERS_1"].asValueMap()["range"] = Value(999);
    settings->towersSettings["added"] = Value(1);
    settings->resetTowerSettings();
    const ValueMap once = settings->towersSettings;
    // The item is built from the group's quickmenu: action_key from main_level, image from
    // main_icon and ghost_image under its own name. is_blocked becomes false, which opens the
    // slot.
    const ValueMap chosenItem{{"action_key", Value("BQ7_TOWER_SHADOW_ARCHERS_1")},
                              {"image", Value("archers_icon")},
                              {"ghost_image", Value("archers_ghost")},
                              {"is_blocked", Value(false)}};
    EXPECT_TRUE(bqtest::sameMap(
        once, {{"BQ7_TOWER_SHADOW_ARCHERS_1", map({{"range", Value(300)}})},
               {"holder", map({{"quickmenu", map({{"items", Value(engine::ValueVector{Value(lockedItem),
                                                                                      Value(chosenItem)})}})}})}}));
    // The second reset starts again from the pristine copy, so nothing accumulates and the result
    // is the same map.
    settings->resetTowerSettings();
    EXPECT_TRUE(bqtest::sameMap(settings->towersSettings, once));
    // The choice is written into the active copy only.
    EXPECT_TRUE(bqtest::sameMap(settings->towersSettingsPristine,
                                {{"BQ7_TOWER_SHADOW_ARCHERS_1", map({{"range", Value(300)}})},
                                 {"holder", shipped.at("holder")}}));
}

} // namespace
