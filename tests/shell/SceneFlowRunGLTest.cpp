// The road between the title, the map and the levels in the level runner, in the test's own process, on the
// sample content: the pause menu's exit closes the doors and the loading scene brings the map, whose flag leads
// back into the level; a confirmed restart is a fresh level; the title starts a fresh campaign on its first
// level and a further one on the map.
#include "shell/LevelRunner.h"

#include "engine/foundation/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/map/BQLoadingLayer.h"
#include "game/progress/BQGameCampaign.h"
#include "tests/shell/Pictures.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Start = AppDelegate::Options::Start;

// Screen points (design points, y up) of what the scripts tap. The pause menu and its question are centred on
// the screen; their panels (477 x 256 and 484 x 264) are anchored at their middles.
const char* const kPauseButton = "991 732";
const char* const kExit = "432 392";
const char* const kRestart = "592 392";
const char* const kYes = "619 322";
// The flags at their "position" on the map, and the title's start button.
const char* const kLevelZeroFlag = "300 420";
const char* const kLevelOneFlag = "560 450";
const char* const kStart = "512 230";
// The quit question's OK: its panel (484 x 264) rests centred on the screen, the button 240, 70 into it.
const char* const kQuitOk = "510 322";

const std::string kDoorSheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Loading/loading_doors";
const std::string kMenuSheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Common/ui_common";

bool hasDoor(engine::Node* scene)
{
    for (engine::Node* child : scene->getChildren()) {
        if (dynamic_cast<BQLoadingLayer*>(child) != nullptr) return true;
    }
    return false;
}

// Level 0 done and level 1 open, so the map shows both flags.
void openLevelOne()
{
    BQGameCampaign::getInstance()->setLevelStatus(0, BQGameCampaign::kCompleted);
    BQGameCampaign::getInstance()->setLevelStatus(1, BQGameCampaign::kPending);
}

class SceneFlowRunGLTest : public ::testing::Test {
protected:
    void SetUp() override { engine::FileUtilsLinux::setResourceRoot(BQ_SOURCE_ASSETS); }

    int run(Start start, const std::string& script, const std::function<void(int, BQGameplayScene*)>& hook = nullptr)
    {
        LevelRunner::Options options;
        options.start = start;
        options.seed = 3;
        options.scriptPath = _dir.write("script.txt", script);
        options.reportPath = _dir.file("report.plist");
        LevelRunner runner(options);
        if (hook) runner.setFrameHook(hook);
        bqtest::CaptureStdout out;
        const int status = runner.run();
        _log = out.finish();
        _report = engine::FileUtils::getInstance()->getValueMapFromFile(options.reportPath);
        return status;
    }

    // The scene changes of the report: "kind" or "kind level" for a level.
    std::vector<std::string> scenes() const
    {
        std::vector<std::string> kinds;
        const auto found = _report.find("scene_changes");
        if (found == _report.end()) return kinds;
        for (const engine::Value& change : found->second.asValueVector()) {
            const engine::ValueMap& map = change.asValueMap();
            std::string kind = map.at("kind").asString();
            if (kind == "level") kind += " " + std::to_string(map.at("level").asInt());
            kinds.push_back(kind);
        }
        return kinds;
    }

    const engine::ValueMap& change(size_t index) const
    {
        return _report.at("scene_changes").asValueVector().at(index).asValueMap();
    }

    bqtest::TempDir _dir;
    engine::ValueMap _report;
    std::string _log;
};

TEST_F(SceneFlowRunGLTest, ExitClosesTheDoorsTheMapArrivesAndLevelOnesFlagLeadsBack)
{
    const std::string door = _dir.file("door.png");
    const std::string script = std::string("60 tap ") + kPauseButton + "\n90 tap " + kExit + "\n120 tap " + kYes +
                               "\n156 screenshot " + door + "\n300 tap " + kLevelOneFlag + "\n450 end\n";
    ASSERT_EQ(run(Start::Level, script, [](int frame, BQGameplayScene*) {
                  if (frame == 0) openLevelOne();
              }),
              0)
        << _log;
    EXPECT_EQ(scenes(), (std::vector<std::string>{"loading", "level 1", "loading", "map", "loading", "level 1"}))
        << _log;
    ASSERT_GE(scenes().size(), 6u);
    // The doors shut 0.56 s after the answer, one step after the tap.
    EXPECT_GE(change(2).at("frame").asInt(), 121 + 33);
    EXPECT_LE(change(2).at("frame").asInt(), 121 + 36);
    EXPECT_GT(change(5).at("frame").asInt(), 300);

    // Both leaves cover the screen, away from their iron, the tip and the skull.
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(door, picture));
    const uint32_t wood = bqtest::sheetFrameMiddle(kDoorSheet + ".plist", kDoorSheet + ".png", "loading_door.png");
    ASSERT_NE(wood, 0u);
    for (const auto& [x, y] : {std::make_pair(100, 300), std::make_pair(100, 500), std::make_pair(1000, 500)}) {
        EXPECT_EQ(bqtest::pixelAt(picture, x, picture.height - 1 - y), wood) << x << "," << y;
    }

    // The loading scene let level 1's groups go before loading the map's.
    const size_t loading = _log.find("LevelRunner: frame " + std::to_string(change(2).at("frame").asInt()) +
                                     ": loading scene");
    ASSERT_NE(loading, std::string::npos) << _log;
    const size_t unloaded = _log.find("game_unload_assets_single_sound = arrow_release.caf", loading);
    const size_t map = _log.find(": map scene", loading);
    EXPECT_NE(unloaded, std::string::npos);
    EXPECT_LT(unloaded, map);
    EXPECT_EQ(_report.at("outcome").asString(), "running");
}

TEST_F(SceneFlowRunGLTest, ARestartIsAFreshLevelWithTheStateOfAFirstStart)
{
    const std::string script =
        std::string("60 tap ") + kPauseButton + "\n90 tap " + kRestart + "\n120 tap " + kYes + "\n200 end\n";
    ASSERT_EQ(run(Start::Level, script), 0) << _log;
    ASSERT_EQ(scenes(), (std::vector<std::string>{"loading", "level 1", "level 1"})) << "no door, no loading";
    EXPECT_EQ(change(2).at("state_hash").asString(), change(1).at("state_hash").asString());
    EXPECT_EQ(change(2).at("frame").asInt(), 120);
    EXPECT_EQ(_report.at("outcome").asString(), "running");
    EXPECT_EQ(_report.at("interface").asValueMap().at("pause_menu").asBool(), false);
}

TEST_F(SceneFlowRunGLTest, TheTitleStartsAFreshCampaignOnItsFirstLevelBehindTheDoors)
{
    const std::string door = _dir.file("door.png");
    bool firstPlay = false;
    int arrived = -1;
    int opened = -1;
    const std::string script = std::string("10 tap ") + kStart + "\n43 screenshot " + door + "\n200 end\n";
    ASSERT_EQ(run(Start::Title, script,
                  [&](int frame, BQGameplayScene* scene) {
                      if (scene == nullptr) return;
                      firstPlay = BQGameCampaign::getInstance()->isFirstPlay();
                      if (arrived < 0) arrived = frame;
                      if (opened < 0 && !hasDoor(scene)) opened = frame;
                  }),
              0)
        << _log;
    EXPECT_EQ(scenes(), (std::vector<std::string>{"title", "loading", "level 0"}));
    EXPECT_EQ(change(0).at("frame").asInt(), 0);
    EXPECT_TRUE(firstPlay);
    EXPECT_EQ(_report.at("errors").asInt(), 0) << _log;
    // The level's opening door goes 0.37 s after the level came: 23 steps of 1/60 s after the first, which
    // starts its actions and takes no time.
    ASSERT_GE(arrived, 0);
    EXPECT_EQ(opened - arrived, 24);

    // The closing door shut over the title: wood above and below the middle, and the tip on its plate.
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(door, picture));
    const auto at = [&picture](int x, int y) { return bqtest::pixelAt(picture, x, picture.height - 1 - y); };
    const uint32_t wood = bqtest::sheetFrameMiddle(kDoorSheet + ".plist", kDoorSheet + ".png", "loading_door.png");
    const uint32_t plate =
        bqtest::sheetFrameMiddle(kDoorSheet + ".plist", kDoorSheet + ".png", "loading_door_tip_container.png");
    ASSERT_NE(wood, 0u);
    for (const auto& [x, y] : {std::make_pair(100, 300), std::make_pair(100, 500), std::make_pair(1000, 450)}) {
        EXPECT_EQ(at(x, y), wood) << x << "," << y;
    }
    EXPECT_EQ(at(180, 172), plate);
    int ink = 0;
    for (int x = 200; x < 820; ++x) {
        for (int y = 195; y < 215; ++y) {
            if (at(x, y) != plate && (at(x, y) >> 24) < 200) ++ink;
        }
    }
    EXPECT_GT(ink, 100) << "the tip's letters on the plate";
}

TEST_F(SceneFlowRunGLTest, TheTitlesBackKeyAsksToQuitAndItsOkEndsTheRunWithItsReport)
{
    const std::string question = _dir.file("question.png");
    const std::string script = std::string("10 back\n40 screenshot ") + question + "\n45 tap 100 100\n46 tap " +
                               kStart + "\n60 tap " + kQuitOk + "\n600 end\n";
    ASSERT_EQ(run(Start::Title, script), 0) << _log;
    EXPECT_EQ(scenes(), (std::vector<std::string>{"title"})) << "the taps under the question reached nothing";
    // OK's callback runs on the action step of the tap's own frame.
    EXPECT_NE(_log.find("LevelRunner: frame 60: the game quit"), std::string::npos) << _log;
    EXPECT_EQ(_report.at("end_frame").asInt(), 61);
    EXPECT_EQ(_report.at("outcome").asString(), "no_level");
    EXPECT_EQ(_report.at("interface").asValueMap().at("running_scene").asValueMap().at("kind").asString(),
              "main_screen");
    EXPECT_EQ(_report.at("errors").asInt(), 0) << _log;

    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(question, picture));
    const uint32_t panel =
        bqtest::sheetFrameMiddle(kMenuSheet + ".plist", kMenuSheet + ".png", "ui_common_background.png");
    ASSERT_NE(panel, 0u);
    // Beside the text and the buttons, inside the panel (270 to 754 across, 252 to 516 up).
    EXPECT_EQ(bqtest::pixelAt(picture, 300, picture.height - 1 - 300), panel);
    EXPECT_EQ(bqtest::pixelAt(picture, 285, picture.height - 1 - 400), panel);
}

TEST_F(SceneFlowRunGLTest, TheTitleTakesAFurtherCampaignToTheMapAndAFlagIntoItsLevel)
{
    const std::string script =
        std::string("10 tap ") + kStart + "\n200 tap " + kLevelOneFlag + "\n400 end\n";
    ASSERT_EQ(run(Start::Title, script, [](int frame, BQGameplayScene*) {
                  if (frame == 0) openLevelOne();
              }),
              0)
        << _log;
    EXPECT_EQ(scenes(), (std::vector<std::string>{"title", "loading", "map", "loading", "level 1"}));
    EXPECT_EQ(_report.at("outcome").asString(), "running");
    EXPECT_EQ(_report.at("errors").asInt(), 0) << _log;
}

TEST_F(SceneFlowRunGLTest, OnTheMapLevelCommandsWaitForALevelAndAFlagLeadsIntoTheFirstLevel)
{
    const std::string script = std::string("1 call_wave\n2 tower 0 upgrade_tower arrow_tower_1\n100 tap ") +
                               kLevelZeroFlag + "\n300 end\n";
    ASSERT_EQ(run(Start::Map, script), 0) << _log;
    EXPECT_NE(_log.find("LevelRunner: frame 1: line 1: call_wave needs a running level"), std::string::npos) << _log;
    EXPECT_NE(_log.find("LevelRunner: frame 2: line 2: tower needs a running level"), std::string::npos);
    EXPECT_EQ(scenes(), (std::vector<std::string>{"loading", "map", "loading", "level 0"}));
}

TEST_F(SceneFlowRunGLTest, ARunThatNeverReachesALevelSaysSo)
{
    ASSERT_EQ(run(Start::Map, "100 end\n"), 0) << _log;
    EXPECT_EQ(scenes(), (std::vector<std::string>{"loading", "map"}));
    EXPECT_EQ(_report.at("outcome").asString(), "no_level");
    EXPECT_EQ(_report.at("end_frame").asInt(), 100);
}

} // namespace
