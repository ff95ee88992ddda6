// The sample content in a real SDL window under Xvfb, as a player starts the game: pointer clicks sent through
// the X server (xdotool) on the title's start button and then on level 1's flag of the map lead through the
// loading doors into level 1; the map comes behind the clouds transition, gone 1.2 s later.
#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "engine/ui/Button.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/map/BQLoadingLayer.h"
#include "engine/ui/Button.h"
#include "game/map/BQMainMenuLayer.h"
#include "game/map/BQMainScreen.h"
#include "game/map/BQMapFlagsLayer.h"
#include "game/map/BQCloudsTransition.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQUIMapFlag.h"
#include "game/map/BQUIMapStageBriefing.h"
#include "game/app/BQGameDifficulty.h"
#include "game/map/BQUIMapAlert.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/progress/BQGameCampaign.h"
#include "shell/AppDelegate.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/TitleAnswers.h"
#include "tests/shell/SourceAssetsGameTest.h"
#include "tests/shell/WindowClicks.h"
#include "tests/support/TempDir.h"
#include "tests/shell/MiniWindowManager.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

namespace {

class SceneFlowWindowTest : public bqtest::SourceAssetsGameTest {};

bool hasDoor(engine::Node* scene)
{
    for (engine::Node* child : scene->getChildren()) {
        if (dynamic_cast<BQLoadingLayer*>(child) != nullptr) return true;
    }
    return false;
}

TEST_F(SceneFlowWindowTest, ClicksOnTheTitleAndOnAFlagOfTheMapLeadIntoTheLevel)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    AppDelegate::Options options;
    options.start = AppDelegate::Options::Start::Title;
    // A bound on a stuck run only (a minute): the test ends as soon as the level runs.
    options.frames = 60 * 60;
    AppDelegate app(options, platform());
    bqtest::WindowPace pace;

    std::vector<pid_t> clickers;
    std::vector<std::string> seen;
    int level = -1;
    bqtest::TempDir dir;
    const std::string shot = dir.file("map.png");
    bool shotTaken = false;
    // Where the map showed the middle of the region "dwarves" and what lay under the screen's left edge.
    engine::Vec2 dwarves;
    engine::Vec2 underLeftEdge;
    float zoom = 0.0f;
    // The map's frames and seconds so far, the clouds transition's pieces on its first frame, and the picture
    // 1.2 s on (72 frames of 1/60 s; a window's frames take longer).
    int mapFrames = 0;
    float mapSeconds = 0.0f;
    int cloudPieces = 0;
    const std::string clouds = dir.file("clouds.png");
    bool cloudsShot = false;
    // A fresh save: the birth date first.
    bqtest::PrivacyClicks privacy;
    engine::Director* director = engine::Director::getInstance();
    // One click per scene, on the button once it rests where it is drawn.
    const auto click = [&](engine::Node* button) {
        const engine::Vec2 middle = bqtest::windowPoint(button->convertToWorldSpace(
            engine::Vec2(button->getContentSize().width / 2.0f, button->getContentSize().height / 2.0f)));
        const pid_t clicker = bqtest::clickWindow("marrowgate-x", static_cast<int>(middle.x), static_cast<int>(middle.y));
        ASSERT_NE(clicker, 0) << "xdotool could not start";
        clickers.push_back(clicker);
    };
    director->getScheduler()->schedule(
        [&](float dt) {
            engine::Scene* scene = director->getRunningScene();
            if (auto* title = dynamic_cast<BQMainScreen*>(scene)) {
                if (!seen.empty() || !privacy.answered(title, click)) return;
                seen.push_back("title");
                // A campaign past its first level starts on the map.
                BQGameCampaign::getInstance()->setLevelStatus(0, BQGameCampaign::kCompleted);
                BQGameCampaign::getInstance()->setLevelStatus(1, BQGameCampaign::kPending);
                BQGameDifficulty::getInstance()->setShowDifficultySettings(false);
                click(title->getMenu()->getStartButton());
            } else if (auto* map = dynamic_cast<BQMapScene*>(scene)) {
                if (++mapFrames == 1) {
                    for (engine::Node* child : map->getChildren()) {
                        if (dynamic_cast<BQCloudsTransition*>(child) != nullptr) {
                            cloudPieces = static_cast<int>(child->getChildrenCount());
                        }
                    }
                } else if ((mapSeconds += dt) >= 1.2f && !cloudsShot) {
                    // The window's picture is the frame drawn last.
                    auto* view = dynamic_cast<engine::GLViewImpl*>(director->getOpenGLView());
                    cloudsShot = view != nullptr && view->saveScreenshot(clouds);
                }
                // The flag opens its briefing, whose play button leads into the level once the panel rests.
                if (auto* briefing = dynamic_cast<BQUIMapStageBriefing*>(map->getCurrentMenu())) {
                    if (seen.size() != 2 || briefing->getFrame()->getPosition() != engine::Vec2(0, 0)) return;
                    seen.push_back("briefing");
                    click(briefing->getPlayButton());
                    return;
                }
                if (seen.size() != 1 || hasDoor(map) || map->getTouchCover() != nullptr) return;
                BQUIMapFlag* flag = map->getFlagsLayer() != nullptr ? map->getFlagsLayer()->getFlag(1) : nullptr;
                if (flag == nullptr || !flag->isVisible()) return;
                // The map as drawn, before the click.
                if (!shotTaken) {
                    auto* view = dynamic_cast<engine::GLViewImpl*>(director->getOpenGLView());
                    shotTaken = view != nullptr && view->saveScreenshot(shot);
                    dwarves = map->getMapNode()->convertToWorldSpace(engine::Vec2(800, 400));
                    underLeftEdge = map->getMapNode()->convertToNodeSpace(engine::Vec2(6, 384));
                    zoom = map->getPanZoomLayer()->getScaleX();
                    return;
                }
                seen.push_back("map");
                click(flag);
            } else if (auto* gameplay = dynamic_cast<BQGameplayScene*>(scene)) {
                seen.push_back("level");
                level = gameplay->getLevel();
                director->end();
            }
        },
        &clickers, 0.0f, false, "click");
    // The run ends with the director and its scheduler gone.
    app.run();

    ASSERT_TRUE(app.launched());
    for (pid_t clicker : clickers) {
        int status = 0;
        ASSERT_EQ(waitpid(clicker, &status, 0), clicker);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool failed";
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"title", "map", "briefing", "level"}));
    EXPECT_EQ(level, 1);
    EXPECT_EQ(cloudPieces, 10) << "the clouds transition comes with the map from the title";
    ASSERT_TRUE(cloudsShot);
    bqtest::Picture burst;
    ASSERT_TRUE(bqtest::readPng(clouds, burst));
    EXPECT_EQ(bqtest::largeCloudPixels(burst), 0) << "nothing of the clouds 1.2 s after the map came";

    // From the title with level 1 waiting, the view went to its region at the regions' zoom: the region's middle
    // shows the picture's colour there, and the edge shadow darkens the map along the screen's left edge.
    EXPECT_FLOAT_EQ(zoom, 0.85f);
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(shot, picture));
    const auto screen = [&picture](const engine::Vec2& point) {
        return bqtest::pixelAt(picture, static_cast<int>(point.x), picture.height - 1 - static_cast<int>(point.y));
    };
    EXPECT_NEAR(dwarves.x, 541.6f, 0.5f);
    EXPECT_NEAR(dwarves.y, 340.0f, 0.5f);
    const uint32_t region = bqtest::mapPictureAt(BQ_SOURCE_ASSETS, 800, 400);
    ASSERT_NE(region, 0u);
    EXPECT_NE(region, bqtest::mapPictureAt(BQ_SOURCE_ASSETS, 20, 1600)) << "the region is tinted";
    EXPECT_TRUE(bqtest::nearColour(screen(dwarves), region, 8)) << std::hex << screen(dwarves) << " vs " << region;
    const uint32_t edge = bqtest::mapPictureAt(BQ_SOURCE_ASSETS, underLeftEdge.x, underLeftEdge.y);
    ASSERT_NE(edge, 0u);
    EXPECT_LT(bqtest::brightness(screen(engine::Vec2(6, 384))), bqtest::brightness(edge) - 60)
        << std::hex << screen(engine::Vec2(6, 384)) << " vs " << edge;
}

TEST_F(SceneFlowWindowTest, TheEscapeKeyOnTheTitleAsksToQuitAndAClickOnOkEndsTheGame)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    AppDelegate::Options options;
    options.start = AppDelegate::Options::Start::Title;
    // A bound on a stuck run only: the game ends itself once OK is clicked.
    const int limit = 60 * 60;
    options.frames = limit;
    AppDelegate app(options, platform());
    bqtest::WindowPace pace;

    bqtest::TempDir dir;
    const std::string shot = dir.file("question.png");
    std::vector<pid_t> helpers;
    bool asked = false;
    bool shotTaken = false;
    bool okClicked = false;
    bqtest::PrivacyClicks privacy;
    int frames = 0;
    int restingFrames = 0;
    engine::Director* director = engine::Director::getInstance();
    director->getScheduler()->schedule(
        [&](float) {
            ++frames;
            auto* title = dynamic_cast<BQMainScreen*>(director->getRunningScene());
            if (title == nullptr) return;
            // A fresh save: the birth date first.
            if (!privacy.answered(title, [&helpers](engine::Node* button) {
                    const engine::Vec2 middle = bqtest::windowPoint(bqtest::middleOf(button));
                    helpers.push_back(
                        bqtest::clickWindow("marrowgate-x", static_cast<int>(middle.x), static_cast<int>(middle.y)));
                })) {
                return;
            }
            BQUIMapAlert* alert = title->getCurrentAlert();
            if (!asked) {
                asked = true;
                helpers.push_back(bqtest::pressWindowKey("marrowgate-x", "Escape"));
                return;
            }
            if (alert == nullptr || alert->getPanel()->getPosition() != engine::Vec2(0, 0)) return;
            // A slow frame may end the drop-in before the alert was ever drawn: the picture waits for a few
            // frames drawn at rest.
            if (++restingFrames < 4) return;
            if (!shotTaken) {
                auto* view = dynamic_cast<engine::GLViewImpl*>(director->getOpenGLView());
                shotTaken = view != nullptr && view->saveScreenshot(shot);
                return;
            }
            if (okClicked) return;
            okClicked = true;
            engine::Node* ok = alert->getOkButton();
            const engine::Vec2 middle = bqtest::windowPoint(
                ok->convertToWorldSpace(engine::Vec2(ok->getContentSize().width / 2.0f, ok->getContentSize().height / 2.0f)));
            helpers.push_back(bqtest::clickWindow("marrowgate-x", static_cast<int>(middle.x), static_cast<int>(middle.y)));
        },
        &helpers, 0.0f, false, "quit");
    app.run();

    ASSERT_TRUE(app.launched());
    for (pid_t helper : helpers) {
        ASSERT_NE(helper, 0) << "xdotool could not start";
        int status = 0;
        ASSERT_EQ(waitpid(helper, &status, 0), helper);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool failed";
    }
    EXPECT_TRUE(okClicked) << "the Escape key asked nothing";
    EXPECT_LT(frames, limit - 10) << "the game ended itself";
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(shot, picture));
    const std::string sheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Common/ui_common";
    const uint32_t panel = bqtest::sheetFrameMiddle(sheet + ".plist", sheet + ".png", "ui_common_background.png");
    ASSERT_NE(panel, 0u);
    EXPECT_EQ(bqtest::pixelAt(picture, 300, picture.height - 1 - 300), panel);
}

} // namespace
