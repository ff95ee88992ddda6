/*
 * Checks the loading scene from both ends: the queue of asset groups it builds at creation, and
 * the scene that is running once its frames have been stepped. The fixture writes a small metagame
 * list and selects towers, a hero and items in the game's singletons. The queue tests then create
 * a scene without running it and read the shared load queue as text. The switching tests hand the
 * scene to the director and step frames until another scene runs. Selections, game mode and
 * upgrades have to be set before create, because the queue is already filled when create returns.
 */
#include "game/map/BQLoadingScene.h"

#include "game/app/BQGameAssets.h"
#include "game/app/BQGameSettings.h"
#include "game/map/BQLoadingLayer.h"
#include "game/map/BQMainScreen.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQMapUILayer.h"

#include "engine/foundation/Director.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQGameResources.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/progress/BQGameProgress.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using Entries = std::vector<std::string>;

namespace {

// The level's queue entries must all name this list; describe turns an entry from another one into
// a "wrong list" text.
const char* const kLevelList = "gameScene.common.assets.plist";
// These five ids serve twice: SetUp writes them into the upgrades list, and the reinforcement
// cases activate them by the same text.
const char* const kPitLord = "BQ7_UPGRADE_REINFORCEMENT_ATTK_PIT_LORD";
const char* const kFlamingTridents = "BQ7_UPGRADE_REINFORCEMENT_ATTK_FLAMING_TRIDENTS";
const char* const kHellionTridents = "BQ7_UPGRADE_REINFORCEMENT_ATTK_HELLION_TRIDENTS";
const char* const kDemonGuards = "BQ7_UPGRADE_REINFORCEMENT_ATTK_DEMON_GUARDS";
const char* const kTrainedGoonies = "BQ7_UPGRADE_REINFORCEMENT_ATTK_TRAINED_GOONIES";

// Gives the group a single tower named after its key, so "BQ7_TOWER_ORC_DENTS" holds
// "BQ7_TOWER_ORC_DENTS_1". The texture is the part that shows up in the queue, as in
// "races/warmongers".
Value towerGroup(const std::string& key, const std::string& texture)
{
    return Value(ValueMap{{"type", Value(key)},
                          {"towers", Value(ValueVector{Value(key + "_1")})},
                          {"texture", Value(texture)}});
}

// The texture is what the queue names: "items_bomb" here becomes the entry "items/items_bomb". The
// "power" text is only derived from it, as "power_items_bomb".
Value powerUp(const std::string& id, const std::string& texture)
{
    return Value(ValueMap{{"type", Value(id)}, {"power", Value("power_" + texture)}, {"texture", Value(texture)}});
}

// A queue entry as text: "<group>/<member>" for a member, else the top-level group's name.
std::string describe(const Value& entry)
{
    const ValueMap& map = entry.asValueMap();
    // A malformed entry comes back as a text that matches no expected name, so the comparison of
    // whole queues fails and prints the reason in its place.
    if (map.at("plist").asString() != kLevelList) return "wrong list " + map.at("plist").asString();
    if (!map.at("vector_keys").asValueVector().empty()) return "unexpected vector_keys";
    const std::string member = map.at("group_key").asString();
    // An empty group_key marks a top-level entry such as "common". With group "races" and
    // group_key "warmongers" the result is "races/warmongers".
    return member.empty() ? map.at("asset_key").asString() : map.at("group").asString() + "/" + member;
}

// Four towers on three textures, a hero whose unit shares a tower's texture, two items, and the upgrades
// that choose the reinforcements.
class BQLoadingSceneGLTest : public bqtest::LevelGLTest {
protected:
    // The list is written before any index is looked up, since the tower, hero, item and upgrade
    // ids used by the tests are the ones defined in it.
    void SetUp() override
    {
        bqtest::LevelGLTest::SetUp();
        // Two groups share "warmongers", so four selected towers must give three race entries.
        // "fallen_ones" is also the hero's unit, which lets the order test see that the hero's
        // race is queued a second time.
        const ValueVector groups{towerGroup("BQ7_TOWER_SHADOW_ARCHERS", "warmongers"),
                                 towerGroup("BQ7_TOWER_ORC_DENTS", "warmongers"),
                                 towerGroup("BQ7_TOWER_ROCKET_RIDERS", "fallen_ones"),
                                 towerGroup("BQ7_TOWER_INFERNAL_ACOLYTE", "dark_army")};
        const ValueVector heroes{Value(ValueMap{{"type", Value("BQ7_HERO_VERUK")}, {"unit", Value("fallen_ones")}})};
        const ValueVector powers{powerUp("BQ7_POWER_UP_BOMB", "items_bomb"),
                                 powerUp("BQ7_POWER_UP_DRILL_MINE", "items_mine")};
        ValueVector upgrades;
        for (const char* id : {kPitLord, kFlamingTridents, kHellionTridents, kDemonGuards, kTrainedGoonies}) {
            upgrades.emplace_back(ValueMap{{"upgrade_type", Value(id)}, {"cost", Value(1)}});
        }
        ValueVector flags;
        // Flags exist for levels 0 to 3 only. The reinforcement cases ask for level 7 all the
        // same, as they look at nothing but the queue's names.
        for (int level = 0; level < 4; ++level) flags.emplace_back(ValueMap{{"level_index", Value(level)}});
        writeAssetPlist("metagame_settings.plist",
                        {{"towers", Value(ValueMap{{"tower_groups", Value(groups)}})},
                         {"heroes", Value(ValueMap{{"characters", Value(heroes)}})},
                         {"power_ups", Value(ValueMap{{"powers", Value(powers)}})},
                         {"upgrades", Value(ValueMap{{"upgrades", Value(upgrades)}})},
                         {"map", Value(ValueMap{{"flags", Value(flags)}})}});

        BQTowerMetagameData* towers = BQTowerMetagameData::getInstance();
        // The metagame data is a singleton, so a selection left by an earlier test would otherwise
        // add its races to the queue.
        towers->clearSelection();
        int slot = 0;
        for (const char* key : {"BQ7_TOWER_SHADOW_ARCHERS", "BQ7_TOWER_ORC_DENTS", "BQ7_TOWER_ROCKET_RIDERS",
                                "BQ7_TOWER_INFERNAL_ACOLYTE"}) {
            // The slots run from 0 to 3 in the order of this list, which is not the alphabetical
            // order the queue is expected to have.
            towers->setTowerSelected(towers->getTowerIndex(key), true, slot++);
        }
        BQGameHeroes* heroStore = BQGameHeroes::getInstance();
        heroStore->setSelectedHero(heroStore->getHeroIndex("BQ7_HERO_VERUK"));
        BQGamePowerUps* items = BQGamePowerUps::getInstance();
        // Deselects every item first, with -1 as the slot, so that exactly the two below are
        // chosen.
        for (const auto& config : items->getPowerUpConfigs()) items->setPowerUpSelected(config.first, false, -1);
        // The mine takes slot 0 and the bomb slot 1, the reverse of their order in the list. The
        // expected queue has the bomb first, which shows that the slots do not decide the order.
        items->setPowerUpSelected(items->getPowerUpIndex("BQ7_POWER_UP_DRILL_MINE"), true, 0);
        items->setPowerUpSelected(items->getPowerUpIndex("BQ7_POWER_UP_BOMB"), true, 1);
    }

    // The queue a level's loading scene fills as it is made.
    static Entries levelQueue(int level, int gameMode, std::initializer_list<const char*> activeUpgrades = {})
    {
        // Set before the scene is created, because the mode picks the end group while the queue is
        // being filled.
        BQGameProgress::getInstance()->setGameMode(gameMode);
        BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
        // Upgrades stay active in the singleton between calls, so a test that loops over several
        // cases needs each one to start from none.
        upgrades->refundAll();
        for (const char* id : activeUpgrades) upgrades->setUpgradeActive(upgrades->getUpgradeIndex(id), true);
        // Origin 0 means no scene is left and target 3 is the level. The scene is never run:
        // creating it is enough to fill the queue.
        BQLoadingScene* scene = BQLoadingScene::create(0, 3, {{"level", Value(level)}, {"openDoor", Value(true)}});
        // A fatal ASSERT can only stand in a function returning void, so this helper reports a
        // null scene with EXPECT and carries on.
        EXPECT_NE(scene, nullptr);
        Entries entries;
        for (const Value& entry : BQGameResources::getInstance()->getLoadQueue()) entries.push_back(describe(entry));
        return entries;
    }

    static Entries tail(const Entries& entries, size_t count)
    {
        // The count is capped at the size, so a queue that is too short gives a shorter list and a
        // failed comparison, not an iterator before the beginning. For 12 entries and a count of 3
        // it returns entries 9 to 11.
        return Entries(entries.end() - static_cast<long>(std::min(count, entries.size())), entries.end());
    }
};

// The positions fixed here are used by later tests: "common" is entry 0, the races 1 to 3, the
// hero's race 4, the items 5 and 6, the two powers 7 and 8, the level 9, the reinforcement 10 and
// the end group 11.
TEST_F(BQLoadingSceneGLTest, TheLevelQueueListsItsGroupsInOrder)
{
    EXPECT_EQ(levelQueue(1, 0),
              (Entries{"common", "races/dark_army", "races/fallen_ones", "races/warmongers", "races/fallen_ones",
                       "items/items_bomb", "items/items_mine", "power_soul_impact", "power_death_ray_coils", "level_1",
                       "reinforcement_demon_goonie", "end_game_campaign"}))
        << "towers sorted and once each; the hero's race apart although a tower queued it; items in store order";
}

TEST_F(BQLoadingSceneGLTest, NoHeroQueuesNoRaceForIt)
{
    // -1 stands for no hero chosen; SetUp had selected one.
    BQGameHeroes::getInstance()->setSelectedHero(-1);
    const Entries queue = levelQueue(1, 0);
    // Takes entries 1 to 4. With a hero, entry 4 would be "races/fallen_ones" again; without one
    // the first item moves up into its place.
    EXPECT_EQ(Entries(queue.begin() + 1, queue.begin() + 5),
              (Entries{"races/dark_army", "races/fallen_ones", "races/warmongers", "items/items_bomb"}))
        << "an empty member name would load the whole list's top level";
}

TEST_F(BQLoadingSceneGLTest, TheUpgradesChooseTheReinforcementGroups)
{
    // Each row lists the two entries expected just before the end group. The pit lord adds a group
    // of its own between the level and the other reinforcement, so "level_7" drops out of the last
    // three. Among the rest one group wins: either trident beats the upgrade it is paired with,
    // and the demon guards beat the trained goonies.
    const struct {
        std::initializer_list<const char*> active;
        Entries groups;
    } cases[] = {
        {{}, {"level_7", "reinforcement_demon_goonie"}},
        {{kPitLord}, {"reinforcement_pit_lord", "reinforcement_demon_goonie"}},
        {{kPitLord, kTrainedGoonies, kFlamingTridents}, {"reinforcement_pit_lord", "reinforcement_flaming_trident"}},
        {{kDemonGuards, kHellionTridents}, {"level_7", "reinforcement_hellion_trident"}},
        {{kTrainedGoonies, kDemonGuards}, {"level_7", "reinforcement_demon_guard"}},
        {{kTrainedGoonies}, {"level_7", "reinforcement_improved_goonie"}},
    };
    for (const auto& test : cases) {
        const Entries queue = levelQueue(7, 0, test.active);
        Entries expected = test.groups;
        // Game mode 0 is used for every row, so the end group is the same and is added once here.
        expected.push_back("end_game_campaign");
        EXPECT_EQ(tail(queue, 3), expected) << test.active.size() << " upgrades";
    }
}

TEST_F(BQLoadingSceneGLTest, TheGameModeChoosesTheEndGroup)
{
    EXPECT_EQ(tail(levelQueue(2, 1), 1), Entries{"end_game_campaign_heroic"});
    EXPECT_EQ(tail(levelQueue(2, 2), 1), Entries{"end_game_campaign_iron"});
    // With mode 5 the queue simply stops after the reinforcement, so that is the last entry.
    EXPECT_EQ(tail(levelQueue(2, 5), 1), Entries{"reinforcement_demon_goonie"}) << "an unknown mode adds nothing";
}

TEST_F(BQLoadingSceneGLTest, AMissingLevelNumberReadsAsZero)
{
    BQLoadingScene::create(0, 3, {});
    const std::vector<Value>& queue = BQGameResources::getInstance()->getLoadQueue();
    // Fatal, since the next line reads index 9. Nine entries come before the level: one common,
    // three races, the hero's race, two items and two powers.
    ASSERT_EQ(queue.size(), 12u);
    EXPECT_EQ(describe(queue[9]), "level_0");
}

// Each step loads one entry on the next frame at the earliest; after the last the level opens, carrying the
// alerts that reached the loading scene. Missing groups are logged and skipped.
TEST_F(BQLoadingSceneGLTest, LoadsOneEntryPerStepThenOpensTheLevel)
{
    // Two sheets whose frames act as markers: the HUD's frame appears when "common" is loaded, the
    // stage's when "level_3" is.
    writeSheet("BQ7/stage.plist", "stage.png", {{"Stage_3.png", 8, 6}});
    writeSheet("BQ7/gui.plist", "gui.png", {{"hud_background.png", 8, 4}});
    writeAssetPlist(kLevelList, {{"common", Value(ValueMap{{"textures", Value(ValueMap{{"BQ7/gui.plist", Value(ValueMap{})}})}})},
                                 {"level_3", Value(ValueMap{{"textures", Value(ValueMap{{"BQ7/stage.plist", Value(ValueMap{})}})}})},
                                 {"races", Value(ValueMap{{"warmongers", Value(ValueMap{})}})}});
    runLevelScene();
    engine::Director* director = engine::Director::getInstance();
    BQGameResources* resources = BQGameResources::getInstance();
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    // Per frame: the load index, and whether the HUD's and the stage's frames are loaded.
    struct Step {
        int index;
        bool hud;
        bool stage;
    };
    std::vector<Step> steps;

    // Started before the scene is created, so the log holds everything written from the making of
    // the queue up to the switch.
    bqtest::CaptureStdout out;
    BQLoadingScene* loading = BQLoadingScene::create(0, 3, {{"level", Value(3)}, {"openDoor", Value(false)}});
    director->replaceScene(loading);
    // Read before any frame runs; it limits the loop below to three frames per entry, so a scene
    // that never switches ends in a failed check and not in an endless loop.
    const int size = static_cast<int>(resources->getLoadQueue().size());
    // The loading scene is entered on the first frame; the level on the frame after the last entry.
    for (int frame = 0; frame < 3 * size && dynamic_cast<BQGameplayScene*>(director->getRunningScene()) == nullptr;
         ++frame) {
        // By frame 2 the scene is entered and still has entries to load, so the alerts reach it
        // midway and have to survive until the level is made.
        if (frame == 2) {
            loading->addCloudAlert();
            loading->addVersionAlert();
        }
        bqtest::runFrames(1, 1.0f / 60);
        // Noted after each frame, so the checks below can compare the load index with the frames
        // present at the same moment.
        steps.push_back({resources->getLoadIndex(), frames->getSpriteFrameByName("hud_background.png") != nullptr,
                         frames->getSpriteFrameByName("Stage_3.png") != nullptr});
    }
    // Capturing ends before the checks, because the messages of failed expectations also go to
    // stdout and would be swallowed.
    const std::string log = out.finish();

    ASSERT_EQ(size, 12);
    // Thirteen is one frame for entering the scene plus one for each of the twelve entries.
    ASSERT_GE(steps.size(), 13u) << "no faster than one entry per frame";
    int previous = 0;
    for (size_t frame = 0; frame < steps.size(); ++frame) {
        // The index may stand still for a frame but must not jump by two.
        EXPECT_LE(steps[frame].index - previous, 1) << "frame " << frame;
        // The index counts finished entries: "common" is at position 0 and so present from index
        // 1, while "level_3" at position 9 is present from index 10. Comparing the two booleans
        // also catches a sheet that is loaded too early.
        EXPECT_EQ(steps[frame].hud, steps[frame].index >= 1) << "\"common\" is entry 1; frame " << frame;
        EXPECT_EQ(steps[frame].stage, steps[frame].index >= 10) << "\"level_3\" is entry 10; frame " << frame;
        previous = steps[frame].index;
    }
    EXPECT_EQ(resources->getLoadIndex(), size);
    auto* level = dynamic_cast<BQGameplayScene*>(director->getRunningScene());
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getLevel(), 3);
    EXPECT_TRUE(level->showCloudLoadOnEnter);
    EXPECT_TRUE(level->showVersionAlertOnEnter);
    // The crash reporter's scene key (kept out of the log) named the loading scene, then the level.
    std::vector<std::string> sceneKeys;
    for (const std::string& call : platform().getCalls()) {
        // rfind with position 0 matches only at the start of the text, which makes it a prefix
        // test.
        if (call.rfind("crash value scene = ", 0) == 0) sceneKeys.push_back(call);
    }
    // Fatal, because the next check steps back two from the end. Only the last two keys count, as
    // scenes run earlier have set theirs too.
    ASSERT_GE(sceneKeys.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(sceneKeys.end() - 2, sceneKeys.end()),
              (std::vector<std::string>{"crash value scene = loading", "crash value scene = level"}));
    EXPECT_NE(log.find("has no group power_soul_impact"), std::string::npos);
    EXPECT_NE(log.find("has no group fallen_ones"), std::string::npos);
}

TEST_F(BQLoadingSceneGLTest, EveryQueuedGroupsSheetsAreReadAheadAsTheQueueIsMade)
{
    // The fourth sheet belongs to "level_2", which a queue for level 3 does not name.
    const std::vector<std::pair<std::string, std::string>> sheets = {
        {"BQ7/gui.plist", "hud_background.png"}, {"BQ7/stage.plist", "Stage_3.png"},
        {"BQ7/warmongers.plist", "tower.png"},   {"BQ7/other_stage.plist", "Stage_2.png"},
    };
    // Cuts the four characters of "BQ7/" from the front and the six of ".plist" from the end, ten
    // in all. "BQ7/gui.plist" has 13 characters, which leaves 3 and gives "gui.png".
    for (const auto& sheet : sheets) writeSheet(sheet.first, sheet.first.substr(4, sheet.first.size() - 10) + ".png",
                                                {{sheet.second, 8, 4}});
    const auto textures = [](const char* sheet) {
        return Value(ValueMap{{"textures", Value(ValueMap{{sheet, Value(ValueMap{})}})}});
    };
    // A top-level group, a member of a group, and a group the queue does not name.
    writeAssetPlist(kLevelList, {{"common", textures("BQ7/gui.plist")},
                                 {"level_3", textures("BQ7/stage.plist")},
                                 {"level_2", textures("BQ7/other_stage.plist")},
                                 {"races", Value(ValueMap{{"warmongers", textures("BQ7/warmongers.plist")}})}});
    bqtest::CaptureStdout out;
    BQLoadingScene* loading = BQLoadingScene::create(0, 3, {{"level", Value(3)}, {"openDoor", Value(false)}});
    ASSERT_NE(loading, nullptr);
    (void)out.finish();
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    // Reading ahead must not count as loading: the sheets are prefetched while the load index is
    // still at the start.
    EXPECT_EQ(BQGameResources::getInstance()->getLoadIndex(), 0) << "nothing loaded yet";
    EXPECT_TRUE(frames->isSpriteFramesWithFilePrefetched("BQ7/gui.plist"));
    EXPECT_TRUE(frames->isSpriteFramesWithFilePrefetched("BQ7/stage.plist"));
    EXPECT_TRUE(frames->isSpriteFramesWithFilePrefetched("BQ7/warmongers.plist"));
    // The counter-check: reading ahead the whole list, and not just the queued groups, would pass
    // the three lines above but fail here.
    EXPECT_FALSE(frames->isSpriteFramesWithFilePrefetched("BQ7/other_stage.plist"));
}

// Runs frames until the running scene is no longer the loading scene (at most the limit); the frames run.
int runUntilSwitched(BQLoadingScene* loading, int limit = 60)
{
    engine::Director* director = engine::Director::getInstance();
    int frames = 0;
    // A replaced scene takes over only when a frame runs, so before the first one the running
    // scene is still the old one. Without the "frames < 1" part the loop would end at once. A
    // return value equal to the limit can mean that no switch happened.
    while (frames < limit && (director->getRunningScene() == loading || frames < 1)) {
        bqtest::runFrames(1, 1.0f / 60);
        ++frames;
    }
    return frames;
}

TEST_F(BQLoadingSceneGLTest, ALevelAskedToOpenTheDoorArrivesBehindDoorsThatSlideApart)
{
    runLevelScene();
    engine::Director* director = engine::Director::getInstance();
    // The same level is loaded twice, with only openDoor differing, so the door found or missing
    // among its children can come from nothing else.
    for (const bool openDoor : {true, false}) {
        BQLoadingScene* loading =
            BQLoadingScene::create(0, 3, {{"level", Value(2)}, {"openDoor", Value(openDoor)}});
        director->replaceScene(loading);
        // The level's queue takes at least a frame per entry, so the limit is raised well above
        // the default 60.
        runUntilSwitched(loading, 120);
        auto* level = dynamic_cast<BQGameplayScene*>(director->getRunningScene());
        ASSERT_NE(level, nullptr);
        BQLoadingLayer* door = nullptr;
        for (engine::Node* child : level->getChildren()) {
            if (auto* found = dynamic_cast<BQLoadingLayer*>(child)) door = found;
        }
        if (!openDoor) {
            EXPECT_EQ(door, nullptr) << "the direct road enters without the door";
            continue;
        }
        ASSERT_NE(door, nullptr);
        EXPECT_EQ(door->getLocalZOrder(), 120);
        // Neither an origin nor a target: this door only slides open over a level that is already
        // running.
        EXPECT_EQ(door->getOrigin(), BQLoadingScene::kNone);
        EXPECT_EQ(door->getTarget(), BQLoadingScene::kNone);
        // Held so that it outlives its removal from the level; without this reference getParent
        // could be called on a freed node.
        door->retain();
        bqtest::runFrames(30, 1.0f / 60);
        EXPECT_EQ(door->getParent(), nullptr) << "the opened door goes";
        door->release();
        EXPECT_EQ(director->getRunningScene(), level) << "an opening door replaces nothing";
    }
}

TEST_F(BQLoadingSceneGLTest, TheMainScreenQueuesNothingSwitchesAtOnceAndDropsTheAlerts)
{
    runLevelScene();
    // Unloading goes through the queue the scene before has left, so it is emptied here to keep
    // the number of frames small.
    BQGameResources::getInstance()->getLoadQueue().clear();
    BQLoadingScene* loading = BQLoadingScene::create(3, 1, {});
    ASSERT_NE(loading, nullptr);
    loading->addCloudAlert();
    loading->addVersionAlert();
    engine::Director::getInstance()->replaceScene(loading);
    // Entered, one unloading step on the empty queue, one loading step on the empty queue.
    EXPECT_LE(runUntilSwitched(loading), 6);
    auto* title = dynamic_cast<BQMainScreen*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(title, nullptr);
    // Both alerts were added above, so false here means they were dropped on the way and not that
    // none were asked for.
    EXPECT_FALSE(title->showCloudLoadOnEnter);
    EXPECT_FALSE(title->showVersionAlertOnEnter);
}

// Whether the animation descriptions are emptied depends only on there being a scene left, not on the
// queue it left.
TEST_F(BQLoadingSceneGLTest, AnySceneLeftEmptiesTheAnimationFilesAndOriginZeroKeepsThem)
{
    for (int origin : {0, 2}) {
        runLevelScene();
        // Empty for both origins, so the origin is the only thing that can explain a different
        // outcome.
        BQGameResources::getInstance()->getLoadQueue().clear();
        // A single marker entry: origin 2 must remove it and origin 0 must leave it.
        BQGameSettings::getInstance()->animationFiles["unit.plist"] = Value(ValueMap{});
        BQLoadingScene* loading = BQLoadingScene::create(origin, 1, {});
        engine::Director::getInstance()->replaceScene(loading);
        runUntilSwitched(loading);
        EXPECT_EQ(BQGameSettings::getInstance()->animationFiles.empty(), origin != 0) << "origin " << origin;
    }
}

TEST_F(BQLoadingSceneGLTest, TheLevelLeftIsUnloadedAndTheMapOpensWithTheVersionAlert)
{
    writeSheet("BQ7/stage.plist", "stage.png", {{"Stage_3.png", 8, 6}});
    writeSheet("BQ7/map.plist", "map.png", {{"map_background.png", 8, 6}});
    writeSheet("BQ7/flags.plist", "flags.png", {{"map_flag.png", 4, 4}});
    const auto textures = [](const char* sheet) {
        return Value(ValueMap{{"textures", Value(ValueMap{{sheet, Value(ValueMap{})}})}});
    };
    writeAssetPlist(kLevelList, {{"level_3", textures("BQ7/stage.plist")}});
    writeAssetPlist("mapScene.assets.plist",
                    {{"common", textures("BQ7/map.plist")},
                     {"textures", Value(ValueMap{{"flags", textures("BQ7/flags.plist")}})}});
    runLevelScene();
    // Really loads the level's group, and the check below confirms its frame is there. Otherwise
    // finding no frame after the switch would prove nothing.
    loadGameAssetsFromFile(kLevelList, "level_3");
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    ASSERT_NE(frames->getSpriteFrameByName("Stage_3.png"), nullptr);
    // Held by reference: first it is given what the level had loaded, and after the switch the
    // same vector shows what the map has queued.
    std::vector<Value>& queue = BQGameResources::getInstance()->getLoadQueue();
    queue.assign({BQLoadingScene::makeLoadEntry(kLevelList, "level_3", {}, "", "")});

    BQLoadingScene* loading = BQLoadingScene::create(3, 2, {{"level", Value(3)}});
    ASSERT_NE(loading, nullptr);
    loading->addCloudAlert();
    loading->addVersionAlert();
    engine::Director::getInstance()->replaceScene(loading);
    runUntilSwitched(loading);
    EXPECT_EQ(frames->getSpriteFrameByName("Stage_3.png"), nullptr) << "the level's groups are unloaded";
    auto* map = dynamic_cast<BQMapScene*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(map, nullptr);
    Entries entries;
    for (const Value& entry : queue) {
        const ValueMap& fields = entry.asValueMap();
        // The expected entries fill either asset_key or group, so joining the two gives "common/"
        // for a top-level group and "textures/flags" for a member.
        entries.push_back(fields.at("plist").asString() + ":" + fields.at("asset_key").asString() +
                          fields.at("group").asString() + "/" + fields.at("group_key").asString());
    }
    EXPECT_EQ(entries, (Entries{"mapScene.assets.plist:common/", "mapScene.assets.plist:textures/flags"}));
    EXPECT_NE(frames->getSpriteFrameByName("map_flag.png"), nullptr);
    // The alert is looked for only after the map has run a few frames.
    bqtest::runFrames(3, 1.0f / 60);
    EXPECT_NE(map->getUILayer()->getChildByName("dialog_version_alert"), nullptr) << "the version alert wins over the cloud one";
}

TEST_F(BQLoadingSceneGLTest, AnUnknownTargetIsAnErrorAndOpensTheMainScreen)
{
    runLevelScene();
    bqtest::CaptureStdout out;
    // Target 7 matches no scene; the scene is still created, and the error is looked for in the
    // log after the switch.
    BQLoadingScene* loading = BQLoadingScene::create(0, 7, {});
    engine::Director::getInstance()->replaceScene(loading);
    runUntilSwitched(loading);
    EXPECT_NE(dynamic_cast<BQMainScreen*>(engine::Director::getInstance()->getRunningScene()), nullptr);
    EXPECT_NE(out.finish().find("ERROR: BQLoadingScene: no scene of kind 7"), std::string::npos);
}

TEST_F(BQLoadingSceneGLTest, ForegroundWhileLoadingSyncsNothing)
{
    runLevelScene();
    BQLoadingScene* loading = BQLoadingScene::create(0, 1, {});
    // Capturing starts after create, so whatever the creation prints is not mistaken for output of
    // the foreground call.
    bqtest::CaptureStdout out;
    loading->onEnterForeground();
    EXPECT_EQ(out.finish(), "");
}

} // namespace
