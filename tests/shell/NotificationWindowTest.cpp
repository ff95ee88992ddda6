// Level 1 of the sample content in a real SDL window under Xvfb: the bat's new-enemy button at the top left, and
// a pointer click sent through the X server (xdotool) on it opens the bat's parchment over the paused level.
#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "engine/ui/Button.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQNotificationButton.h"
#include "game/gui/BQNotificationController.h"
#include "game/gui/BQNotificationTooltip.h"
#include "shell/AppDelegate.h"
#include "tests/shell/SourceAssetsGameTest.h"
#include "tests/shell/WindowClicks.h"
#include "tests/shell/MiniWindowManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class NotificationWindowTest : public bqtest::SourceAssetsGameTest {};

TEST_F(NotificationWindowTest, AnXPointerClickOnTheBatsButtonOpensItsParchment)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    AppDelegate::Options options;
    // A bound on a stuck run only (half a minute): the test ends as soon as the parchment opens.
    options.frames = 60 * 30;
    // No pixel is checked: a quarter of the pixels to shade.
    options.width = bqtest::kSmallWindowWidth;
    options.height = bqtest::kSmallWindowHeight;
    AppDelegate app(options, platform());
    bqtest::WindowPace pace;

    pid_t clicker = 0;
    int settled = 0;
    bool opened = false;
    bool paused = false;
    engine::Director* director = engine::Director::getInstance();
    director->getScheduler()->schedule(
        [&](float) {
            auto* scene = dynamic_cast<BQGameplayScene*>(director->getRunningScene());
            if (scene == nullptr || scene->getGUILayer() == nullptr || !scene->isGameRunning()) {
                if (scene != nullptr && scene->getNotificationTooltip() != nullptr) {
                    opened = dynamic_cast<BQNotificationTooltip*>(scene->getNotificationTooltip()) != nullptr;
                    paused = !scene->isGameRunning();
                    director->end();
                }
                return;
            }
            // The bat's first sight, as its unit gives it when wave 2 brings it.
            BQNotificationController* controller = BQNotificationController::getInstance();
            if (!controller->isSeen("bat")) controller->onNewEnemy("bat");
            if (controller->getButtons().empty() || clicker != 0 || ++settled < 30) return;
            BQNotificationButton* button = controller->getButtons().front();
            clicker = bqtest::clickAt(button->getPosition());
            ASSERT_NE(clicker, 0) << "xdotool could not start";
        },
        &clicker, 0.0f, false, "click");
    app.run();

    ASSERT_TRUE(app.launched());
    ASSERT_NE(clicker, 0) << "the bat's button never came";
    ASSERT_NO_FATAL_FAILURE(bqtest::awaitClickers({clicker}));
    EXPECT_TRUE(opened) << "the click did not open the bat's parchment";
    EXPECT_TRUE(paused);
}

// Level 1's third wave brings the second tip's button: a click on it opens the tip over the paused level and a
// click on its OK button lets the level go on.
TEST_F(NotificationWindowTest, XPointerClicksOpenTheThirdWavesTipAndItsOkResumesTheLevel)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    AppDelegate::Options options;
    // A bound on a stuck run only: the test ends once the level runs again.
    options.frames = 60 * 40;
    // No pixel is checked: a quarter of the pixels to shade.
    options.width = bqtest::kSmallWindowWidth;
    options.height = bqtest::kSmallWindowHeight;
    AppDelegate app(options, platform());
    bqtest::WindowPace pace;

    bqtest::ClickSteps clicks(60);
    bool tipOpen = false;
    bool paused = false;
    bool resumed = false;
    engine::Director* director = engine::Director::getInstance();
    director->getScheduler()->schedule(
        [&](float) {
            auto* scene = dynamic_cast<BQGameplayScene*>(director->getRunningScene());
            if (scene == nullptr || scene->getGUILayer() == nullptr) return;
            if (!clicks.settled()) return;
            const int step = clicks.step();
            BQNotificationButton* tip = nullptr;
            for (BQNotificationButton* button : BQNotificationController::getInstance()->getButtons()) {
                if (button->getNotificationName() == "tooltip_notification_tip_2") tip = button;
            }
            auto* open = dynamic_cast<BQNotificationTooltipTip2*>(scene->getNotificationTooltip());
            if (step == 0 && tip == nullptr && scene->isGameRunning()) {
                // The waves called early, one a second, up to the third.
                if (scene->getCurrentWaveNumber() < 3) scene->startNextWave();
                clicks.wait();
            } else if (step == 0 && tip != nullptr) {
                clicks.click(bqtest::middleOf(tip));
            } else if (step == 1 && open != nullptr) {
                tipOpen = true;
                paused = !scene->isGameRunning();
                clicks.click(bqtest::middleOf(open->getOkButton()));
            } else if (step == 2 && open == nullptr) {
                resumed = scene->isGameRunning();
                director->end();
            }
        },
        &clicks, 0.0f, false, "click");
    app.run();

    ASSERT_TRUE(app.launched());
    ASSERT_NO_FATAL_FAILURE(bqtest::awaitClickers(clicks.clickers()));
    EXPECT_TRUE(tipOpen) << "the click did not open the second tip; clicks sent: " << clicks.clickers().size();
    EXPECT_TRUE(paused);
    EXPECT_TRUE(resumed) << "its OK did not let the level go on";
}

} // namespace
