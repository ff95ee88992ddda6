// Level 1 of the sample content in a real SDL window under Xvfb: pointer clicks sent through the X server
// (xdotool) open holder 0's quick menu, choose the archers (their tooltip and ghost show) and build them for
// their price, as a player's clicks do.
#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "engine/scene/ActionManager.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQQuickMenu.h"
#include "game/gui/BQQuickMenuItem.h"
#include "shell/AppDelegate.h"
#include "tests/shell/SourceAssetsGameTest.h"
#include "tests/shell/WindowClicks.h"
// Last: the X11 headers' macros clash with names of the engine and the test framework.
#include "tests/shell/MiniWindowManager.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

namespace {

class QuickMenuWindowTest : public bqtest::SourceAssetsGameTest {};

TEST_F(QuickMenuWindowTest, ClicksOpenAHoldersRingChooseTheArchersAndBuildThemForTheirPrice)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    AppDelegate::Options options;
    // A bound on a stuck run only (half a minute): the test ends as soon as the archers stand.
    options.frames = 60 * 30;
    AppDelegate app(options, platform());

    // Steps: 0 the level settles, 1 the holder was clicked, 2 the first item was clicked, 3 clicked again.
    int step = 0;
    int frames = 0;
    int goldBefore = -1;
    int goldAfter = -1;
    bool chosenWithTooltipAndGhost = false;
    std::vector<pid_t> clickers;
    engine::Director* director = engine::Director::getInstance();
    // No animation of its own runs on the node (the open animation, the press bounce).
    const auto settled = [](engine::Node* node) {
        return node->getActionManager()->getNumberOfRunningActionsInTarget(node) == 0;
    };
    const auto click = [&clickers](const engine::Vec2& design) {
        const engine::Vec2 point = bqtest::windowPoint(design);
        clickers.push_back(bqtest::clickWindow("marrowgate-x", static_cast<int>(point.x), static_cast<int>(point.y)));
    };
    director->getScheduler()->schedule(
        [&](float) {
            auto* scene = dynamic_cast<BQGameplayScene*>(director->getRunningScene());
            if (scene == nullptr || scene->getEntitiesLayer() == nullptr || scene->getIngameGUILayer() == nullptr) return;
            BQQuickMenu* menu = scene->getIngameGUILayer()->getQuickMenu();
            BQTower* onHolder = scene->getEntitiesLayer()->getTowerOnHolder(0);
            if (menu == nullptr || onHolder == nullptr) return;
            BQQuickMenuItem* first = menu->getItems().at(0);
            ++frames;
            if (step == 0 && frames > 60) {
                goldBefore = scene->getGold();
                click(onHolder->getParent()->convertToWorldSpace(onHolder->getPosition()));
                step = 1;
            } else if (step == 1 && menu->isOpen() && settled(menu)) {
                const engine::Size icon = first->getIcon()->getContentSize();
                click(first->getIcon()->convertToWorldSpace(engine::Vec2(icon.width, icon.height) * 0.5f));
                step = 2;
            } else if (step == 2 && first->isConfirming() && settled(first)) {
                chosenWithTooltipAndGhost = menu->isTooltipShown() && menu->getGhost() != nullptr;
                const engine::Size icon = first->getIcon()->getContentSize();
                click(first->getIcon()->convertToWorldSpace(engine::Vec2(icon.width, icon.height) * 0.5f));
                step = 3;
            } else if (step == 3 && onHolder->getName() == "arrow_tower_1") {
                goldAfter = scene->getGold();
                director->end();
            }
        },
        &step, 0.0f, false, "clicks");
    // The run ends with the director and its scheduler gone.
    app.run();

    ASSERT_TRUE(app.launched());
    for (pid_t clicker : clickers) {
        ASSERT_NE(clicker, 0) << "xdotool could not start";
        int status = 0;
        ASSERT_EQ(waitpid(clicker, &status, 0), clicker);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool failed";
    }
    ASSERT_EQ(step, 3) << "the clicks stopped at step " << step;
    EXPECT_TRUE(chosenWithTooltipAndGhost) << "the first click on the archers shows their tooltip and ghost";
    EXPECT_EQ(goldAfter, goldBefore - 70) << "the archers are built for their price";
}

} // namespace
