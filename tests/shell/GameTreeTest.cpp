/*
 * Builds a one-level game on disk for a test to launch: asset lists, two sprite sheets, the tower
 * choices, a map and its wave files. The helpers at the top shape plist values in memory, and
 * SetUp nests them from the inside out before it writes each file. SetUp leaves the tree complete,
 * so a test that needs a gap makes it afterwards, by writing the level list again without its
 * group or by removing an asset.
 */
#include "tests/shell/GameTreeTest.h"

#include "tests/game/support/LevelFiles.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace bqtest {

namespace {

Value point(float x, float y)
{
    return Value(ValueMap{{"x", Value(x)}, {"y", Value(y)}});
}

// A group loading one sprite sheet.
Value sheetGroup(const char* sheet)
{
    // The sheet's name is the key and its value stays empty: "hud.plist" gives textures = {
    // "hud.plist": {} }.
    return Value(ValueMap{{"textures", Value(ValueMap{{sheet, Value(ValueMap{})}})}});
}

// The group's one tower is its key with "_1" added, so "BQ7_TOWER_ORC_DENTS" lists
// "BQ7_TOWER_ORC_DENTS_1".
Value towerGroup(const std::string& key)
{
    return Value(ValueMap{{"type", Value(key)},
                          {"towers", Value(ValueVector{Value(key + "_1")})},
                          {"texture", Value("warmongers")}});
}

} // namespace

void GameTreeTest::SetUp()
{
    GameGLTest::SetUp();
    // SD whatever the machine's GPU offers.
    setenv("BQ_MAX_TEXTURE_SIZE", "2048", 1);

    writeAssetPlist(kLoadingList, {{"common", Value(ValueMap{})}});
    writeLevelList(true);
    // The file names of the two sheets must stay the same as those writeLevelList puts in its
    // groups.
    writeSheet("BQ7/Sprites/SD/Gameplay/Gui/hud.plist", "hud.png", {{"hud_background.png", 180, 56, kHudColor}});
    writeSheet("BQ7/Sprites/SD/Gameplay/Levels/stage_1.plist", "stage_1.png", {{"Stage_1.png", 1024, 768, kStageColor}});
    // The four towers a new game chooses, all of one race.
    writeAssetPlist("BQ7/Settings/metagame_settings.plist",
                    {{"towers", Value(ValueMap{{"tower_groups",
                                                Value(ValueVector{towerGroup("BQ7_TOWER_SHADOW_ARCHERS"),
                                                                  towerGroup("BQ7_TOWER_ORC_DENTS"),
                                                                  towerGroup("BQ7_TOWER_ROCKET_RIDERS"),
                                                                  towerGroup("BQ7_TOWER_INFERNAL_ACOLYTE")})}})}});

    // Level 1: one path of three nodes across the map, and one wave of one enemy on it.
    ValueVector subpaths;
    // Gives three parallel lines at y 384, 404 and 364, each from x 0 to 1024, the width of the
    // stage picture.
    for (float offset : {0.0f, 20.0f, -20.0f}) {
        subpaths.emplace_back(ValueVector{point(0, 384 + offset), point(512, 384 + offset), point(1024, 384 + offset)});
    }
    const ValueMap path{{"subpaths", Value(subpaths)}, {"metadata", Value(ValueMap{})}};
    writeAssetPlist("BQ7/Level/level1_data.plist",
                    {{"paths", Value(ValueVector{Value(path)})},
                     {"towers", Value(ValueVector{})},
                     {"grid", Value(levelGridColumn())},
                     {"waveFlags", Value(ValueVector{})},
                     {"hero_position", point(512, 300)}});
    const ValueMap spawn{{"enemy", Value("grunt")}, {"cant", Value(1)}, {"interval", Value(30)},
                         {"interval_next_spawn", Value(0)}};
    // Index 0 is the single entry of "paths" in the level data above.
    const ValueMap subwave{{"interval", Value(0)}, {"path_index", Value(0)}, {"spawns", Value(ValueVector{Value(spawn)})}};
    const ValueMap wave{{"interval", Value(0)}, {"flagDelay", Value(0)}, {"subwaves", Value(ValueVector{Value(subwave)})}};
    // The same waves in the three game modes.
    for (const char* file : {"Campaign/level1_campaign.plist", "Heroic/level1_heroic.plist", "Iron/level1_iron.plist"}) {
        // The std::string is needed because a literal and a char pointer cannot be joined with +.
        writeAssetPlist(std::string("BQ7/LevelModes/") + file,
                        {{"waves", Value(ValueVector{Value(wave)})}, {"custom_spawners", Value(ValueMap{})}, {"gold", Value(300)}});
    }
}

// Builds the whole list anew at each call, so nothing carries over from the one SetUp wrote.
void GameTreeTest::writeLevelList(bool withLevelGroup) const
{
    ValueMap list{{"common", sheetGroup("hud.plist")},
                  {"races", Value(ValueMap{{"warmongers", Value(ValueMap{})}})},
                  {"items", Value(ValueMap{})}};
    for (const char* group : {"power_soul_impact", "power_death_ray_coils", "reinforcement_demon_goonie",
                              "end_game_campaign", "end_game_campaign_heroic", "end_game_campaign_iron"}) {
        list[group] = Value(ValueMap{});
    }
    // Without the flag the key is absent, unlike the groups above, which are present but empty.
    if (withLevelGroup) list["level_1"] = sheetGroup("stage_1.plist");
    writeAssetPlist(kLevelList, list);
}

void GameTreeTest::removeAsset(const std::string& relative) const
{
    // The two parts are joined without a separator, so the root must end in one. The result is
    // dropped: a file that is not there does not fail the test.
    std::remove((assetRoot() + relative).c_str());
}

} // namespace bqtest
