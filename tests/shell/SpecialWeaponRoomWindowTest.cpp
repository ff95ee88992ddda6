// The special weapons room in a real SDL window under Xvfb: pointer clicks sent through the X server (xdotool)
// on the map's shop button open the room over its first-visit help, a click on the cover closes the help, a
// click on an equipped slot shows that slot's item, a click on the juggernaut's portrait shows it, a click on
// the buy button buys one with the player's gems, and Done closes the room.
#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "game/app/BQGamePowerUps.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQMapUILayer.h"
#include "game/progress/BQGameProgress.h"
#include "game/rooms/BQUIHelp.h"
#include "game/rooms/items/BQUIMapSpecialWeaponEquippedSlot.h"
#include "game/rooms/items/BQUIMapSpecialWeaponRoom.h"
#include "game/rooms/items/BQUIMapSpecialWeaponRoomScrollPortrait.h"
#include "shell/AppDelegate.h"
#include "tests/shell/SourceAssetsGameTest.h"
#include "tests/shell/WindowClicks.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "tests/shell/MiniWindowManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using bqtest::middleOf;

class SpecialWeaponRoomWindowTest : public bqtest::SourceAssetsGameTest {};

BQUIMapSpecialWeaponRoomScrollPortrait* portraitOf(BQUIMapSpecialWeaponRoom* room, int item)
{
    for (engine::Node* child : room->getItemList()->getItems()) {
        auto* portrait = dynamic_cast<BQUIMapSpecialWeaponRoomScrollPortrait*>(child);
        if (portrait != nullptr && portrait->getPowerUpType() == item) return portrait;
    }
    return nullptr;
}

TEST_F(SpecialWeaponRoomWindowTest, ClicksOpenTheRoomShowASlotsItemBuyTheJuggernautAndCloseTheRoom)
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

    // The store reads its settings when first asked: only once the game has started.
    BQGamePowerUps* store = nullptr;
    int juggernaut = -1;
    bqtest::ClickSteps clicks;
    bool helpShown = false;
    int slotItem = -2;
    int shownBySlot = -1;
    int shownByPortrait = -1;
    int owned = -1;
    bool closed = false;
    engine::Director* director = engine::Director::getInstance();
    director->getScheduler()->schedule(
        [&](float) {
            BQMapUILayer* layer = bqtest::mapButtonsShown();
            if (layer == nullptr) return;
            BQMapScene* map = BQMapScene::getRunning();
            // The fresh campaign's gems pay the price.
            if (store == nullptr) {
                store = BQGamePowerUps::getInstance();
                juggernaut = store->getPowerUpIndex("BQ7_POWER_UP_JUGGERNAUT_REMOTE_CONTROL");
                BQGameProgress::getInstance()->addGems(store->getPowerUpCost(juggernaut));
            }
            // Each click waits for the last one's effect to settle (half a second).
            if (!clicks.settled()) return;
            const int step = clicks.step();
            auto* room = dynamic_cast<BQUIMapSpecialWeaponRoom*>(map->getCurrentMenu());
            BQUIHelp* help = bqtest::roomHelpOn(map);
            BQUIMapSpecialWeaponRoomScrollPortrait* selected = room != nullptr ? room->getSelectedPortrait() : nullptr;
            if (step == 0 && layer->getShopButton() != nullptr) {
                clicks.click(middleOf(layer->getShopButton()));
            } else if (step == 1 && room != nullptr && help != nullptr && !help->isBusy()) {
                helpShown = true;
                clicks.click(engine::Vec2(20.0f, 20.0f));
            } else if (step == 2 && room != nullptr && help == nullptr && !room->isBusy()) {
                // The third slot holds an item other than the first one shown.
                BQUIMapSpecialWeaponEquippedSlot* slot = room->getSlots().at(2);
                slotItem = slot->getEquippedItem();
                clicks.click(middleOf(slot));
            } else if (step == 3 && room != nullptr && !room->isBusy() && selected != nullptr) {
                shownBySlot = selected->getPowerUpType();
                if (BQUIMapSpecialWeaponRoomScrollPortrait* portrait = portraitOf(room, juggernaut)) {
                    clicks.click(middleOf(portrait));
                }
            } else if (step == 4 && room != nullptr && !room->isBusy() && selected != nullptr) {
                shownByPortrait = selected->getPowerUpType();
                clicks.click(middleOf(room->getBuyButton()));
            } else if (step == 5 && room != nullptr && !room->isBusy()) {
                owned = store->getPowerUpAmount(juggernaut);
                clicks.click(middleOf(room->getDoneButton()));
            } else if (step == 6 && map->getCurrentMenu() == nullptr && !map->isMenuOpen()) {
                closed = true;
                director->end();
            }
        },
        &clicks, 0.0f, false, "click");
    app.run();

    ASSERT_TRUE(app.launched());
    ASSERT_NO_FATAL_FAILURE(bqtest::awaitClickers(clicks.clickers()));
    EXPECT_TRUE(helpShown) << "the room or its help never came; clicks sent: " << clicks.clickers().size();
    EXPECT_GT(slotItem, 0) << "the slot holds an item";
    EXPECT_EQ(shownBySlot, slotItem) << "the slot's click shows its item";
    EXPECT_EQ(shownByPortrait, juggernaut) << "the portrait's click shows its item";
    EXPECT_EQ(owned, 1) << "the buy button's click bought one";
    EXPECT_EQ(BQGameProgress::getInstance()->getGems(), 0);
    EXPECT_TRUE(closed) << "Done did not close the room; clicks sent: " << clicks.clickers().size();
}

} // namespace

