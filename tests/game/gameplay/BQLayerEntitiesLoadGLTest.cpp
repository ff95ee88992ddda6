/*
 * Runs whole gameplay scenes from level files that each test writes, then checks what the entity
 * layer and its scene made of them. The fixture keeps a valid data map and mode map; a test edits
 * those maps, calls a load helper that writes both files and starts the scene, and then reads back
 * towers, paths, objects, flags, gold, camera or captured log text. Edits must come before the
 * load, because the maps are written to disk at that moment. Bad input is checked twice over: by
 * the error line it logs and by how much of the level survives.
 */
#include "game/gameplay/BQLayerEntities.h"

#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQMegaGenericSpawnerController.h"
#include "game/gameplay/BQWaveFlag.h"
#include "game/gameplay/BQWaveManager.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQLayerTop.h"
#include "game/objects/BQCommonObject.h"
#include "tests/game/support/LevelFiles.h"
#include "tests/support/Frames.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/TestEntities.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <limits>
#include <string>
#include <vector>

using bqtest::point;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using bqtest::levelGridColumn;
using bqtest::levelHolder;
using bqtest::levelPath;
using bqtest::levelWaves;

// Level files written by each test: a data file with one path, a grid, wave flags and a hero position, and a
// mode file with one wave; the settings know a holder, an archer tower, a grunt and a few level objects.
class BQLayerEntitiesLoadGLTest : public bqtest::LevelGLTest {
protected:
    // Builds the smallest valid level in memory and writes the settings files every test relies
    // on. The level's own two files are not written here, so that each test can first change the
    // maps.
    void SetUp() override
    {
        // The base fixture goes first because writeAssetPlist, used from here on, is inherited
        // from it.
        LevelGLTest::SetUp();
        // Cleared so that a count of "probe.ready" entries covers this test's towers alone,
        // without entries left by earlier tests.
        bqtest::journal().clear();
        // Registered before any load, since the archer and the lamp below name "probe" as a skill
        // key.
        bqtest::registerTestSkill({"probe"});
        // The numbers serve as contrast: the unit object test overrides health 100 and speed 60
        // through its inherited settings, but leaves walk_type 1 to show through from here.
        const ValueMap grunt{{"health", Value(100)}, {"speed", Value(60)}, {"walk_type", Value(1)}};
        writeAssetPlist("units_settings.plist", {{"units", Value(ValueMap{{"grunt", Value(grunt)}})}});
        // The archer carries both skills so that a test can tell the build skill being dropped
        // from the whole skill list being lost: "probe" has to remain.
        const ValueVector buildAndProbe{Value(ValueMap{{"key", Value("build")}, {"id", Value("build")}}),
                                        Value(ValueMap{{"key", Value("probe")}, {"id", Value("probe")}})};
        // "swap" starts as true; a tower that starts built is expected to have it turned to false,
        // while one waiting for its build keeps it.
        const ValueMap archer{{"cost", Value(70)}, {"skills", Value(buildAndProbe)},
                              {"soldiers", Value(ValueMap{{"swap", Value(true)}})}};
        // The three types differ in one trait each: "holder" is an empty building spot, "archer" a
        // real tower, and "ground" takes its terrain from the level entry's "override_terrain"
        // instead of "terrain".
        writeAssetPlist("towers_settings.plist",
                        {{"towers", Value(ValueMap{{"holder", Value(ValueMap{{"is_holder", Value(true)}})},
                                                   {"archer", Value(archer)},
                                                   {"ground", Value(ValueMap{{"override_terrain", Value(true)}})}})}});
        const ValueVector lampSkills{Value(ValueMap{{"key", Value("probe")}, {"id", Value("lamp")},
                                                    {"run_on_events", Value(ValueVector{Value("on_wave")})}})};
        // Each object type covers one way of choosing a layer: the lamp names none, the rock names
        // one without "z", and the cloud names one with "z" and a height. The defense flag has no
        // settings because its level entry supplies its points and layers.
        writeAssetPlist("commons_settings.plist",
                        {{"lamp", Value(ValueMap{{"skills", Value(lampSkills)}})},
                         {"rock", Value(ValueMap{{"layer", Value("decals")}})},
                         {"cloud", Value(ValueMap{{"layer", Value("top")}, {"z", Value(3)},
                                                  {"y_position_adjust", Value(25.5f)}})},
                         {"defense_flag", Value(ValueMap{})}});
        // The list is read by level index, counting from 0: level 2 gives 6, which the music and
        // settings test expects.
        writeAssetPlist("metagame_settings.plist",
                        {{"heroes", Value(ValueMap{{"hero_stage_level", Value(ValueVector{Value(1), Value(4), Value(6)})}})}});
        data = ValueMap{{"paths", Value(ValueVector{Value(levelPath(100.0f))})},
                        {"towers", Value(ValueVector{})},
                        {"grid", Value(levelGridColumn())},
                        {"waveFlags", Value(ValueVector{})},
                        {"hero_position", point(300, 200)}};
        mode = ValueMap{{"waves", Value(levelWaves(1))}, {"custom_spawners", Value(ValueMap{})}};
    }

    void writeLevel(int level, int gameMode = 0)
    {
        // The names come from the class under test, so the files land where the loader looks for
        // them. The first test checks the names themselves against literal strings.
        writeAssetPlist(BQLayerEntities::getLevelDataFileName(level), data);
        writeAssetPlist(BQLayerEntities::getLevelModeFileName(level, gameMode), mode);
    }

    // Writes the files, runs the level's scene and answers its entity layer.
    BQLayerEntities* load(int level = 3, int gameMode = 0)
    {
        // Writes data and mode as they stand now; a later edit has no effect until the next load.
        writeLevel(level, gameMode);
        // Each load replaces the scene pointer. A layer pointer kept from an earlier load still
        // refers to the earlier scene, so ask the new scene for its layer.
        scene = runGameplayScene(level, gameMode);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so
        // cannot be used in a function that returns a pointer. The null case is handled on the
        // next line.
        EXPECT_NE(scene, nullptr);
        return scene != nullptr ? scene->getEntitiesLayer() : nullptr;
    }

    // Loads while capturing the log.
    BQLayerEntities* loadLogged(std::string& log, int level = 3, int gameMode = 0)
    {
        // Capturing starts before the load, because the errors are logged while the scene is being
        // built.
        bqtest::CaptureStdout capture;
        BQLayerEntities* layer = load(level, gameMode);
        // The text is complete only once the load has returned. It goes out through the reference
        // parameter, which leaves the return value free for the layer.
        log = capture.finish();
        return layer;
    }

    // Finds a tower by tag, which is its index in the level's holder list, and gives null if there
    // is none. The position in getTowers() will not do: when entry 0 is left out, the tower at
    // position 0 has tag 1.
    static BQTower* towerTagged(BQLayerEntities* layer, int tag)
    {
        for (BQTower* tower : layer->getTowers()) {
            if (tower->getTag() == tag) return tower;
        }
        return nullptr;
    }

    // Counts whole entries that equal the given text; an entry that merely contains it does not
    // count.
    static int count(const bqtest::Journal& entries, const std::string& entry)
    {
        return static_cast<int>(std::count(entries.begin(), entries.end(), entry));
    }

    // Contents of the level's data file, shared by its game modes.
    ValueMap data;
    // Contents of the mode file: waves, gold and whatever else differs between game modes.
    ValueMap mode;
    // Scene of the latest load, null before the first one. The fixture does not delete it.
    BQGameplayScene* scene = nullptr;
};

// --- Files ---

TEST_F(BQLayerEntitiesLoadGLTest, TheModeFileFollowsTheGameMode)
{
    // Literal names, so a change to the naming scheme shows up here. The other tests would not
    // notice, as they build their file names with the same functions.
    EXPECT_EQ(BQLayerEntities::getLevelDataFileName(7), "level7_data.plist");
    EXPECT_EQ(BQLayerEntities::getLevelModeFileName(7, 0), "level7_campaign.plist");
    EXPECT_EQ(BQLayerEntities::getLevelModeFileName(7, 1), "level7_heroic.plist");
    EXPECT_EQ(BQLayerEntities::getLevelModeFileName(7, 2), "level7_iron.plist");
    EXPECT_EQ(BQLayerEntities::getLevelModeFileName(7, 3), "");

    // Each mode file of level 7 starts the level with its own gold.
    for (int gameMode : {0, 1, 2}) {
        // Mode 0 gets 100 gold, mode 1 gets 200 and mode 2 gets 300, so the amount tells which
        // file was read.
        mode["gold"] = Value(100 * (gameMode + 1));
        writeLevel(7, gameMode);
    }
    // All three files exist before the first load, and the modes run in another order than they
    // were written. A loader that took the last file written, or stepped through them in turn,
    // would give the wrong gold.
    for (int gameMode : {2, 0, 1}) {
        SCOPED_TRACE(gameMode);
        scene = runGameplayScene(7, gameMode);
        ASSERT_TRUE(scene->getEntitiesLayer()->isLevelLoaded());
        EXPECT_EQ(scene->getGold(), 100 * (gameMode + 1));
    }
}

// Leaves out one necessary part per case: the mode file, the data file, the "paths" key or the
// "waves" key. In each case the level must count as not loaded and leave nothing half made behind.
TEST_F(BQLayerEntitiesLoadGLTest, ALevelWithoutItsFilesPathsOrWavesStaysEmpty)
{
    struct Case {
        int level;
        bool dataFile;
        bool modeFile;
        const char* dropData;
        const char* dropMode;
        const char* logged;
    };
    // Each case has its own level number, so a file written for one case cannot stand in for the
    // file another case is missing.
    const Case cases[] = {
        {10, true, false, "", "", "no file level10_campaign.plist"},
        {11, false, true, "", "", "no file level11_data.plist"},
        {12, true, true, "paths", "", "level 12 not loaded"},
        {13, true, true, "", "waves", "level 13 not loaded"},
    };
    // A holder and 300 gold are present on purpose. Without them, the checks for no towers and
    // zero gold would pass even if the loader had carried on.
    data["towers"] = Value(ValueVector{Value(levelHolder("holder", 100, 160))});
    mode["gold"] = Value(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Copies, so that a key dropped for one case is back for the next.
        ValueMap dataFile = data;
        ValueMap modeFile = mode;
        dataFile.erase(c.dropData);
        modeFile.erase(c.dropMode);
        if (c.dataFile) writeAssetPlist(BQLayerEntities::getLevelDataFileName(c.level), dataFile);
        if (c.modeFile) writeAssetPlist(BQLayerEntities::getLevelModeFileName(c.level, 0), modeFile);
        std::string log;
        {
            // loadLogged cannot be used here, because it writes both files and these cases need
            // one of them to be absent.
            bqtest::CaptureStdout capture;
            scene = runGameplayScene(c.level, 0);
            log = capture.finish();
        }
        BQLayerEntities* layer = scene->getEntitiesLayer();
        EXPECT_FALSE(layer->isLevelLoaded());
        EXPECT_NE(log.find("ERROR: BQLayerEntities::loadLevel: " + std::string(c.logged)), std::string::npos) << log;
        EXPECT_EQ(layer->getPathCount(), 0);
        EXPECT_TRUE(layer->getTowers().empty());
        EXPECT_EQ(layer->getHero(), nullptr) << "no hero in a level that did not load";
        // No wave manager exists in such a level, so code that asks for it has to expect null.
        EXPECT_EQ(layer->getWaveManager(), nullptr);
        EXPECT_EQ(scene->getGold(), 0);
    }
}

// --- Numbers a level file cannot mean ---

// Each case damages one number of the level's files; the load names the file and the key, leaves the entry
// out and the rest of the level plays (or refuses the level when no path is left).
TEST_F(BQLayerEntitiesLoadGLTest, NonFiniteHugeAndNegativeNumbersAreLoggedAndTheirEntriesLeftOut)
{
    // Every ordered comparison with nan is false, so a check such as "below the minimum or above
    // the maximum" would let it through. Infinity and 1e30 test the other side: the first is
    // reported as not finite, the second is finite but out of range.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Gives a reference into the map itself, so assigning through it changes the level. It reaches
    // into sub-path 0, the centre line; the path and node must exist, as the indexing is not
    // checked here.
    const auto nodeOf = [](ValueMap& file, int path, int node) -> ValueMap& {
        return file["paths"].asValueVector()[path].asValueMap()["subpaths"].asValueVector()[0].asValueVector()[node]
            .asValueMap();
    };
    // Reaches the very first spawn of the first wave, also by reference, so the damage lands in
    // the map that is about to be written.
    const auto spawnOf = [](ValueMap& file) -> ValueMap& {
        return file["waves"].asValueVector()[0].asValueMap()["subwaves"].asValueVector()[0].asValueMap()["spawns"]
            .asValueVector()[0].asValueMap();
    };
    using Damage = std::function<void(ValueMap& data, ValueMap& mode)>;
    using Check = std::function<void(BQLayerEntities* layer)>;
    // One damaged number: how to damage it, the message expected after the common error prefix,
    // and what must be left of the level.
    struct Case {
        const char* name;
        Damage damage;
        std::string logged;
        Check check;
    };
    // Some of these lambdas capture nan, infinity and the two helpers by reference, so the list
    // must not outlive this test body. An ASSERT inside a check leaves only that lambda; the loop
    // below goes on with its own checks.
    const std::vector<Case> cases = {
        {"a path node",
         [&](ValueMap& d, ValueMap&) { nodeOf(d, 1, 3)["x"] = Value(nan); },
         "level3_data.plist: \"paths\" entry 1 sub-path 0 node 3 \"x\" nan is not a finite number; the path is refused",
         [](BQLayerEntities* layer) {
             // The refused path still takes up index 1, with no nodes and inactive. Spawns, widths
             // and scales name paths by index, so removing the entry would shift the paths after
             // it.
             ASSERT_EQ(layer->getPathCount(), 2);
             EXPECT_EQ(layer->getPath(0)->getNodeCount(), 60);
             EXPECT_EQ(layer->getPath(1)->getNodeCount(), 0);
             EXPECT_FALSE(layer->getPath(1)->isActive());
         }},
        {"every path",
         [&](ValueMap& d, ValueMap&) {
             // One path is damaged in its first node and the other in its last, node 59, so both
             // ends of the node list are covered as well as the refusal of the level.
             nodeOf(d, 0, 0)["y"] = Value(inf);
             nodeOf(d, 1, 59)["x"] = Value(-1.0e30);
         },
         "level 3 not loaded: no path of level3_data.plist is left",
         [](BQLayerEntities* layer) {
             EXPECT_FALSE(layer->isLevelLoaded());
             EXPECT_EQ(layer->getHero(), nullptr);
         }},
        {"a holder's position",
         [&](ValueMap& d, ValueMap&) { d["towers"].asValueVector()[0].asValueMap()["position"].asValueMap()["y"] = Value(inf); },
         "level3_data.plist: \"towers\" entry 0 \"position\" \"y\" inf is not a finite number; the holder is left out",
         [](BQLayerEntities* layer) {
             // Entry 0 is gone but the survivor still has tag 1. Tags count entries of the file
             // and not towers made, which matters because the mode file's overrides refer to
             // holders by tag.
             ASSERT_EQ(layer->getTowers().size(), 1u);
             EXPECT_EQ(layer->getTowers().at(0)->getTag(), 1) << "the next holder keeps its tag";
         }},
        {"a rally point",
         [](ValueMap& d, ValueMap&) {
             d["towers"].asValueVector()[1].asValueMap()["rally_point"].asValueMap()["x"] = Value(1.0e30);
         },
         "level3_data.plist: \"towers\" entry 1 \"rally_point\" \"x\" 1e+30 is out of range; the holder is left out",
         [](BQLayerEntities* layer) {
             ASSERT_EQ(layer->getTowers().size(), 1u);
             EXPECT_EQ(layer->getTowers().at(0)->getTag(), 0);
         }},
        {"the hero's position",
         [&](ValueMap& d, ValueMap&) { d["hero_position"].asValueMap()["x"] = Value(nan); },
         "level3_data.plist: \"hero_position\" \"x\" nan is not a finite number; the hero stands at the origin",
         [](BQLayerEntities* layer) { EXPECT_EQ(layer->getHeroPosition(), Vec2(0.0f, 0.0f)); }},
        {"an object's position",
         [&](ValueMap& d, ValueMap&) { d["objects"].asValueVector()[0].asValueMap()["position"].asValueMap()["x"] = Value(-inf); },
         "level3_data.plist: \"objects\" entry 0 \"position\" \"x\" -inf is not a finite number; the object is left out",
         [](BQLayerEntities* layer) {
             EXPECT_EQ(layer->getObjectById("first_rock"), nullptr);
             EXPECT_NE(layer->getObjectById("second_rock"), nullptr);
         }},
        {"a path width",
         [](ValueMap& d, ValueMap&) { d["paths_width"] = Value(ValueMap{{"0", Value(ValueMap{{"width", Value(1.0e30)}})}}); },
         "level3_data.plist: \"paths_width\" \"0\" \"width\" 1e+30 is out of range; the path keeps its default width",
         [](BQLayerEntities* layer) { EXPECT_EQ(layer->getPathWidth(0, 5), BQLayerEntities::kDefaultPathWidth); }},
        {"an interpolated path width",
         [](ValueMap& d, ValueMap&) {
             // 3e9 is above 2147483647, the largest 32-bit int, so it cannot be converted to one.
             // Node 7 is asked because it lies inside the stretch that starts at node 5, where a
             // width between 10 and 20 would appear if the entry had been applied.
             d["paths_width"] = Value(ValueMap{{"1", Value(ValueMap{{"interpolate", Value(true)}, {"start_node", Value(5)},
                                                                   {"nodes", Value(3.0e9)}, {"from_width", Value(10)},
                                                                   {"to_width", Value(20)}})}});
         },
         "level3_data.plist: \"paths_width\" \"1\" \"nodes\" 3e+09 is out of range; the path keeps its default width",
         [](BQLayerEntities* layer) { EXPECT_EQ(layer->getPathWidth(1, 7), BQLayerEntities::kDefaultPathWidth); }},
        {"negative gold",
         [](ValueMap&, ValueMap& m) { m["gold"] = Value(-50); },
         "level3_campaign.plist: \"gold\" -50 is negative; the level starts without gold",
         [](BQLayerEntities*) {}},
        {"gold that is no number",
         [&](ValueMap&, ValueMap& m) { m["gold"] = Value(nan); },
         "level3_campaign.plist: \"gold\" nan is not a finite number; the level starts without gold",
         [](BQLayerEntities*) {}},
        {"a huge spawn count",
         [&](ValueMap&, ValueMap& m) { spawnOf(m)["cant"] = Value(1.0e30); },
         "level3_campaign.plist: \"waves\" 0 subwave 0 spawn 0 \"cant\" 1e+30 is out of range; the spawn is left out",
         [](BQLayerEntities* layer) {
             // The wave itself stays and is merely empty, so wave numbers and the wave count do
             // not shift when its one spawn is left out.
             ASSERT_NE(layer->getWaveManager(), nullptr);
             EXPECT_EQ(layer->getWaveManager()->getWaveCount(), 1u);
             EXPECT_TRUE(layer->getWaveManager()->getWaves()[0].empty());
         }},
        {"a negative spawn count",
         [&](ValueMap&, ValueMap& m) { spawnOf(m)["cant"] = Value(-5); },
         "level3_campaign.plist: \"waves\" 0 subwave 0 spawn 0 \"cant\" -5 is negative; the spawn is left out",
         [](BQLayerEntities* layer) { EXPECT_TRUE(layer->getWaveManager()->getWaves()[0].empty()); }},
        {"a wave flag",
         [&](ValueMap& d, ValueMap&) {
             d["waveFlags"].asValueVector()[1].asValueMap()["pointPosition"].asValueMap()["y"] = Value(nan);
         },
         "level3_data.plist: \"waveFlags\" entry 1 \"pointPosition\" \"y\" nan is not a finite number; the flag stands "
         "at the origin",
         [](BQLayerEntities*) {}},
        {"a grid column",
         [](ValueMap& d, ValueMap&) { d["grid"].asValueVector()[7].asValueMap()["column"] = Value(1.0e30); },
         "level3_data.plist: \"grid\" refused; the level has no path-finding grid",
         [](BQLayerEntities* layer) {
             // The path-finding object exists even when its grid was refused, so callers have to
             // test the grid for null and not only the object. The column is damaged in a single
             // cell, and that refuses the whole grid.
             ASSERT_NE(layer->getAStar(), nullptr);
             EXPECT_EQ(layer->getAStar()->getGrid(), nullptr);
         }},
        {"a path segment's start",
         [&](ValueMap& d, ValueMap&) {
             // The end, 25, is valid and the segment is marked illegal, so reading nan as 0 would
             // close nodes 0 to 25. Node 12 is checked below because it lies in the middle of that
             // stretch.
             const ValueMap segment{{"start", Value(nan)}, {"end", Value(25)}, {"is_ilegal", Value(true)}};
             // The path is replaced by one at the same height, y 100, with the metadata added, so
             // the rest of the level is unchanged.
             d["paths"].asValueVector()[0] =
                 Value(levelPath(100.0f, ValueMap{{"segments", Value(ValueVector{Value(segment)})}}));
         },
         "level3_data.plist: \"paths\" entry 0 \"metadata\" \"segments\" 0 \"start\" nan is not a finite number; the "
         "segment is left out",
         [](BQLayerEntities* layer) {
             EXPECT_TRUE(layer->getPathSegmentController().getSegments().empty());
             EXPECT_FALSE(layer->isPathNodeIllegal(0, 12, true)) << "not read as a segment from node 0";
         }},
        {"a level object's number",
         [&](ValueMap& d, ValueMap&) {
             d["objects"].asValueVector()[0].asValueMap()["range"] = Value(nan);
         },
         "level3_data.plist: \"objects\" entry 0 \"range\" nan is not a finite number; it is left out",
         [](BQLayerEntities* layer) {
             // An optional number that is damaged costs the object just that number, whereas a
             // damaged position, as in the earlier case, costs the whole object.
             EXPECT_NE(layer->getObjectById("first_rock"), nullptr) << "the object stays, without the number";
             EXPECT_NE(layer->getObjectById("second_rock"), nullptr);
         }},
        {"a level object's cooldown",
         [&](ValueMap& d, ValueMap&) { d["objects"].asValueVector()[1].asValueMap()["max_cooldown"] = Value(-1); },
         "level3_data.plist: \"objects\" entry 1 \"max_cooldown\" -1 is negative; it is taken as 0",
         [](BQLayerEntities* layer) { EXPECT_NE(layer->getObjectById("second_rock"), nullptr); }},
        {"a custom spawner's count",
         [&](ValueMap&, ValueMap& m) {
             // A million objects with no interval between them would all be due at once. The count
             // is cut to the limit of 100 instead of being refused, and the message prints it as
             // 1e+06.
             const ValueMap spawn{{"cant", Value(1000000)}, {"interval", Value(0)}, {"type", Value("rock")}};
             const ValueMap batch{{"config", Value(ValueMap{{"spawns", Value(ValueVector{Value(spawn)})}})}};
             m["custom_spawners"] =
                 Value(ValueMap{{"events", Value(ValueMap{{"wave9", Value(ValueVector{Value(batch)})}})}});
         },
         "level3_campaign.plist: \"custom_spawners\" \"events\" \"wave9\" 0 \"config\" \"spawns\" 0 \"cant\" 1e+06 is "
         "not a count from 0 to 100; it is taken as 100",
         [](BQLayerEntities*) {}},
        {"a path scale",
         [&](ValueMap& d, ValueMap&) {
             // Node 3 lies in the stretch starting at node 2. Its side line stays at 100 + 15 =
             // 115, so neither nan nor the valid "to_scale" of 2 was applied.
             d["paths_scale"] = Value(ValueMap{{"0", Value(ValueMap{{"start_node", Value(2)}, {"nodes", Value(4)},
                                                                   {"from_scale", Value(nan)}, {"to_scale", Value(2)}})}});
         },
         "level3_data.plist: \"paths_scale\" \"0\" \"from_scale\" nan is not a finite number; the scale is left out",
         [](BQLayerEntities* layer) { EXPECT_EQ(layer->getPath(0)->getSubpath(1)->at(3).y, 115.0f); }},
    };

    ValueMap rock = ValueMap{{"type", Value("rock")}, {"id", Value("first_rock")}, {"position", point(40, 40)}};
    ValueMap secondRock = rock;
    // The ids have to differ, since the checks look the objects up by id to see which of the two
    // was left out.
    secondRock["id"] = Value("second_rock");
    // Paths, holders, objects and flags come in twos, so when one is damaged the other shows that
    // the rest of the level still loads.
    data["paths"] = Value(ValueVector{Value(levelPath(100.0f)), Value(levelPath(300.0f))});
    data["towers"] = Value(ValueVector{Value(levelHolder("holder", 100, 160)), Value(levelHolder("holder", 200, 160))});
    data["objects"] = Value(ValueVector{Value(rock), Value(secondRock)});
    data["waveFlags"] = Value(ValueVector{Value(ValueMap{{"position", point(20, 100)}, {"pointPosition", point(60, 100)}}),
                                          Value(ValueMap{{"position", point(20, 300)}, {"pointPosition", point(60, 300)}})});
    mode["gold"] = Value(300);
    // Taken after the complete level is put together. Every case starts again from these copies,
    // so damage never adds up from one case to the next.
    const ValueMap goodData = data;
    const ValueMap goodMode = mode;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data = goodData;
        mode = goodMode;
        c.damage(data, mode);
        std::string log;
        // Loads with the default level 3 and game mode 0, which is why the expected messages name
        // level3_data.plist and level3_campaign.plist. Changing the defaults of the helper breaks
        // those texts.
        BQLayerEntities* layer = loadLogged(log);
        ASSERT_NE(layer, nullptr);
        EXPECT_NE(log.find("ERROR: BQLayerEntities::loadLevel: " + c.logged), std::string::npos) << log;
        c.check(layer);
        // The case without any path refuses the level, so there is no gold, flag or wave to look
        // at. Its own check has already run.
        if (!layer->isLevelLoaded()) continue;
        // The expected gold follows from the message: if it names the "gold" key, the level starts
        // with 0, otherwise with the 300 set above.
        const bool goldDamaged = c.logged.find("\"gold\"") != std::string::npos;
        EXPECT_EQ(scene->getGold(), goldDamaged ? 0 : 300);
        ASSERT_EQ(scene->getIngameGUILayer()->getWaveFlags().size(), 2u) << "every path keeps its flag";
        // The level plays on: its first wave comes, its flag's tooltip opens.
        scene->startNextWave();
        for (BQWaveFlag* flag : scene->getIngameGUILayer()->getWaveFlags()) {
            // The wave data is given to every flag by hand, so a flag opens its tooltip whether or
            // not the wave uses its path. That includes the flag whose point was damaged.
            flag->setWaveData({{"grunt", 1}}, 0);
            flag->show(0.0f);
        }
        // Sixty frames of 1/60 s make one second of play, enough for leftovers of a bad number to
        // reach the update and drawing code.
        bqtest::runFrames(60, 1.0f / 60.0f);
        EXPECT_EQ(layer->getCurrentWaveNumber(), 1);
    }
}

// --- Holders ---

TEST_F(BQLayerEntitiesLoadGLTest, AHolderListFromTheModeFileDoublesAsItsOverrides)
{
    // With no "towers" in the data file, the mode file's list has to supply the holders, and the
    // same list is then read again as overrides matched by tag.
    data.erase("towers");
    ValueMap first = levelHolder("archer", 100, 160);
    first["tag"] = Value(0);
    ValueMap second = levelHolder("archer", 200, 160);
    // Tag 5 differs from the entry's index, 1. The tower made still gets tag 1 from its index, and
    // the entry's own tag only decides whether it counts as an override.
    second["tag"] = Value(5);
    mode["towers"] = Value(ValueVector{Value(first), Value(second)});
    BQLayerEntities* layer = load();
    ASSERT_EQ(layer->getTowers().size(), 2u);

    // Entry 0 has tag 0, so it overrides itself. Being an archer that is already in place, it
    // starts operational, without the build skill and with "swap" turned off.
    BQTower* built = towerTagged(layer, 0);
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(built->isOperational()) << "its own tag matches its index: it starts built";
    EXPECT_EQ(built->getSkill("build"), nullptr) << "the build skill is dropped";
    EXPECT_FALSE(BQUtils::getValue(BQUtils::getValue(built->getSettings(), "soldiers").asValueMap(), "swap").asBool());
    BQTower* waiting = towerTagged(layer, 1);
    ASSERT_NE(waiting, nullptr);
    EXPECT_FALSE(waiting->isOperational()) << "tag 5 matches no index 1: it waits for its build";
    EXPECT_NE(waiting->getSkill("build"), nullptr);
    EXPECT_TRUE(BQUtils::getValue(BQUtils::getValue(waiting->getSettings(), "soldiers").asValueMap(), "swap").asBool());
    // Every tower's skills were readied at its init; the pre-built one's once more after the caches.
    EXPECT_EQ(count(bqtest::journal(), "probe.ready"), 3);
}

// "key_towers_data" redirects both lists: the holders come from that key in the data file and the
// overrides from the same key in the mode file. The usual "towers" keys are filled with decoys
// that must have no effect.
TEST_F(BQLayerEntitiesLoadGLTest, KeyTowersDataNamesTheKeyOfTheHoldersAndTheirOverrides)
{
    // A decoy at (10, 10): reading "towers" after all would give a single tower here instead of
    // two.
    data["towers"] = Value(ValueVector{Value(levelHolder("holder", 10, 10))});
    data["spots"] = Value(ValueVector{Value(levelHolder("holder", 100, 160)), Value(levelHolder("holder", 200, 160)),
                                      Value(levelHolder("dummy_holder", 300, 160))});
    mode["key_towers_data"] = Value("spots");
    // Has a type but no tag, so it matches no holder. Taking a missing tag as 0 would turn the
    // first holder into an archer.
    ValueMap noTag{{"type", Value("archer")}};
    ValueMap override{{"tag", Value(1)}, {"type", Value("archer")}};
    // The list replaces the archer's own skills as a whole and is not merged with them, so "build"
    // is absent simply because it is not listed here.
    override["skills"] = Value(ValueVector{Value(ValueMap{{"key", Value("probe")}, {"id", Value("probe")}})});
    mode["spots"] = Value(ValueVector{Value(noTag), Value(override)});
    // The second decoy: tag 0 would turn the first holder into an archer if overrides were still
    // read from "towers".
    mode["towers"] = Value(ValueVector{Value(ValueMap{{"tag", Value(0)}, {"type", Value("archer")}})});
    BQLayerEntities* layer = load();

    ASSERT_EQ(layer->getTowers().size(), 2u) << "\"spots\" of the data file, the dummy holder making nothing";
    EXPECT_EQ(layer->getHolderCaches().size(), 2u);
    BQTower* plain = towerTagged(layer, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(BQUtils::getValue(plain->getSettings(), "type").asString(), "holder") << "an override without a tag is ignored";
    EXPECT_EQ(plain->getPosition(), Vec2(100, 160));
    BQTower* overridden = towerTagged(layer, 1);
    ASSERT_NE(overridden, nullptr);
    EXPECT_EQ(BQUtils::getValue(overridden->getSettings(), "type").asString(), "archer");
    EXPECT_TRUE(overridden->isOperational());
    EXPECT_EQ(overridden->getSkill("build"), nullptr) << "the override's skills replaced the archer's";
    EXPECT_NE(overridden->getSkill("probe"), nullptr);
    // The rally point comes from the level's entry, 30 below the holder at (200, 160); the
    // override changes the type and skills but not the place.
    EXPECT_EQ(overridden->getRallyPoint(), Vec2(200, 130));
}

// Each holder entry tests one rule, and its index is its tag. 0 takes the level's terrain, 1 has
// its own, 2 has its own army, 3 and 4 are of the type that overrides terrain, and 5 is of an
// unknown type.
TEST_F(BQLayerEntitiesLoadGLTest, HolderTerrainArmyAndUnknownTypes)
{
    data["terrain"] = Value(4);
    ValueMap own = levelHolder("holder", 100, 160);
    own["terrain"] = Value(2);
    ValueMap enemy = levelHolder("holder", 150, 160);
    enemy["army"] = Value(0);
    ValueMap overriding = levelHolder("ground", 200, 160);
    // A decoy for the "ground" type: the entry's "terrain" 3 must lose to "override_terrain" 7.
    // The next entry has only the 3 and ends up with terrain 0, not with 3 or the level's 4.
    overriding["terrain"] = Value(3);
    overriding["override_terrain"] = Value(7);
    ValueMap overridingWithout = levelHolder("ground", 250, 160);
    overridingWithout["terrain"] = Value(3);
    data["towers"] = Value(ValueVector{Value(levelHolder("holder", 50, 160)), Value(own), Value(enemy), Value(overriding),
                                       Value(overridingWithout), Value(levelHolder("no_such_tower", 300, 160))});
    std::string log;
    BQLayerEntities* layer = loadLogged(log);
    // Six entries make five towers. The unknown type is logged with its index and skipped, and the
    // loading goes on.
    ASSERT_EQ(layer->getTowers().size(), 5u);
    EXPECT_EQ(layer->getDefaultTerrain(), 4);
    EXPECT_EQ(towerTagged(layer, 0)->getTerrainType(), 4) << "the level's terrain";
    EXPECT_EQ(towerTagged(layer, 1)->getTerrainType(), 2) << "its own";
    EXPECT_EQ(towerTagged(layer, 0)->getArmyType(), 1);
    EXPECT_EQ(towerTagged(layer, 2)->getArmyType(), 0);
    EXPECT_EQ(towerTagged(layer, 3)->getTerrainType(), 7) << "\"override_terrain\" of the entry";
    EXPECT_EQ(towerTagged(layer, 4)->getTerrainType(), 0) << "an entry without its own value";
    EXPECT_EQ(towerTagged(layer, 5), nullptr);
    EXPECT_NE(log.find("ERROR: BQLayerEntities::loadLevel: holder 5 of unknown type \"no_such_tower\""),
              std::string::npos)
        << log;
}

// A holder's cache lists the path nodes near it. The centre node decides for all three: if it is
// legal and in range, the nodes of both side lines are added with it, without a range check of
// their own.
TEST_F(BQLayerEntitiesLoadGLTest, HolderCachesHoldTheThreeSubPathNodesOfNearbyLegalCentreNodes)
{
    // Nodes 10 to 50 are legal (margins of 10, the last two nodes), but for the closed stretch 14..15.
    const ValueMap closed{{"start", Value(14)}, {"end", Value(15)}, {"is_ilegal", Value(true)}};
    data["paths"] = Value(ValueVector{Value(levelPath(100.0f, ValueMap{{"segments", Value(ValueVector{Value(closed)})}}))});
    data["towers"] = Value(ValueVector{Value(levelHolder("holder", 0, 150)), Value(levelHolder("holder", 0, 700))});
    BQLayerEntities* layer = load();
    ASSERT_EQ(layer->getHolderCaches().size(), 2u);

    // Within the ellipse of range 350 around (7j, 100): (7j / 175)^2 + (50 / 122.5)^2 <= 1, so j <= 22.
    std::vector<Vec2> expected;
    // At j = 22 the sum is 0.774 + 0.167 = 0.941, inside; at j = 23 it is 0.846 + 0.167 = 1.013,
    // outside. For j = 22 the lower side node alone would give 0.774 + 0.282 = 1.056, yet it is
    // expected, because only the centre node is measured.
    for (int j = 10; j <= 22; ++j) {
        if (j == 14 || j == 15) continue;
        // The order matters, since the lists are compared element by element: centre, then 15
        // above, then 15 below, node by node. Eleven centre nodes give 33 entries.
        for (float offset : {0.0f, 15.0f, -15.0f}) expected.emplace_back(7.0f * static_cast<float>(j), 100.0f + offset);
    }
    BQHolderCache* near = layer->getHolderCacheAt(Vec2(0, 150));
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->getNodes(), expected);
    // At 600 above the path nothing is in range. The holder still gets a cache, only an empty one,
    // so a lookup at its position does not give null.
    BQHolderCache* far = layer->getHolderCacheAt(Vec2(0, 700));
    ASSERT_NE(far, nullptr);
    EXPECT_TRUE(far->getNodes().empty());
    // The tower can only hold this pointer if the caches were there before the towers were made.
    EXPECT_EQ(towerTagged(layer, 0)->getHolderCache(), near) << "the tower found its cache when it was made";
}

// --- Waves, gold and gems ---

TEST_F(BQLayerEntitiesLoadGLTest, GemsPerWaveAreRoundedDownToFivesAndSpreadOverTheWaves)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int gems;
        float multiplier;
        int waves;
        int expected;
    };
    // The total is multiplied, rounded down to a multiple of 5 and divided by the waves, dropping
    // the remainder: 57 x 2 = 114, then 110, then 11 per wave. A multiplier that is zero, negative
    // or not finite counts as 1, and no waves give 0. The last case would overflow, so the product
    // stops at the largest int before rounding, which gives 2147483645.
    const Case cases[] = {{57, 1.0f, 10, 5}, {4, 1.0f, 10, 0},   {57, 1.0f, 0, 0},   {57, 2.0f, 10, 11},
                          {57, 0.5f, 10, 2}, {57, nan, 10, 5},    {57, 0.0f, 10, 5},  {57, -3.0f, 10, 5},
                          {57, std::numeric_limits<float>::infinity(), 10, 5}, {2147483647, 4.0f, 1, 2147483645}};
    for (const Case& c : cases) {
        EXPECT_EQ(BQLayerEntities::getGemsPerWave(c.gems, c.multiplier, c.waves), c.expected)
            << c.gems << " x " << c.multiplier << " over " << c.waves;
    }

    // 57 rounds down to 55, and over 10 waves that is 5 each. The two uncounted waves do not enter
    // this division, but they do lower the counted waves from 10 to 8.
    mode["gems"] = Value(57);
    mode["waves"] = Value(levelWaves(10));
    mode["gold"] = Value(260);
    mode["intro_cutscene"] = Value(true);
    mode["uncount_waves"] = Value(2);
    BQLayerEntities* layer = load();
    EXPECT_EQ(scene->getGemsPerWave(), 5);
    EXPECT_EQ(scene->getGold(), 260);
    ASSERT_NE(layer->getWaveManager(), nullptr);
    EXPECT_EQ(layer->getWaveManager()->getWaveCount(), 10u);
    EXPECT_EQ(layer->getCountedWaves(), 8);
    ASSERT_NE(layer->getCustomSpawnerController(), nullptr);
    EXPECT_EQ(layer->getCustomSpawnerController()->getParent(), layer);
    EXPECT_NE(layer->getCustomSpawnerController()->getController("group1"), nullptr);

    // An empty list is not the same as a missing key: without "waves" the level is refused, with
    // an empty list it loads and the gems are not divided by zero.
    mode["waves"] = Value(ValueVector{});
    load(4);
    EXPECT_EQ(scene->getGemsPerWave(), 0) << "no waves";
    // Asked from the scene, because the local layer pointer still belongs to the level loaded
    // before.
    EXPECT_TRUE(scene->getEntitiesLayer()->isLevelLoaded()) << "an empty wave list still loads";
}

// --- Objects ---

TEST_F(BQLayerEntitiesLoadGLTest, UnitObjectsTakeTheirInheritedSettingsAndJoinTheirLayerOnlyWhenAskedTo)
{
    // One value of each kind, from integer to nested map, to show that inherited settings arrive
    // with their type intact; the checks on getType would catch an integer turned into a float, or
    // a boolean into a number.
    const ValueMap inherited{{"health", Value(7)},
                             {"speed", Value(1.5f)},
                             {"flying", Value(true)},
                             {"label", Value("keeper")},
                             {"path_list", Value(ValueVector{Value(1), Value(2)})},
                             {"extra", Value(ValueMap{{"a", Value(1)}})}};
    // Without "add_on_init" the unit is created and registered by id and event, but joins no layer
    // and no army list. It can thus wait for its event without being a target.
    ValueMap hidden{{"is_unit", Value(true)},      {"type", Value("grunt")},        {"position", point(40, 50)},
                    {"army_type", Value(1)},       {"walk_direction", Value(1)},    {"id", Value("keeper")},
                    {"run_on_waves", Value(true)}, {"inherited_config", Value(inherited)}};
    ValueMap shown{{"is_unit", Value(true)}, {"type", Value("grunt")},       {"position", point(60, 70)},
                   {"add_on_init", Value(true)}, {"layer", Value("top")},    {"id", Value("shown")},
                   {"run_no_more_enemies", Value(true)}, {"run_on_level_start", Value(true)}};
    ValueMap unknown{{"is_unit", Value(true)}, {"type", Value("ghost")}, {"position", point(1, 1)}, {"id", Value("ghost")}};
    data["objects"] = Value(ValueVector{Value(hidden), Value(shown), Value(unknown)});
    std::string log;
    BQLayerEntities* layer = loadLogged(log);

    auto* keeper = dynamic_cast<BQUnit*>(layer->getObjectById("keeper"));
    ASSERT_NE(keeper, nullptr);
    EXPECT_EQ(keeper->getParent(), nullptr) << "no \"add_on_init\": in no layer";
    // The event lists are filled even for a unit that is in no layer, so code running them must
    // not count on the unit having a parent.
    EXPECT_TRUE(layer->getOnWaveObjects().contains(keeper));
    EXPECT_FALSE(layer->getEnemyUnits().contains(keeper));
    EXPECT_FALSE(layer->getAlliedUnits().contains(keeper));
    EXPECT_EQ(keeper->getPosition(), Vec2(40, 50));
    EXPECT_EQ(keeper->getArmyType(), 1);
    ValueMap& settings = keeper->editSettings();
    EXPECT_EQ(settings["health"].getType(), Value::Type::INTEGER);
    EXPECT_EQ(settings["health"].asInt(), 7);
    EXPECT_FLOAT_EQ(settings["speed"].asFloat(), 1.5f);
    EXPECT_EQ(settings["flying"].getType(), Value::Type::BOOLEAN);
    EXPECT_EQ(settings["label"].asString(), "keeper");
    EXPECT_EQ(settings["path_list"].asValueVector().size(), 2u);
    EXPECT_EQ(settings["extra"].asValueMap().size(), 1u);
    // Inherited values are laid over the type's settings and do not replace them: health becomes 7
    // instead of 100, while walk_type is still the grunt's.
    EXPECT_EQ(settings["walk_type"].asInt(), 1) << "the rest from the units settings";

    auto* top = dynamic_cast<BQUnit*>(layer->getObjectById("shown"));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getParent(), scene->getTopLayer());
    EXPECT_TRUE(layer->getOnNoMoreEnemiesObjects().contains(top));
    EXPECT_TRUE(layer->getOnLevelStartObjects().contains(top));
    EXPECT_EQ(layer->getObjectById("ghost"), nullptr);
    EXPECT_NE(log.find("ERROR: BQLayerEntities::loadLevel: unit object of unknown type \"ghost\""), std::string::npos);
}

// An object's layer comes from its own entry if it names one, else from its type's settings, else
// it is the entity layer. A name that fits no layer discards the object.
TEST_F(BQLayerEntitiesLoadGLTest, LevelObjectsGoToTheLayerTheirSettingsName)
{
    const ValueMap lamp{{"type", Value("lamp")}, {"position", point(10, 20)}, {"id", Value("lamp")},
                        {"run_on_waves", Value(true)}};
    const ValueMap rock{{"type", Value("rock")}, {"position", point(30, 40)}, {"id", Value("rock")}};
    const ValueMap cloud{{"type", Value("cloud")}, {"position", point(50, 60)}, {"id", Value("cloud")}};
    // The entry's "nowhere" wins over the "decals" of the rock's settings. It also asks for the
    // wave event, so the count of wave objects below shows whether a discarded object was left in
    // that list.
    const ValueMap lost{{"type", Value("rock")}, {"layer", Value("nowhere")}, {"position", point(1, 2)},
                        {"id", Value("lost")}, {"run_on_waves", Value(true)}};
    data["objects"] = Value(ValueVector{Value(lamp), Value(rock), Value(lost)});
    mode["objects"] = Value(ValueVector{Value(cloud)});
    std::string log;
    BQLayerEntities* layer = loadLogged(log);

    engine::Node* lampObject = layer->getObjectById("lamp");
    ASSERT_NE(lampObject, nullptr);
    EXPECT_EQ(lampObject->getParent(), layer) << "no \"layer\": the entities";
    engine::Node* rockObject = layer->getObjectById("rock");
    ASSERT_NE(rockObject, nullptr);
    EXPECT_EQ(rockObject->getParent(), scene->getDecalsLayer());
    EXPECT_EQ(rockObject->getLocalZOrder(), 0) << "\"layer\" without \"z\"";
    auto* cloudObject = dynamic_cast<BQCommonObject*>(layer->getObjectById("cloud"));
    ASSERT_NE(cloudObject, nullptr) << "the mode file's objects load too";
    EXPECT_EQ(cloudObject->getParent(), scene->getTopLayer());
    EXPECT_EQ(cloudObject->getLocalZOrder(), 3);
    EXPECT_FLOAT_EQ(cloudObject->getHeight(), 25.5f);
    EXPECT_EQ(layer->getObjectById("lost"), nullptr) << "no layer of that name: discarded, not registered";
    // Only the lamp. A discarded object left in the list would raise this to 2.
    EXPECT_EQ(layer->getOnWaveObjects().size(), 1u);
    EXPECT_NE(log.find("ERROR: "), std::string::npos);
}

// A defense flag entry makes two objects, one per point, and its "layer" list runs in parallel:
// the first point goes to the first layer, the second to the second. Without "layer" both stand on
// the entity layer.
TEST_F(BQLayerEntitiesLoadGLTest, DefenseFlagsStandInPairsAndNeedTwoPoints)
{
    const ValueMap pair{{"type", Value("defense_flag")},
                        {"position", Value(ValueVector{point(100, 100), point(200, 100)})},
                        {"layer", Value(ValueVector{Value("decals"), Value("top")})},
                        {"id", Value("flags")}};
    const ValueMap plain{{"type", Value("defense_flag")},
                         {"position", Value(ValueVector{point(300, 100), point(400, 100)})}};
    const ValueMap single{{"type", Value("defense_flag")}, {"position", Value(ValueVector{point(500, 100)})}};
    // The faulty entry stands between two good ones, so the flags of the last entry show that the
    // loop went on after the error.
    data["objects"] = Value(ValueVector{Value(pair), Value(single), Value(plain)});
    std::string log;
    BQLayerEntities* layer = loadLogged(log);

    // Collects the positions of all common objects directly below a node, in child order. The
    // flags have no id to be found by, so their positions identify them.
    const auto flagsOn = [](engine::Node* parent) {
        std::vector<Vec2> positions;
        for (engine::Node* child : parent->getChildren()) {
            if (dynamic_cast<BQCommonObject*>(child) != nullptr) positions.push_back(child->getPosition());
        }
        return positions;
    };
    EXPECT_EQ(flagsOn(scene->getDecalsLayer()), std::vector<Vec2>{Vec2(100, 100)});
    EXPECT_EQ(flagsOn(scene->getTopLayer()), std::vector<Vec2>{Vec2(200, 100)});
    const std::vector<Vec2> onEntities = flagsOn(layer);
    // Counted by position instead of comparing the whole list, so that other common objects on the
    // entity layer would not upset the check.
    EXPECT_EQ(std::count(onEntities.begin(), onEntities.end(), Vec2(300, 100)), 1);
    EXPECT_EQ(std::count(onEntities.begin(), onEntities.end(), Vec2(400, 100)), 1);
    EXPECT_EQ(std::count(onEntities.begin(), onEntities.end(), Vec2(500, 100)), 0);
    EXPECT_EQ(layer->getObjectById("flags"), nullptr) << "defense flags take no id";
    EXPECT_NE(log.find("ERROR: BQLayerEntities::loadLevel: a defense flag needs two points, it has 1"), std::string::npos);
}

// --- Paths ---

TEST_F(BQLayerEntitiesLoadGLTest, ASegmentOutsideItsPathsNodesIsReported)
{
    struct Case {
        int start;
        int end;
        bool reported;
    };
    // Paths of 60 nodes: 0 to 59.
    for (const Case& row : {Case{-1, 5, true}, Case{50, 60, true}, Case{30, 20, true}, Case{0, 59, false}}) {
        SCOPED_TRACE(std::to_string(row.start) + " to " + std::to_string(row.end));
        const ValueMap segment{{"start", Value(row.start)}, {"end", Value(row.end)}};
        data["paths"] = Value(ValueVector{Value(levelPath(100.0f, ValueMap{{"segments", Value(ValueVector{Value(segment)})}}))});
        std::string log;
        loadLogged(log);
        const std::string line = "ERROR: BQLayerEntities::loadLevel: path 0: segment " + std::to_string(row.start) +
                                 " to " + std::to_string(row.end) + " lies outside its nodes 0 to 59";
        EXPECT_EQ(log.find(line) != std::string::npos, row.reported) << log;
    }
}

// Loads four paths that differ in their metadata, one of them broken, and checks that segments,
// zones, widths and scales reach the path with the right index despite the refused one before it.
TEST_F(BQLayerEntitiesLoadGLTest, PathsTakeTheirSegmentsZonesAndFlags)
{
    const ValueMap segment{{"start", Value(20)}, {"end", Value(25)}};
    ValueMap broken = levelPath(300.0f);
    // Taking one node off the last side line leaves it with 59 nodes against 60, and a path needs
    // all three lines to be equally long.
    broken["subpaths"].asValueVector()[2].asValueVector().pop_back();
    data["paths"] = Value(ValueVector{
        Value(levelPath(100.0f)), Value(broken),
        Value(levelPath(200.0f, ValueMap{{"segments", Value(ValueVector{Value(segment)})},
                                         {"protective_zone", Value(ValueMap{{"start", Value(3)}, {"end", Value(4)}})},
                                         {"secondary", Value(true)}})),
        Value(levelPath(400.0f, ValueMap{{"protective_zone", Value(ValueMap{{"start", Value(3)}})}}))});
    // Path 0 exists and is switched off; 9 is beyond the four paths and must do no harm.
    data["paths_inactive"] = Value(ValueVector{Value(0), Value(9)});
    data["paths_width"] = Value(ValueMap{{"2", Value(ValueMap{{"width", Value(12)}})}});  // one width for the path
    // Accepts one map or a list of maps per path, and both forms are used here. "7" names no path
    // and has to be logged.
    data["paths_scale"] = Value(ValueMap{
        {"2", Value(ValueMap{{"start_node", Value(0)}, {"nodes", Value(10)}, {"from_scale", Value(2.0f)},
                             {"to_scale", Value(2.0f)}})},
        {"3", Value(ValueVector{Value(ValueMap{{"start_node", Value(10)}, {"nodes", Value(5)},
                                               {"from_scale", Value(0.0f)}, {"to_scale", Value(0.0f)}})})},
        {"7", Value(ValueMap{})}});
    std::string log;
    BQLayerEntities* layer = loadLogged(log);

    ASSERT_EQ(layer->getPathCount(), 4) << "every entry keeps its index";
    EXPECT_NE(log.find("ERROR: BQLayerEntities::loadLevel: path entry 1 refused"), std::string::npos) << log;
    EXPECT_FALSE(layer->getPath(0)->isActive());
    const std::shared_ptr<BQPath> refused = layer->getPath(1);
    EXPECT_FALSE(refused->isActive()) << "the path of unequal sub-paths stands in without nodes";
    EXPECT_EQ(refused->getNodeCount(), 0);
    {
        bqtest::CaptureStdout out;
        // A spawn on the refused path must fail with a message and a null unit, as there is no
        // node to stand on. The capture is a new one because the one used for loading has already
        // finished.
        EXPECT_EQ(layer->spawnUnitOnPath(BQPathSpawn("grunt", 1, 0, 0).withoutSpawnSkill()), nullptr);
        EXPECT_NE(out.finish().find("ERROR: BQLayerEntities: no path position (1, 0, 0)"), std::string::npos);
    }
    EXPECT_TRUE(layer->isPathNodeIllegal(1, 0, true));

    const std::shared_ptr<BQPath> second = layer->getPath(2);
    EXPECT_EQ(layer->getPathNodePosition(2, 0, 0), Vec2(0, 200)) << "the third entry is path 2";
    EXPECT_TRUE(second->isActive());
    EXPECT_TRUE(second->isSecondary());
    EXPECT_EQ(second->getProtectiveZoneStart(), 3);
    EXPECT_EQ(second->getProtectiveZoneEnd(), 4);
    ASSERT_EQ(layer->getPathSegmentController().getSegments().size(), 1u);
    // The refused entry comes before this one, so a segment numbered by the paths accepted so far
    // would say 1 here.
    EXPECT_EQ(layer->getPathSegmentController().getSegments()[0].getPath(), 2) << "the segment names its path";
    // The scale stretches the distance to the centre line: 15 x 2 = 30, so y is 200 + 30 = 230,
    // while x stays 7 x 5 = 35. At node 11, past the stretch, the distance is 15 again.
    EXPECT_EQ(layer->getPathNodePosition(2, 1, 5), Vec2(35, 230)) << "scaled by 2 from node 0 to node 10";
    EXPECT_EQ(layer->getPathNodePosition(2, 1, 11), Vec2(77, 215)) << "past the scaled stretch";
    EXPECT_EQ(layer->getPathNodePosition(3, 1, 12), Vec2(84, 400)) << "a list of scales; scale 0 folds the side lines";
    // The stretch starts at node 10 and runs for 5 nodes, with node 15 still included. Node 16 is
    // the first to be back at its own distance, 400 - 15 = 385.
    EXPECT_EQ(layer->getPathNodePosition(3, 2, 15), Vec2(105, 400));
    EXPECT_EQ(layer->getPathNodePosition(3, 2, 16), Vec2(112, 385));

    const std::shared_ptr<BQPath> third = layer->getPath(3);
    // 10 is the start a path has when no zone is set, so the given start of 3 was not applied on
    // its own.
    EXPECT_EQ(third->getProtectiveZoneStart(), 10) << "a zone without \"end\" is left out";
    EXPECT_FALSE(third->isSecondary());
    EXPECT_FLOAT_EQ(layer->getPathWidth(2, 30), 12.0f);
    EXPECT_NE(log.find("\"paths_scale\" of path \"7\""), std::string::npos);
}

// --- The rest of the level ---

TEST_F(BQLayerEntitiesLoadGLTest, TheLevelsMusicSoundsFlagsAndSettingsReachTheLayerAndTheScene)
{
    const ValueVector flags{Value(ValueMap{{"position", point(10, 20)}, {"pointPosition", point(0, 20)}}),
                            Value(ValueMap{{"position", point(30, 40)}, {"pointPosition", point(0, 40)},
                                           {"waves_no_show", Value(ValueVector{Value(2)})}})};
    data["waveFlags"] = Value(flags);
    data["music"] = Value(ValueMap{{"battle", Value("music_battle")}, {"preBattle", Value("music_calm")}});
    data["ambience_sounds"] = Value(ValueVector{Value(ValueMap{
        {"sounds", Value(ValueVector{Value("wind")})}, {"cooldown_min", Value(3)}, {"cooldown_max", Value(5)}})});
    data["souls"] = Value(12);
    data["achievements_on_win"] = Value("BQ7_ACHIEVEMENT_X");
    data["tutorial"] = Value(true);
    // The data file's hero position would otherwise be used; with it gone, the mode file's one has
    // to step in.
    data.erase("hero_position");
    mode["hero_position"] = point(222, 111);
    BQLayerEntities* layer = load(2);

    ASSERT_TRUE(layer->isLevelLoaded());
    const engine::Vector<BQWaveFlag*>& flagsMade = scene->getIngameGUILayer()->getWaveFlags();
    ASSERT_EQ(flagsMade.size(), 2u);
    EXPECT_EQ(flagsMade.at(1)->getPosition(), Vec2(30, 40));
    EXPECT_FLOAT_EQ(flagsMade.at(1)->getDirectionArrow()->getRotation(), -180.0f) << "turned to its point on the left";
    EXPECT_EQ(flagsMade.at(1)->getHiddenWaves(), std::vector<int>{2});
    EXPECT_TRUE(flagsMade.at(0)->getHiddenWaves().empty());
    EXPECT_EQ(layer->getBattleMusic(), "music_battle");
    EXPECT_EQ(layer->getPreBattleMusic(), "music_calm");
    ASSERT_EQ(layer->getAmbienceSounds().size(), 1u);
    // The loader draws the cooldown at random between the minimum and the maximum, so only the
    // range can be checked, not an exact value.
    const float cooldown = layer->getAmbienceSounds()[0].asValueMap().at("cooldown").asFloat();
    EXPECT_GE(cooldown, 3.0f);
    EXPECT_LT(cooldown, 5.0f);
    EXPECT_EQ(scene->getSouls(), 12);
    EXPECT_EQ(layer->getAchievementsOnWin().asString(), "BQ7_ACHIEVEMENT_X");
    EXPECT_TRUE(scene->isTutorialLevel());
    EXPECT_EQ(layer->getHeroPosition(), Vec2(222, 111)) << "the mode file's, the data file having none";
    EXPECT_EQ(layer->getHeroStageLevel(), 6) << "\"hero_stage_level\" at the level's index";
    ASSERT_NE(layer->getAStar(), nullptr);
    EXPECT_NE(layer->getAStar()->getGrid(), nullptr);
}

// The first wave uses only path 1 and the second only path 0, so the active flag has to change
// sides, and a flag tied to the wrong path or wave would show.
TEST_F(BQLayerEntitiesLoadGLTest, ATwoPathLevelShowsAFlagOnlyOnThePathsTheNextWaveWalks)
{
    data["paths"] = Value(ValueVector{Value(levelPath(100.0f)), Value(levelPath(300.0f))});
    data["waveFlags"] = Value(ValueVector{Value(ValueMap{{"position", point(20, 100)}, {"pointPosition", point(0, 100)}}),
                                          Value(ValueMap{{"position", point(20, 300)}, {"pointPosition", point(0, 300)}})});
    // Builds a wave with a single subwave on the given path. The flag delay of 0 keeps the wait
    // for the next flags short.
    const auto waveOn = [](int path, int count) {
        const ValueMap spawn{{"enemy", Value("grunt")}, {"cant", Value(count)}, {"interval", Value(30)}};
        const ValueMap subwave{{"path_index", Value(path)}, {"spawns", Value(ValueVector{Value(spawn)})}};
        return Value(ValueMap{{"interval", Value(300)}, {"flagDelay", Value(0)},
                              {"subwaves", Value(ValueVector{Value(subwave)})}});
    };
    mode["waves"] = Value(ValueVector{waveOn(1, 2), waveOn(0, 1)});
    load(2);
    BQLayerIngameGUI* gui = scene->getIngameGUILayer();
    ASSERT_EQ(gui->getWaveFlags().size(), 2u);
    BQWaveFlag* first = gui->getWaveFlag(0);
    BQWaveFlag* second = gui->getWaveFlag(1);
    // The first wave's flags show half a second into the level.
    bqtest::runFrames(40, 1.0f / 60);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(first->isActive());
    ASSERT_TRUE(second->isVisible());
    EXPECT_TRUE(second->isActive());
    EXPECT_EQ(second->getEnemies(), (std::map<std::string, int>{{"grunt", 2}}));

    // Called, the first wave walks path 1; the next flags show on path 0 alone.
    ASSERT_TRUE(scene->callWaveEarly());
    BQWaveManager* waves = scene->getEntitiesLayer()->getWaveManager();
    // Steps one frame at a time until the countdown to the second wave begins, as its exact moment
    // depends on the spawning. The limit of 300 frames, 5 s, keeps the test from hanging if it
    // never comes.
    for (int frame = 0; frame < 300 && !waves->isCountdownActive(); ++frame) bqtest::runFrames(1, 1.0f / 60);
    ASSERT_TRUE(waves->isCountdownActive());
    EXPECT_TRUE(first->isActive());
    EXPECT_EQ(first->getEnemies(), (std::map<std::string, int>{{"grunt", 1}}));
    EXPECT_FALSE(second->isActive());
}

// Covers a level without snow, one with snow, and one whose "snow" is no map. The last must be
// logged and leave the level without snow.
TEST_F(BQLayerEntitiesLoadGLTest, TheLevelsSnowFallsOnTheTopLayer)
{
    ASSERT_NE(load(2), nullptr);
    EXPECT_EQ(scene->getSnowParticles(), nullptr) << "no snow unless the level has some";
    data["snow"] = Value(ValueMap{{"particles", Value(30)}, {"emission", Value(4)}, {"life", Value(20)},
                                  {"gravity", point(0, -5)}});
    load(2);
    ASSERT_NE(scene->getSnowParticles(), nullptr);
    EXPECT_EQ(scene->getSnowParticles()->getParent(), scene->getTopLayer());
    EXPECT_EQ(scene->getSnowParticles()->getTotalParticles(), 30);
    // The snow is run ahead so that it does not start from an empty sky: 4 flakes a second for 5 s
    // make 20. That is below the limit of 30, and none has reached its life of 20 s yet.
    EXPECT_EQ(scene->getSnowParticles()->getParticleCount(), 20) << "already falling for 5 s";
    data["snow"] = Value("heavy");
    std::string log;
    loadLogged(log, 2);
    EXPECT_EQ(scene->getSnowParticles(), nullptr);
    EXPECT_NE(log.find("\"snow\" is not a map"), std::string::npos) << log;
}

// "back_color" has two forms. Plain "r", "g", "b" give the same colour at both ends, while "start"
// and "end" give a gradient, which may also set its height and vertical offset.
TEST_F(BQLayerEntitiesLoadGLTest, TheBackgroundIsAFlatOrAGradientLayerBehindTheMap)
{
    data["back_color"] = Value(ValueMap{{"r", Value(10)}, {"g", Value(20)}, {"b", Value(30)}});
    load(3);
    engine::LayerGradient* flat = scene->getBackgroundGradient();
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->getParent(), scene);
    EXPECT_EQ(flat->getLocalZOrder(), -1);
    EXPECT_EQ(flat->getStartColor(), engine::RGBByteColor(10, 20, 30));
    EXPECT_EQ(flat->getEndColor(), engine::RGBByteColor(10, 20, 30));
    EXPECT_EQ(flat->getVector(), Vec2(0, -1));
    // Copied by value, because the next load replaces the scene this layer belongs to. The
    // gradient below must keep this width and change only its height to 300.
    const engine::Size fullSize = flat->getContentSize();

    data["back_color"] = Value(ValueMap{{"start", Value(ValueMap{{"r", Value(1)}, {"g", Value(2)}, {"b", Value(3.9f)}})},
                                        {"end", Value(ValueMap{{"r", Value(200)}, {"g", Value(100)}, {"b", Value(50)}})},
                                        {"height", Value(300)},
                                        {"offset_y", Value(40)}});
    load(4);
    engine::LayerGradient* gradient = scene->getBackgroundGradient();
    ASSERT_NE(gradient, nullptr);
    // The blue part was given as 3.9 and arrives as 3, so colour parts are cut off and not
    // rounded.
    EXPECT_EQ(gradient->getStartColor(), engine::RGBByteColor(1, 2, 3));
    EXPECT_EQ(gradient->getEndColor(), engine::RGBByteColor(200, 100, 50));
    EXPECT_TRUE(gradient->getContentSize().equals(engine::Size(fullSize.width, 300)));
    EXPECT_EQ(gradient->getPosition(), Vec2(0, 40));
    EXPECT_EQ(gradient->getStartOpacity(), 255);
    EXPECT_EQ(gradient->getEndOpacity(), 255);

    data.erase("back_color");
    load(5);
    EXPECT_EQ(scene->getBackgroundGradient(), nullptr);
}

// The placement in the data file goes before the one in the mode file, and without either the
// camera stands in the middle. The three resulting positions are compared with each other instead
// of with fixed numbers.
TEST_F(BQLayerEntitiesLoadGLTest, TheCameraIsPlacedAtTheLevelsPositionOrAtTheMiddle)
{
    // A map twice the screen's height, so the camera has room to move up and down.
    mode["pan_bounds"] = Value(ValueMap{{"x", Value(-512)}, {"y", Value(-768)}, {"width", Value(1024)},
                                        {"height", Value(1536)}});
    load(3);
    EXPECT_TRUE(scene->getCamera()->getPanBounds().equals(engine::Rect(-512, -768, 1024, 1536)));
    const Vec2 middle = scene->getCamera()->getPosition();
    EXPECT_FLOAT_EQ(scene->getCamera()->getCameraOffset().y, 0.0f) << "no \"camera_position\": (0, 0), neither flag";

    data["camera_position"] = Value(ValueMap{{"x", Value(0)}, {"y", Value(0)}, {"top", Value(true)}});
    // Both files ask for a placement, and for opposite ends, so the position reached tells which
    // one was used.
    mode["camera_position"] = Value(ValueMap{{"x", Value(0)}, {"y", Value(0)}, {"bottom", Value(true)}});
    load(4);
    const Vec2 top = scene->getCamera()->getPosition();
    EXPECT_NE(top, middle) << "the data file's placement first";
    data.erase("camera_position");
    load(5);
    const Vec2 bottom = scene->getCamera()->getPosition();
    EXPECT_NE(bottom, middle) << "then the mode file's";
    EXPECT_NE(bottom, top);

    mode.erase("camera_position");
    // "height" is missing, so the bounds are logged and replaced as a whole by the default of 1024
    // by 768 around the origin; the three values that are given are not used.
    mode["pan_bounds"] = Value(ValueMap{{"x", Value(0)}, {"y", Value(0)}, {"width", Value(10)}});
    std::string log;
    loadLogged(log, 6);
    EXPECT_TRUE(scene->getCamera()->getPanBounds().equals(engine::Rect(-512, -384, 1024, 768))) << "incomplete bounds";
    EXPECT_NE(log.find("\"pan_bounds\" needs"), std::string::npos);
}

} // namespace
