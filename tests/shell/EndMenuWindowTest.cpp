// Level 1 of the sample content ended in a real SDL window under Xvfb: the campaign victory screen in the
// window's picture with its three stars on the flag, and pointer clicks sent through the X server (xdotool)
// on the end menus' buttons: restart gives a fresh level 1, exit reaches the map through the doors, where the
// victory's five reward cards are dealt, a click closes them and the road to level 2 is drawn dot by dot.
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Scheduler.h"
#include "engine/scene/ActionManager.h"
#include "engine/platform/GLView.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQExoSkeletonAttachPoint.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQMenuButton.h"
#include "game/gui/BQMenuDefeat.h"
#include "game/gui/BQMenuEndGameVictory.h"
#include "game/map/BQMapFlagsLayer.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQMapUILayer.h"
#include "game/map/BQUIMapButtonAlert.h"
#include "game/gui/BQUITooltip.h"
#include "game/map/BQUIMapDizezuRewardScreen.h"
#include "game/map/BQUIMapRoad.h"
#include "shell/AppDelegate.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/SourceAssetsGameTest.h"
#include "tests/shell/WindowClicks.h"
#include "tests/support/TempDir.h"
#include "tests/shell/MiniWindowManager.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using engine::Vec2;

// The end menu in the scene's GUI layer, or null.
BQMenuEndGame* endMenuOf(BQGameplayScene* scene)
{
    BQLayerGUI* gui = scene != nullptr ? scene->getGUILayer() : nullptr;
    if (gui == nullptr) return nullptr;
    for (engine::Node* child : gui->getChildren()) {
        if (auto* menu = dynamic_cast<BQMenuEndGame*>(child)) return menu;
    }
    return nullptr;
}

Vec2 screenPoint(engine::Node* node)
{
    return node->getParent()->convertToWorldSpace(node->getPosition());
}

class EndMenuWindowTest : public bqtest::SourceAssetsGameTest {
protected:
    // Level 1 in a window, ended by `finish` once loaded; `watch` then sees every frame with the ended level
    // and its menu, and ends the run by returning true, after the window's picture of that frame is written
    // to the screenshot path when one is given (the window is drawn at full size only then). A bound on a stuck run
    // only: over ten times the 500 frames a case takes at most, for frames come at the display's pace while a click
    // is on its way, and a loaded machine starts the clicker late.
    void play(const std::function<void(BQGameplayScene*)>& finish,
              const std::function<bool(BQGameplayScene*, BQMenuEndGame*)>& watch, const std::string& screenshot = "")
    {
        bqtest::MiniWindowManager manager;
        ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
        AppDelegate::Options options;
        options.frames = 60 * 100;
        if (screenshot.empty()) {
            // No pixel is checked: a quarter of the pixels to shade.
            options.width = bqtest::kSmallWindowWidth;
            options.height = bqtest::kSmallWindowHeight;
        }
        AppDelegate app(options, platform());
        bqtest::WindowPace pace;
        engine::Director* director = engine::Director::getInstance();
        BQGameplayScene* level = nullptr;
        bool done = false;
        auto* shoot = engine::EventListenerCustom::create(engine::Director::EVENT_AFTER_DRAW, [&](engine::EventCustom*) {
            if (!done) return;
            auto* view = dynamic_cast<engine::GLViewImpl*>(director->getOpenGLView());
            if (!screenshot.empty()) {
                EXPECT_TRUE(view != nullptr && view->saveScreenshot(screenshot));
            }
            director->end();
        });
        director->getEventDispatcher()->addEventListenerWithFixedPriority(shoot, 1);
        director->getScheduler()->schedule(
            [&](float) {
                auto* running = dynamic_cast<BQGameplayScene*>(director->getRunningScene());
                if (level == nullptr) {
                    if (running == nullptr || running->getEntitiesLayer() == nullptr ||
                        !running->getEntitiesLayer()->isLevelLoaded() || running->getGUILayer() == nullptr) {
                        return;
                    }
                    level = running;
                    level->retain();
                    finish(level);
                    return;
                }
                if (!done) done = watch(level, endMenuOf(level));
            },
            &level, 0.0f, false, "end");
        app.run();
        ASSERT_TRUE(app.launched());
        ASSERT_NE(level, nullptr) << "level 1 never loaded";
        level->release();
    }

    // Clicks the button's middle once it has come to rest; true once the click is sent.
    bool clickWhenShown(BQMenuButton* button, int& frames, pid_t& clicker)
    {
        if (button == nullptr || !button->isVisible()) return false;
        // "run_buttons" lasts 0.3 s: a little more and the button stands still.
        if (++frames < 30 || clicker != 0) return clicker != 0;
        const Vec2 middle = bqtest::windowPoint(screenPoint(button));
        clicker = bqtest::clickWindow("marrowgate-x", static_cast<int>(middle.x), static_cast<int>(middle.y));
        EXPECT_NE(clicker, 0) << "xdotool could not start";
        return true;
    }

    static void reap(pid_t clicker)
    {
        ASSERT_NE(clicker, 0) << "the button never showed";
        int status = 0;
        ASSERT_EQ(waitpid(clicker, &status, 0), clicker);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool failed";
    }
};

TEST_F(EndMenuWindowTest, TheCampaignVictoryShowsThreeStarsOnItsFlag)
{
    bqtest::TempDir dir;
    const std::string path = dir.file("victory.png");
    std::vector<Vec2> stars;
    Vec2 flagPoint;
    int framesAfterThird = 0;
    play([](BQGameplayScene* level) { level->onVictory(); },
         [&](BQGameplayScene*, BQMenuEndGame* menu) {
             auto* campaign = dynamic_cast<BQMenuEndGameCampaign*>(menu);
             if (campaign == nullptr || campaign->getFlag() == nullptr) return false;
             std::vector<Vec2> landed;
             for (engine::Node* child : campaign->getFlag()->getChildren()) {
                 if (dynamic_cast<BQMenuVictoryStar*>(child) != nullptr) landed.push_back(screenPoint(child));
             }
             if (landed.size() < 3 || ++framesAfterThird < 20) return false;
             stars = landed;
             flagPoint = landed[0] + Vec2(32, -40);
             return true;
         },
         path);
    ASSERT_EQ(stars.size(), 3u) << "the stars never landed";
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(path, picture));
    ASSERT_EQ(picture.width, 1024);
    const auto rgb = [&](const Vec2& at) {
        const uint32_t pixel =
            bqtest::pixelAt(picture, static_cast<int>(at.x), picture.height - 1 - static_cast<int>(at.y));
        return std::vector<int>{int(pixel >> 24), int(pixel >> 16 & 255), int(pixel >> 8 & 255)};
    };
    for (const Vec2& star : stars) {
        const std::vector<int> c = rgb(star);
        SCOPED_TRACE(std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]));
        EXPECT_GT(c[0], 200);
        EXPECT_GT(c[1], 170);
        EXPECT_LT(c[2], 150);
    }
    const std::vector<int> flag = rgb(flagPoint);
    EXPECT_GT(flag[2], flag[0] + 30) << "the flag's blue behind the stars";

    // The restart and exit buttons hang below the flag, clear of its tip: the highest row of their flat
    // colours (green, red) under the lowest row of the flag's flat blue, rows counted upwards.
    const auto rows = [&](uint32_t colour, int& lowest, int& highest) {
        lowest = picture.height;
        highest = -1;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 300; x < 724; ++x) {
                if (bqtest::pixelAt(picture, x, picture.height - 1 - y) != colour) continue;
                lowest = std::min(lowest, y);
                highest = std::max(highest, y);
            }
        }
    };
    int flagLowest = 0, flagHighest = 0, restartLowest = 0, restartHighest = 0, exitLowest = 0, exitHighest = 0;
    rows(0x2840a0ffu, flagLowest, flagHighest);
    rows(0x3ca046ffu, restartLowest, restartHighest);
    rows(0xbe3c32ffu, exitLowest, exitHighest);
    ASSERT_GE(flagHighest, 0) << "no flag";
    ASSERT_GE(restartHighest, 0) << "no restart button";
    ASSERT_GE(exitHighest, 0) << "no exit button";
    EXPECT_LT(restartHighest + 4, flagLowest) << "the restart button against the flag's tip";
    EXPECT_LT(exitHighest + 4, flagLowest) << "the exit button against the flag's tip";
    EXPECT_GT(restartLowest, 40) << "on the screen";
}

TEST_F(EndMenuWindowTest, AClickOnRestartAfterAVictoryGivesAFreshLevelOne)
{
    pid_t clicker = 0;
    int frames = 0;
    BQGameplayScene* fresh = nullptr;
    play([](BQGameplayScene* level) { level->onVictory(); },
         [&](BQGameplayScene* level, BQMenuEndGame* menu) {
             auto* running = dynamic_cast<BQGameplayScene*>(engine::Director::getInstance()->getRunningScene());
             if (running != nullptr && running != level) {
                 fresh = running;
                 EXPECT_EQ(fresh->getLevel(), 1);
                 EXPECT_FALSE(fresh->isGameOver());
                 return true;
             }
             if (menu != nullptr) clickWhenShown(menu->getRestartButton(), frames, clicker);
             return false;
         });
    reap(clicker);
    EXPECT_NE(fresh, nullptr) << "the click did not restart the level";
}

TEST_F(EndMenuWindowTest, AClickOnExitAfterADefeatReachesTheMapThroughTheDoors)
{
    pid_t clicker = 0;
    int frames = 0;
    bool map = false;
    play([](BQGameplayScene* level) { level->updateLives(0, 0.0f, true); },
         [&](BQGameplayScene*, BQMenuEndGame* menu) {
             if (dynamic_cast<BQMapScene*>(engine::Director::getInstance()->getRunningScene()) != nullptr) {
                 map = true;
                 return true;
             }
             if (dynamic_cast<BQMenuDefeat*>(menu) != nullptr) clickWhenShown(menu->getExitButton(), frames, clicker);
             return false;
         });
    reap(clicker);
    EXPECT_TRUE(map) << "the click did not lead to the map";
}

TEST_F(EndMenuWindowTest, AClickOnExitAfterAVictoryDealsTheRewardsAndAClickOnThemDrawsTheRoadDotByDot)
{
    bqtest::TempDir dir;
    const std::string path = dir.file("road.png");
    pid_t clicker = 0;
    int frames = 0;
    // The reward cards: as many as were dealt, the click that closes them once all are shown, and whether
    // they were gone before the road came.
    size_t cards = 0;
    pid_t rewardClicker = 0;
    bool cardsBeforeRoad = false;
    // What the cards' events left on the map's buttons once the road is half drawn.
    bool upgradesBadge = false;
    bool towerTooltip = false;
    // The road's dots frame by frame, from the map's first frame on, and where the view shows its points.
    std::vector<int> counts;
    std::vector<Vec2> points;
    bool shot = false;
    int shotCount = -1;
    int framesAtFive = 0;
    play([](BQGameplayScene* level) { level->onVictory(); },
         [&](BQGameplayScene*, BQMenuEndGame* menu) {
             auto* map = dynamic_cast<BQMapScene*>(engine::Director::getInstance()->getRunningScene());
             if (map == nullptr) {
                 if (menu != nullptr) clickWhenShown(menu->getExitButton(), frames, clicker);
                 return false;
             }
             BQUIMapDizezuRewardScreen* rewards = nullptr;
             for (engine::Node* child : map->getUILayer()->getChildren()) {
                 if (auto* found = dynamic_cast<BQUIMapDizezuRewardScreen*>(child)) rewards = found;
             }
             if (rewards != nullptr) {
                 cards = std::max(cards, static_cast<size_t>(rewards->getRewards().size()));
                 if (rewards->isReadyToClose() && rewardClicker == 0) {
                     const Vec2 below = bqtest::windowPoint(Vec2(512, 100));
                     rewardClicker =
                         bqtest::clickWindow("marrowgate-x", static_cast<int>(below.x), static_cast<int>(below.y));
                     EXPECT_NE(rewardClicker, 0) << "xdotool could not start";
                 }
             }
             BQMapFlagsLayer* flags = map->getFlagsLayer();
             if (flags == nullptr) return false;
             BQUIMapRoad* road = nullptr;
             for (engine::Node* child : flags->getChildren()) {
                 auto* found = dynamic_cast<BQUIMapRoad*>(child);
                 // The road to level 2: its ten points.
                 if (found != nullptr && BQUtils::getValue(found->getSettings(), "points").asValueVector().size() == 10u) {
                     road = found;
                 }
             }
             counts.push_back(road != nullptr ? static_cast<int>(road->getChildrenCount()) : 0);
             if (road != nullptr && rewards != nullptr) cardsBeforeRoad = true;
             if (road != nullptr && points.empty()) {
                 for (const engine::Value& point : BQUtils::getValue(road->getSettings(), "points").asValueVector()) {
                     points.push_back(road->convertToWorldSpace(
                         BQUtils::getVec2(BQUtils::getValue(point.asValueMap(), "position").asValueMap())));
                 }
             }
             // The picture of a frame with half the road drawn, once the fifth dot's "mapDot_run" is over (four
             // frames of 1/30 s), is written after that frame's drawing.
             if (!shot && counts.back() == 5 && ++framesAtFive == 12) {
                 BQMapUILayer* layer = map->getUILayer();
                 upgradesBadge = layer->getUpgradesBadge() != nullptr && layer->getUpgradesBadge()->isVisible();
                 towerTooltip = layer->getNewTowerTooltip() != nullptr && layer->getNewTowerTooltip()->isVisible() &&
                                layer->getNewTowerTooltip()->getActionManager()->getNumberOfRunningActionsInTarget(
                                    layer->getNewTowerTooltip()) > 0;
                 shot = true;
                 shotCount = counts.back();
                 return true;
             }
             return false;
         },
         path);
    reap(clicker);
    ASSERT_FALSE(counts.empty()) << "the click did not lead to the map";
    EXPECT_EQ(cards, 5u) << "points, a tower, the towers' third level, a hero and the slot";
    reap(rewardClicker);
    EXPECT_FALSE(cardsBeforeRoad) << "the road waits for the cards to go";
    EXPECT_TRUE(upgradesBadge) << "the points' card leaves points to spend";
    EXPECT_TRUE(towerTooltip) << "the new tower's tooltip bobs over the towers button";
    ASSERT_TRUE(shot) << "the road was never half drawn";
    ASSERT_EQ(points.size(), 10u);
    // One dot at a time: the count never jumps.
    for (size_t i = 1; i < counts.size(); ++i) EXPECT_LE(counts[i] - counts[i - 1], 1) << "frame " << i;
    EXPECT_EQ(counts.front(), 0);
    // In the window's picture the first five dots show their red and the others not yet.
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(path, picture));
    for (int i = 0; i < 10; ++i) {
        const uint32_t pixel = bqtest::pixelAt(picture, static_cast<int>(points[i].x),
                                               picture.height - 1 - static_cast<int>(points[i].y));
        const bool red = (pixel >> 24) > 170 && (pixel >> 16 & 255) < 90 && (pixel >> 8 & 255) < 90;
        EXPECT_EQ(red, i < shotCount) << "dot " << i << std::hex << " " << pixel;
    }
}

} // namespace
