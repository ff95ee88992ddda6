// The road between the title, the map and the levels in the level runner, in the test's own process, on the
// sample content: the pause menu's exit closes the doors and the loading scene brings the map, whose flag leads
// back into the level; a confirmed restart is a fresh level; the title starts a fresh campaign on its first
// level and a further one on the map.
#include "shell/LevelRunner.h"

#include "engine/foundation/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "game/app/BQGameDifficulty.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQQuickMenu.h"
#include "game/gui/BQQuickMenuItem.h"
#include "game/map/BQLoadingLayer.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"
#include "tests/engine/platform/network/TestHttpServer.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/TitleAnswers.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using bqtest::answeredFirst;
using bqtest::kAnswered;
using bqtest::kConfirm;
using bqtest::kLastYear;
using bqtest::kSplashFrames;
using bqtest::kYearButton;
using Start = AppDelegate::Options::Start;

// Screen points (design points, y up) of what the scripts tap. The pause menu and its question are centred on
// the screen; their panels (477 x 256 and 484 x 264) are anchored at their middles.
const char* const kPauseButton = "991 732";
const char* const kExit = "432 392";
const char* const kRestart = "592 392";
const char* const kYes = "619 322";
// Where the flags show, by where the map's view goes (flag 0 at (330, 300) on the map, flag 1 at (700, 400), the
// dummy flag 99 at (1000, 520), the region "dwarves" at (800, 400) with the regions' zoom 0.85; the map picture's
// lower-left corner at (-1000.5, -818.5) in the camera, which keeps the view on the map):
// a fresh campaign centres on flag 0, and the view stops at the map's lower-left corner;
const char* const kLevelZeroFlag = "330 300";
// back from a level with level 1 waiting, the view centres on flag 1 at zoom 1;
const char* const kLevelOneFlag = "512 384";
// from the title with level 1 waiting, on "dwarves" at 0.85, the view stopped at the map's lower edge:
// (712 + 0.85 (700 - 1000.5), 695.725 + 0.85 (400 - 818.5));
const char* const kLevelOneFlagFromTitle = "457 340";
// with level 1 won and level 2 and the dummy level 99 waiting, on flag 2 at (560, 640), the next level to play, at
// zoom 1, the view then moved by (-64, 24), the least that takes flag 0 from under the Heroes button and flag 1
// from under the Upgrades button: (888 + 700 - 1000.5, 586 + 400 - 818.5).
const char* const kLevelOneFlagBesideLevelTwo = "587 167";
// The start button at rest, under the picture's centre; the title hands over to the door 0.5 s after the tap.
const char* const kStart = "522 165";
// The stage briefing's play button and its iron mode button (the panel settles centred 9 points above the middle),
// and the hard portrait of the difficulty choice.
const char* const kPlay = "510 140";
const char* const kIron = "266 298";
const char* const kHard = "633 335";
// The birth-date dialog's month button (left of the year button) and March in its opened list.
const char* const kMonthButton = "439 434";
const char* const kMarch = "439 299";
// The quit question's OK: its panel (484 x 264) rests centred on the screen, the button 240, 70 into it.
const char* const kQuitOk = "510 322";

const std::string kTitleSheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/MainScreen/main_screen";
// The news button once it has come down (1024 - 85 - 25, 768 + 90 - 150).
const char* const kNewsButton = "914 708";
const std::string kDoorSheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Loading/loading_doors";
const std::string kMenuSheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Common/ui_common";
const std::string kMapSheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Map/map_scene";
const std::string kBriefingSheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Map/map_levelselect";

bool hasDoor(engine::Node* scene)
{
    for (engine::Node* child : scene->getChildren()) {
        if (dynamic_cast<BQLoadingLayer*>(child) != nullptr) return true;
    }
    return false;
}

// Level 0 done and level 1 open, so the map shows both flags; a flag's tap opens the briefing alone.
void openLevelOne()
{
    BQGameCampaign::getInstance()->setLevelStatus(0, BQGameCampaign::kCompleted);
    BQGameCampaign::getInstance()->setLevelStatus(1, BQGameCampaign::kPending);
    BQGameDifficulty::getInstance()->setShowDifficultySettings(false);
}

class SceneFlowRunGLTest : public ::testing::Test {
protected:
    void SetUp() override { engine::FileUtilsLinux::setResourceRoot(BQ_SOURCE_ASSETS); }

    int run(Start start, const std::string& script, const std::function<void(int, BQGameplayScene*)>& hook = nullptr,
            const std::string& saveFolder = "")
    {
        LevelRunner::Options options;
        options.saveFolder = saveFolder;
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
                               "\n156 screenshot " + door + "\n300 tap " + kLevelOneFlag + "\n330 tap " + kPlay +
                               "\n480 end\n";
    // A folder of the test's own, to read the crash-key record from.
    const std::string save = _dir.file("save") + "/";
    ASSERT_EQ(run(
                  Start::Level, script,
                  [](int frame, BQGameplayScene*) {
                      if (frame == 0) openLevelOne();
                  },
                  save),
              0)
        << _log;
    EXPECT_EQ(scenes(), (std::vector<std::string>{"loading", "level 1", "loading", "map", "loading", "level 1"}))
        << _log;
    ASSERT_GE(scenes().size(), 6u);
    // The doors shut 0.56 s after the answer, one step after the tap.
    EXPECT_GE(change(2).at("frame").asInt(), 121 + 33);
    EXPECT_LE(change(2).at("frame").asInt(), 121 + 36);
    EXPECT_GT(change(5).at("frame").asInt(), 330);

    // Both leaves cover the screen, away from their iron, the tip and the skull.
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(door, picture));
    const uint32_t wood = bqtest::sheetFrameMiddle(kDoorSheet + ".plist", kDoorSheet + ".png", "loading_door.png");
    ASSERT_NE(wood, 0u);
    for (const auto& [x, y] : {std::make_pair(100, 300), std::make_pair(100, 500), std::make_pair(1000, 500)}) {
        EXPECT_EQ(bqtest::pixelAt(picture, x, picture.height - 1 - y), wood) << x << "," << y;
    }

    // The loading scene let level 1's groups go before loading the map's: the crash-key record (the keys stay
    // out of the log) has the unload between the second loading scene and the map.
    const std::string keys = bqtest::TempDir::read(save + "crash_keys.txt");
    const size_t level = keys.find("scene = level\n");
    ASSERT_NE(level, std::string::npos) << keys;
    const size_t loading = keys.find("scene = loading\n", level);
    ASSERT_NE(loading, std::string::npos) << keys;
    const size_t unloaded = keys.find("game_unload_assets_single_sound = arrow_release.caf\n", loading);
    const size_t map = keys.find("scene = map\n", loading);
    EXPECT_NE(unloaded, std::string::npos) << keys;
    EXPECT_NE(map, std::string::npos) << keys;
    EXPECT_LT(unloaded, map) << keys;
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
    const std::string script = std::string("10 tap ") + kStart + "\n73 screenshot " + door + "\n230 end\n";
    ASSERT_EQ(run(Start::Title, answeredFirst(script),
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

TEST_F(SceneFlowRunGLTest, TheTitleShowsItsLogoAndStartAndItsNewsButtonOpensTheNewsPanelThatTheBackKeyCloses)
{
    bqtest::TestHttpServer server([](const bqtest::RecordedRequest&) {
        return bqtest::TestHttpServer::response(200, "OK", "<html><body>news</body></html>",
                                                "Content-Type: text/html\r\nSW_refresh_id: 4\r\n");
    });
    setenv("BQ7_NEWS_URL", server.url("/promonews/news/").c_str(), 1);
    // The side buttons come only once the privacy policy was accepted; an adult who did is not asked again.
    const std::string save = _dir.file("save");
    const engine::ValueMap birth{{"user_month", engine::Value(4)}, {"user_year", engine::Value(1990)}};
    ASSERT_TRUE(engine::FileUtils::getInstance()->writeToFile({{"campaign", engine::Value(engine::ValueMap{})},
                                                               {"user_age_consent", engine::Value(birth)},
                                                               {"accepted_privacy_policy", engine::Value(true)}},
                                                              _dir.file("save/save_data.plist")));
    const std::string title = _dir.file("title.png");
    const std::string script = std::to_string(kSplashFrames + 150) + " screenshot " + title + "\n" +
                               std::to_string(kSplashFrames + 160) + " tap " + kNewsButton + "\n" +
                               std::to_string(kSplashFrames + 200) + " end\n";
    const int status = run(Start::Title, script, nullptr, save);
    unsetenv("BQ7_NEWS_URL");
    ASSERT_EQ(status, 0) << _log;
    EXPECT_EQ(scenes(), (std::vector<std::string>{"title"}));
    EXPECT_TRUE(_report.at("interface").asValueMap().at("news_open").asBool()) << _log;
    EXPECT_TRUE(_report.at("interface").asValueMap().at("alerts").asValueVector().empty());
    const std::vector<bqtest::RecordedRequest> seen = server.requests();
    ASSERT_GE(seen.size(), 1u) << "the start-up's news request";
    EXPECT_EQ(seen[0].path.rfind("/promonews/news/bqz-appstore-iphone?sw_store=appstore&sw_platform=ios", 0), 0u)
        << seen[0].path;

    // The logo above the middle and the start button below it, the intro over.
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(title, picture));
    const auto at = [&picture](int x, int y) { return bqtest::pixelAt(picture, x, picture.height - 1 - y); };
    const uint32_t logo = bqtest::sheetFrameMiddle(kTitleSheet + ".plist", kTitleSheet + ".png", "main_menu_layers_logo.png");
    const uint32_t start =
        bqtest::sheetFrameMiddle(kTitleSheet + ".plist", kTitleSheet + ".png", "main_menu_layers_start_buttons.png");
    ASSERT_NE(logo, 0u);
    ASSERT_NE(start, logo);
    EXPECT_EQ(at(650, 540), logo);
    EXPECT_EQ(at(517, 560), logo);
    EXPECT_EQ(at(362, 204), start);
    EXPECT_EQ(at(682, 110), start);

    // Again from the same folder: the back key closes the open panel.
    setenv("BQ7_NEWS_URL", server.url("/promonews/news/").c_str(), 1);
    const std::string closing = std::to_string(kSplashFrames + 160) + " tap " + kNewsButton + "\n" +
                                std::to_string(kSplashFrames + 190) + " back\n" + std::to_string(kSplashFrames + 200) +
                                " end\n";
    const int again = run(Start::Title, closing, nullptr, save);
    unsetenv("BQ7_NEWS_URL");
    ASSERT_EQ(again, 0) << _log;
    EXPECT_FALSE(_report.at("interface").asValueMap().at("news_open").asBool()) << _log;
}

TEST_F(SceneFlowRunGLTest, TheTitlesBackKeyAsksToQuitAndItsOkEndsTheRunWithItsReport)
{
    const std::string question = _dir.file("question.png");
    const std::string script = std::string("10 back\n40 screenshot ") + question + "\n45 tap 100 100\n46 tap " +
                               kStart + "\n60 tap " + kQuitOk + "\n600 end\n";
    ASSERT_EQ(run(Start::Title, answeredFirst(script)), 0) << _log;
    EXPECT_EQ(scenes(), (std::vector<std::string>{"title"})) << "the taps under the question reached nothing";
    // OK's callback runs on the action step of the tap's own frame.
    EXPECT_NE(_log.find("LevelRunner: frame " + std::to_string(kAnswered + 60) + ": the game quit"), std::string::npos)
        << _log;
    EXPECT_EQ(_report.at("end_frame").asInt(), kAnswered + 61);
    EXPECT_EQ(_report.at("outcome").asString(), "no_level");
    EXPECT_EQ(_report.at("interface").asValueMap().at("running_scene").asValueMap().at("kind").asString(),
              "main_screen");
    EXPECT_EQ(_report.at("errors").asInt(), 0) << _log;
    EXPECT_EQ(_report.at("consent_age").asInt(), -1) << "the sample content configures no consent service";

    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(question, picture));
    const uint32_t panel =
        bqtest::sheetFrameMiddle(kMenuSheet + ".plist", kMenuSheet + ".png", "ui_common_background.png");
    ASSERT_NE(panel, 0u);
    // Beside the text and the buttons, inside the panel (270 to 754 across, 252 to 516 up).
    EXPECT_EQ(bqtest::pixelAt(picture, 300, picture.height - 1 - 300), panel);
    EXPECT_EQ(bqtest::pixelAt(picture, 285, picture.height - 1 - 400), panel);
}

TEST_F(SceneFlowRunGLTest, AFreshTitleAsksTheBirthDateFirstAndAYoungPlayersAnswerIsSavedAndClosesIt)
{
    // The dialog as the report gives it to scripts: the month list opened shows the first months, the year list
    // this year and the ones before.
    ASSERT_EQ(run(Start::Title, std::to_string(kSplashFrames + 28) + " tap " + kMonthButton + "\n" +
                                    std::to_string(kSplashFrames + 30) + " tap " + kYearButton + "\n" +
                                    std::to_string(kSplashFrames + 40) + " end\n"),
              0)
        << _log;
    const engine::ValueVector& alerts = _report.at("interface").asValueMap().at("alerts").asValueVector();
    ASSERT_EQ(alerts.size(), 1u);
    const engine::ValueMap& dialog = alerts[0].asValueMap();
    EXPECT_EQ(dialog.at("kind").asString(), "privacy");
    EXPECT_TRUE(dialog.at("visible").asBool());
    const auto point = [](const engine::ValueMap& entry) {
        return std::to_string(entry.at("x").asInt()) + " " + std::to_string(entry.at("y").asInt());
    };
    EXPECT_EQ(point(dialog.at("year").asValueMap()), kYearButton);
    EXPECT_EQ(dialog.at("year").asValueMap().at("title").asString(), "2023");
    EXPECT_EQ(dialog.at("month").asValueMap().at("title").asString(), "11");
    EXPECT_EQ(point(dialog.at("month").asValueMap()), kMonthButton);
    EXPECT_EQ(point(dialog.at("confirm").asValueMap()), kConfirm);
    const engine::ValueVector& months = dialog.at("months").asValueVector();
    ASSERT_GE(months.size(), 3u);
    EXPECT_LE(months.size(), 4u) << "only what the list's window shows";
    EXPECT_EQ(months[0].asValueMap().at("title").asString(), "01");
    EXPECT_EQ(months[2].asValueMap().at("title").asString(), "03");
    EXPECT_EQ(point(months[2].asValueMap()), kMarch);
    const engine::ValueVector& years = dialog.at("years").asValueVector();
    ASSERT_GE(years.size(), 3u);
    EXPECT_LE(years.size(), 4u) << "only what the list's window shows";
    EXPECT_EQ(years[0].asValueMap().at("title").asString(), "2023");
    EXPECT_EQ(years[1].asValueMap().at("title").asString(), "2022");
    EXPECT_EQ(point(years[1].asValueMap()), kLastYear);

    // Answered: the dialog is gone, the minor's year is saved and the policy not accepted.
    const std::string save = _dir.file("answered") + "/";
    ASSERT_EQ(run(Start::Title, answeredFirst("1 end\n"), nullptr, save), 0) << _log;
    EXPECT_TRUE(_report.at("interface").asValueMap().at("alerts").asValueVector().empty());
    const engine::ValueMap saved = engine::FileUtils::getInstance()->getValueMapFromFile(save + "save_data.plist");
    ASSERT_NE(saved.find("user_age_consent"), saved.end());
    EXPECT_EQ(saved.at("user_age_consent").asValueMap().at("user_year").asInt(), 2022);
    EXPECT_FALSE(saved.at("accepted_privacy_policy").asBool());
}

TEST_F(SceneFlowRunGLTest, AnAdultsAnswerFromTheDraggedYearListAcceptsThePolicyAndTheNextRunAsksNothing)
{
    // March picked from the opened month list; the year list opened and dragged up three times, each drag held
    // still before it lifts, until 2005 rests at "574 292" (the runner's clock says November 2023: born in March
    // 2005, 18, over the consent age of 16); then Confirm and Start.
    std::string script = std::to_string(kSplashFrames + 20) + " tap " + kMonthButton + "\n" +
                         std::to_string(kSplashFrames + 26) + " tap " + kMarch + "\n" +
                         std::to_string(kSplashFrames + 32) + " tap " + kYearButton + "\n";
    int frame = kSplashFrames + 46;
    for (int step : {20, 20, 14}) {
        int y = 260;
        script += std::to_string(frame) + " down 574 260\n";
        for (int move = 0; move < 20; ++move) script += std::to_string(++frame) + " move 574 " + std::to_string(y += step) + "\n";
        frame += 15;
        script += std::to_string(frame) + " up 574 " + std::to_string(y) + "\n";
        frame += 5;
    }
    const int pick = frame + 35;
    script += std::to_string(pick) + " tap 574 292\n" + std::to_string(pick + 6) + " tap " + kConfirm + "\n" +
              std::to_string(pick + 24) + " tap " + kStart + "\n" + std::to_string(pick + 255) + " end\n";
    const std::string save = _dir.file("adult") + "/";
    ASSERT_EQ(run(Start::Title, script, nullptr, save), 0) << _log;
    EXPECT_EQ(scenes(), (std::vector<std::string>{"title", "loading", "level 0"})) << _log;
    EXPECT_EQ(_report.at("errors").asInt(), 0) << _log;
    const engine::ValueMap saved = engine::FileUtils::getInstance()->getValueMapFromFile(save + "save_data.plist");
    ASSERT_NE(saved.find("user_age_consent"), saved.end());
    EXPECT_EQ(saved.at("user_age_consent").asValueMap().at("user_year").asInt(), 2005);
    EXPECT_EQ(saved.at("user_age_consent").asValueMap().at("user_month").asInt(), 3);
    EXPECT_TRUE(saved.at("accepted_privacy_policy").asBool());

    // The next run in the folder reads the answer: the menu comes without the dialog.
    ASSERT_EQ(run(Start::Title, std::to_string(kAnswered) + " end\n", nullptr, save), 0) << _log;
    EXPECT_EQ(scenes(), (std::vector<std::string>{"title"}));
    EXPECT_TRUE(_report.at("interface").asValueMap().at("alerts").asValueVector().empty()) << _log;
}

TEST_F(SceneFlowRunGLTest, TheTitleTakesAFurtherCampaignToTheMapAndAFlagIntoItsLevel)
{
    const std::string script =
        std::string("10 tap ") + kStart + "\n230 tap " + kLevelOneFlagFromTitle + "\n260 tap " + kPlay + "\n460 end\n";
    ASSERT_EQ(run(Start::Title, answeredFirst(script), [](int frame, BQGameplayScene*) {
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
                               kLevelZeroFlag + "\n130 tap " + kPlay + "\n330 end\n";
    ASSERT_EQ(run(Start::Map, script, [](int frame, BQGameplayScene*) {
                  if (frame == 0) BQGameDifficulty::getInstance()->setShowDifficultySettings(false);
              }),
              0)
        << _log;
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


TEST_F(SceneFlowRunGLTest, AFirstWinOfLevelZeroTurnsItsFlagCompletedOnTheMapAndLevelOnesFlagDropsIn)
{
    // After the birth date, level 0 (from frame 94, when it enters) after its intro comic, tapped through: the tutorial's tower from
    // the first holder's menu, arrow towers on the other two holders, the flag's wave, the hero's notice at
    // the third wave closed; then the victory menu's exit and the map.
    const std::string shot = _dir.file("map.png");
    const std::string script =
        std::string("10 tap ") + kStart +
        "\n230 tap 512 384\n260 tap 512 384\n330 tap 512 384\n360 tap 512 384\n690 tap_map 528 368\n"
        "720 tap 475.5 493.7\n730 tap 475.5 493.7\n740 tower 1 upgrade_tower arrow_tower_1\n"
        "740 tower 2 upgrade_tower arrow_tower_1\n1030 call_wave\n6030 tap 697 191\n10030 tap 622 162\n"
        "10480 screenshot " + shot + "\n10530 back\n10580 end\n";
    // The frames at which each level's status first took each value.
    std::map<std::pair<int, int>, int> firstFrame;
    const std::string save = _dir.file("save");
    ASSERT_EQ(run(Start::Title, answeredFirst(script),
                  [&firstFrame](int frame, BQGameplayScene*) {
                      for (int level : {0, 1}) {
                          firstFrame.emplace(std::make_pair(level, BQGameCampaign::getInstance()->getLevelStatus(level)),
                                             frame);
                      }
                  },
                  save),
              0)
        << _log;
    EXPECT_EQ(scenes(), (std::vector<std::string>{"title", "loading", "level 0", "loading", "map"})) << _log;
    EXPECT_EQ(_report.at("outcome").asString(), "victory");
    EXPECT_EQ(_report.at("errors").asInt(), 0) << _log;
    ASSERT_EQ(scenes().size(), 5u);
    const int mapFrame = change(4).at("frame").asInt();
    const auto when = [&firstFrame](int level, int status) {
        const auto found = firstFrame.find({level, status});
        return found != firstFrame.end() ? found->second : -1;
    };

    // Won for the first time before the map; completed on the map, and level 1 opened 2.21 s (three stars) plus
    // its 0.2 s of road delay after the completion, then pending once its flag is down.
    ASSERT_GT(when(0, BQGameCampaign::kFirstWin), kAnswered + 94);
    EXPECT_LT(when(0, BQGameCampaign::kFirstWin), mapFrame);
    ASSERT_GT(when(0, BQGameCampaign::kCompleted), mapFrame);
    const int opened = when(1, BQGameCampaign::kNew);
    EXPECT_GE(opened, when(0, BQGameCampaign::kCompleted) + 144) << "2.41 s";
    EXPECT_LE(opened, when(0, BQGameCampaign::kCompleted) + 147);
    EXPECT_GT(when(1, BQGameCampaign::kPending), opened + 30) << "the flag drops in 0.5 s after it is added";

    const engine::ValueVector flags =
        _report.at("interface").asValueMap().at("map_flags").asValueVector();
    ASSERT_EQ(flags.size(), 2u);
    const engine::ValueMap& zero = flags[0].asValueMap();
    const engine::ValueMap& one = flags[1].asValueMap();
    EXPECT_EQ(zero.at("level").asInt(), 0);
    EXPECT_EQ(zero.at("status").asInt(), BQGameCampaign::kCompleted);
    EXPECT_EQ(zero.at("stars").asInt(), 3);
    EXPECT_TRUE(zero.at("visible").asBool());
    EXPECT_EQ(one.at("level").asInt(), 1);
    EXPECT_EQ(one.at("status").asInt(), BQGameCampaign::kPending);
    EXPECT_TRUE(one.at("visible").asBool());

    // The view centred at zoom 1 on the midpoint of flags 0 and 1, (515, 350): (1512 - 515, 1202 - 350), its y kept
    // at 818.5 by the map's lower edge; and the back key with nothing open asked whether to quit.
    const engine::ValueMap& view = _report.at("interface").asValueMap().at("map_view").asValueMap();
    EXPECT_FLOAT_EQ(view.at("scale").asFloat(), 1.0f);
    EXPECT_FLOAT_EQ(view.at("x").asFloat(), 997.0f);
    EXPECT_FLOAT_EQ(view.at("y").asFloat(), 818.5f);
    EXPECT_TRUE(view.at("alert").asBool());

    // The run's save holds both.
    const engine::ValueMap saved = engine::FileUtils::getInstance()->getValueMapFromFile(save + "/save_data.plist");
    std::map<int, int> statuses;
    for (const engine::Value& level : saved.at("campaign").asValueMap().at("levels").asValueVector()) {
        statuses[level.asValueMap().at("level_index").asInt()] = level.asValueMap().at("status").asInt();
    }
    // Level 2 and the dummy flag of the levels to come wait, locked, for level 1's win.
    EXPECT_EQ(statuses, (std::map<int, int>{{0, BQGameCampaign::kCompleted},
                                            {1, BQGameCampaign::kPending},
                                            {2, BQGameCampaign::kInactive},
                                            {99, BQGameCampaign::kInactive}}));

    // The cloths (30 points down the 60 x 80 flags, under the stars, 24 points in from their poles' side) in
    // their states' colours.
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(shot, picture));
    const auto cloth = [&picture](const engine::ValueMap& flag) {
        const int x = static_cast<int>(flag.at("x").asFloat()) - 30 + 24;
        const int y = static_cast<int>(flag.at("y").asFloat()) + 40 - 30;
        return bqtest::pixelAt(picture, x, picture.height - 1 - y);
    };
    const auto frameColour = [](const char* frame) {
        return bqtest::sheetFramePoint(kMapSheet + ".plist", kMapSheet + ".png", frame, 0.4f, 0.375f);
    };
    ASSERT_NE(frameColour("mapFlag_completed_0001.png"), frameColour("mapFlag_pending_0001.png"));
    // The map picture under them, where the view puts it: the middle of the region "dwarves", (800, 400) on the
    // map, at (800 + 997 - 1000.5, 400 + 818.5 - 818.5).
    const uint32_t dwarves = bqtest::mapPictureAt(BQ_SOURCE_ASSETS, 800, 400);
    ASSERT_NE(dwarves, 0u);
    EXPECT_NE(dwarves, bqtest::mapPictureAt(BQ_SOURCE_ASSETS, 20, 1600)) << "the region is tinted";
    const uint32_t shown = bqtest::pixelAt(picture, 796, picture.height - 1 - 400);
    EXPECT_TRUE(bqtest::nearColour(shown, dwarves, 8)) << std::hex << shown << " vs " << dwarves;
    EXPECT_EQ(cloth(zero), frameColour("mapFlag_completed_0001.png"));
    EXPECT_EQ(cloth(one), frameColour("mapFlag_pending_0001.png"));
}

// The tower keys a holder's open build menu offers (the blocked slots left out).
std::vector<std::string> offeredTowers(BQGameplayScene* scene)
{
    std::vector<std::string> keys;
    BQQuickMenu* menu = scene->getIngameGUILayer()->getQuickMenu();
    if (menu == nullptr || scene->getIngameGUILayer()->getQuickMenuOwner() == nullptr) return keys;
    for (BQQuickMenuItem* item : menu->getItems()) {
        if (!item->isVisible() || item->isBlocked()) continue;
        keys.push_back(BQUtils::getValue(item->getSettings(), "action_key").asString());
    }
    return keys;
}

TEST_F(SceneFlowRunGLTest, AFlagsBriefingTakesLevelOneIntoIronWithItsTwoTowersAndTheMapGivesEveryTowerBack)
{
    // Level 1 won with a star: the first tap opens its briefing with the first-time difficulty choice over it;
    // hard, iron and two taps on play; in the level a holder's menu, then the pause menu's exit, the map, the
    // briefing in campaign mode and the holder again.
    const std::string shot = _dir.file("briefing.png");
    const std::string holder = "201.77 565.04";
    const std::string script = std::string("100 tap ") + kLevelOneFlagBesideLevelTwo + "\n140 tap " + kHard + "\n180 tap " + kIron +
                               "\n190 screenshot " + shot + "\n200 tap " + kPlay + "\n203 tap " + kPlay +
                               "\n600 tap " + holder + "\n640 tap " + kPauseButton + "\n670 tap " + kExit +
                               "\n700 tap " + kYes + "\n1100 tap " + kLevelOneFlagBesideLevelTwo + "\n1140 tap " + kPlay +
                               "\n1600 tap " + holder + "\n1640 end\n";
    int difficulty = -1;
    int briefedMode = -1;
    std::vector<int> modes;
    std::vector<std::string> ironTowers;
    ASSERT_EQ(run(Start::Map, script,
                  [&](int frame, BQGameplayScene* scene) {
                      if (frame == 0) {
                          BQGameCampaign::getInstance()->setLevelStatus(0, BQGameCampaign::kCompleted);
                          BQGameCampaign::getInstance()->setLevelStars(0, 3);
                          BQGameCampaign::getInstance()->setLevelStatus(1, BQGameCampaign::kCompleted);
                          BQGameCampaign::getInstance()->setLevelStars(1, 1);
                          // Level 1's win opened level 2 and the dummy flag of the levels to come; the view
                          // centres on level 2, the next one to play.
                          BQGameCampaign::getInstance()->setLevelStatus(2, BQGameCampaign::kPending);
                          BQGameCampaign::getInstance()->setLevelStatus(99, BQGameCampaign::kPending);
                      }
                      if (frame == 195) {
                          difficulty = BQGameDifficulty::getInstance()->getDifficulty();
                          briefedMode = BQGameProgress::getInstance()->getGameMode();
                      }
                      if (scene == nullptr) return;
                      if (modes.empty() || modes.size() < static_cast<size_t>(frame > 1000 ? 2 : 1)) {
                          modes.push_back(BQGameProgress::getInstance()->getGameMode());
                      }
                      if (frame == 620) ironTowers = offeredTowers(scene);
                  }),
              0)
        << _log;
    // One door from each tap on play, however many taps.
    EXPECT_EQ(scenes(), (std::vector<std::string>{"loading", "map", "loading", "level 1", "loading", "map", "loading",
                                                  "level 1"}))
        << _log;
    EXPECT_EQ(difficulty, 2) << "hard, chosen in the first tap's dialog";
    EXPECT_EQ(briefedMode, 2);
    EXPECT_EQ(modes, (std::vector<int>{2, 0})) << "iron in the first visit, campaign after the map";
    EXPECT_EQ(ironTowers, (std::vector<std::string>{"arrow_tower_1", "barracks_1"})) << "the challenge's two towers";
    EXPECT_EQ(_report.at("errors").asInt(), 0) << _log;

    const engine::ValueMap& interface = _report.at("interface").asValueMap();
    const engine::ValueMap& running = interface.at("running_scene").asValueMap();
    EXPECT_EQ(running.at("level").asInt(), 1);
    const engine::ValueMap& quickMenu = interface.at("quick_menu").asValueMap();
    ASSERT_TRUE(quickMenu.at("open").asBool());
    int towers = 0;
    for (const engine::Value& item : quickMenu.at("items").asValueVector()) {
        towers += item.asValueMap().at("state").asString() != "blocked";
    }
    EXPECT_EQ(towers, 4) << "every tower of the player's own choice again";
    // The briefing of the second visit, as the map was left: campaign, hard, its play where the script taps it.
    const engine::ValueMap& briefing = interface.at("briefing").asValueMap();
    EXPECT_EQ(briefing.at("level").asInt(), 1);
    EXPECT_EQ(briefing.at("game_mode").asInt(), 0);
    EXPECT_TRUE(briefing.at("playing").asBool());
    EXPECT_EQ(briefing.at("iron_towers").asInt(), 2);
    EXPECT_EQ(briefing.at("difficulty").asValueMap().at("title").asString(), "Hard");
    const engine::ValueMap& play = briefing.at("play").asValueMap();
    EXPECT_NEAR(play.at("x").asFloat(), 510.0f, 2.0f);
    EXPECT_NEAR(play.at("y").asFloat(), 140.0f, 2.0f);
    const engine::ValueMap& iron = briefing.at("modes").asValueVector().at(2).asValueMap();
    EXPECT_FALSE(iron.at("locked").asBool());
    EXPECT_NEAR(iron.at("x").asFloat(), 266.0f, 2.0f);
    EXPECT_NEAR(iron.at("y").asFloat(), 298.0f, 2.0f);

    // The briefing's panel on the screen, beside its pictures.
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(shot, picture));
    const uint32_t panel = bqtest::sheetFrameMiddle(kBriefingSheet + ".plist", kBriefingSheet + ".png",
                                                    "map_levelselect_totalframe_base.png");
    ASSERT_NE(panel, 0u);
    for (const auto& [x, y] : {std::make_pair(78, 400), std::make_pair(200, 165)}) {
        EXPECT_EQ(bqtest::pixelAt(picture, x, picture.height - 1 - y), panel) << x << "," << y;
    }
}

} // namespace
