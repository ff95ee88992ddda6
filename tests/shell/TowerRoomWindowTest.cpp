// The tower room in a real SDL window under Xvfb: pointer clicks sent through the X server (xdotool) on the
// map's towers button open the room over its first-visit help, a click on the cover closes the help, a click on
// an equipped slot shows that slot's tower, and DONE closes the room.
#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQMapUILayer.h"
#include "game/rooms/BQUIHelp.h"
#include "game/rooms/towers/BQUIMapTowerEquippedSlot.h"
#include "game/rooms/towers/BQUIMapTowerRoom.h"
#include "game/rooms/towers/BQUIMapTowerRoomScrollPortrait.h"
#include "shell/AppDelegate.h"
#include "tests/shell/SourceAssetsGameTest.h"
#include "tests/shell/WindowClicks.h"
#include "engine/ui/Button.h"
#include "tests/shell/MiniWindowManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using bqtest::middleOf;

class TowerRoomWindowTest : public bqtest::SourceAssetsGameTest {};

TEST_F(TowerRoomWindowTest, ClicksOpenTheRoomCloseItsHelpShowASlotsTowerAndCloseTheRoom)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    AppDelegate::Options options;
    options.start = AppDelegate::Options::Start::Map;
    // A bound on a stuck run only: the test ends as soon as the room has closed.
    options.frames = 60 * 40;
    // No pixel is checked: a quarter of the pixels to shade.
    options.width = bqtest::kSmallWindowWidth;
    options.height = bqtest::kSmallWindowHeight;
    AppDelegate app(options, platform());
    bqtest::WindowPace pace;

    bqtest::ClickSteps clicks;
    bool helpShown = false;
    int shownBySlot = -1;
    int slotTower = -2;
    bool closed = false;
    engine::Director* director = engine::Director::getInstance();
    director->getScheduler()->schedule(
        [&](float) {
            BQMapUILayer* layer = bqtest::mapButtonsShown();
            if (layer == nullptr) return;
            BQMapScene* map = BQMapScene::getRunning();
            // Each click waits for the last one's effect to settle (half a second).
            if (!clicks.settled()) return;
            const int step = clicks.step();
            auto* room = dynamic_cast<BQUIMapTowerRoom*>(map->getCurrentMenu());
            BQUIHelp* help = bqtest::roomHelpOn(map);
            if (step == 0 && layer->getTowersButton() != nullptr) {
                clicks.click(middleOf(layer->getTowersButton()));
            } else if (step == 1 && room != nullptr && help != nullptr && !help->isBusy()) {
                helpShown = true;
                clicks.click(engine::Vec2(20.0f, 20.0f));
            } else if (step == 2 && room != nullptr && help == nullptr) {
                // The slot of position 3 holds a tower other than the first one shown.
                for (BQUIMapTowerEquippedSlot* slot : room->getSlots()) {
                    if (slot->getSlotPosition() == 3) {
                        slotTower = slot->getTower();
                        clicks.click(middleOf(slot));
                    }
                }
            } else if (step == 3 && room != nullptr && room->getSelectedPortrait() != nullptr) {
                shownBySlot = room->getSelectedPortrait()->getTower();
                clicks.click(middleOf(room->getDoneButton()));
            } else if (step == 4 && map->getCurrentMenu() == nullptr && !map->isMenuOpen()) {
                closed = true;
                director->end();
            }
        },
        &clicks, 0.0f, false, "click");
    app.run();

    ASSERT_TRUE(app.launched());
    ASSERT_NO_FATAL_FAILURE(bqtest::awaitClickers(clicks.clickers()));
    EXPECT_TRUE(helpShown) << "the room or its help never came; clicks sent: " << clicks.clickers().size();
    EXPECT_GE(slotTower, 0) << "the slot holds a tower";
    EXPECT_EQ(shownBySlot, slotTower) << "the slot's click shows its tower";
    EXPECT_TRUE(closed) << "DONE did not close the room; clicks sent: " << clicks.clickers().size();
}

} // namespace
