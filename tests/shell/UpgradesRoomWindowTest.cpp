// The upgrades screen and the achievements room in a real SDL window under Xvfb: pointer clicks sent through the
// X server (xdotool) open the upgrades screen over its first-visit help, close the help, buy iron will with two
// clicks and leave with Done; then the achievements button opens the room, a click claims an earned award and
// Done closes it.
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Scheduler.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "game/app/BQGameUpgrades.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQMapUILayer.h"
#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameProgress.h"
#include "game/rooms/BQUIHelp.h"
#include "game/rooms/upgrades/BQUIMapAchievementsRoom.h"
#include "game/rooms/upgrades/BQUIMapAchievementsRoomScrollIcon.h"
#include "game/rooms/upgrades/BQUIMapUpgrades.h"
#include "game/rooms/upgrades/BQUIMapUpgradesItem.h"
#include "shell/AppDelegate.h"
#include "tests/shell/SourceAssetsGameTest.h"
#include "tests/shell/WindowClicks.h"
#include "engine/ui/Button.h"
#include "tests/shell/MiniWindowManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using bqtest::middleOf;

const char* const kIronWill = "BQ7_UPGRADE_HEROES_IRON_WILL";
// On the first page of the achievements list, so in view when the room opens.
const char* const kFirstBlood = "BQ7_ACHIEVEMENT_ZIDADEZ";

class UpgradesRoomWindowTest : public bqtest::SourceAssetsGameTest {};

BQUIMapUpgradesItem* itemOf(BQUIMapUpgrades* screen, const char* upgrade)
{
    for (BQUIMapUpgradesItem* item : screen->getItems()) {
        if (item->getUpgradeType() == upgrade) return item;
    }
    return nullptr;
}

BQUIMapAchievementsRoomScrollIcon* entryOf(BQUIMapAchievementsRoom* room, int index)
{
    for (engine::ui::Widget* page : room->getList()->getItems()) {
        for (engine::Node* child : page->getChildren()) {
            auto* entry = dynamic_cast<BQUIMapAchievementsRoomScrollIcon*>(child);
            if (entry != nullptr && entry->getAchievementIndex() == index) return entry;
        }
    }
    return nullptr;
}

TEST_F(UpgradesRoomWindowTest, ClicksBuyAnUpgradeTwoClicksAtATimeAndClaimAnAward)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    AppDelegate::Options options;
    options.start = AppDelegate::Options::Start::Map;
    // A bound on a stuck run only: the test ends as soon as the room has closed.
    options.frames = 60 * 60;
    // No pixel is checked: a quarter of the pixels to shade.
    options.width = bqtest::kSmallWindowWidth;
    options.height = bqtest::kSmallWindowHeight;
    AppDelegate app(options, platform());
    bqtest::WindowPace pace;

    bqtest::ClickSteps clicks;
    bool helpShown = false;
    bool ironWillBought = false;
    int gemsBefore = -1;
    int gemsAfter = -1;
    bool closed = false;
    engine::Director* director = engine::Director::getInstance();
    director->getScheduler()->schedule(
        [&](float) {
            BQMapUILayer* layer = bqtest::mapButtonsShown();
            if (layer == nullptr) return;
            BQMapScene* map = BQMapScene::getRunning();
            // One point for iron will, as the first stage's reward gives.
            if (clicks.step() == 0 && BQGameProgress::getInstance()->getFreeUpgradePoints() < 1) {
                BQGameProgress::getInstance()->applyLevelReward({{"upgrade_points", engine::Value(1)}});
                director->getEventDispatcher()->dispatchCustomEvent("on_upgrade_points_change");
            }
            // Each click waits for the last one's effect to settle (half a second).
            if (!clicks.settled()) return;
            const int step = clicks.step();
            BQUIMapUpgrades* screen = layer->getUpgradesScreen();
            const bool help = bqtest::roomHelpOn(map) != nullptr;
            const bool screenOpen = screen != nullptr && map->getCurrentMenu() == screen && !screen->isBusy();
            BQUIMapUpgradesItem* ironWill = screen != nullptr ? itemOf(screen, kIronWill) : nullptr;
            auto* room = dynamic_cast<BQUIMapAchievementsRoom*>(map->getCurrentMenu());
            BQGameAchievements* achievements = BQGameAchievements::getInstance();
            const int firstBlood = achievements->getAchievementIndex(kFirstBlood);
            if (step == 0 && layer->getUpgradesButton() != nullptr) {
                clicks.click(middleOf(layer->getUpgradesButton()));
            } else if (step == 1 && screenOpen && help) {
                helpShown = true;
                clicks.click(engine::Vec2(20.0f, 20.0f));
            } else if (step == 2 && screenOpen && !help && ironWill != nullptr) {
                clicks.click(middleOf(ironWill));
            } else if (step == 3 && ironWill != nullptr && ironWill->isSelected()) {
                clicks.click(middleOf(ironWill));
            } else if (step == 4 && screenOpen) {
                ironWillBought = BQGameUpgrades::getInstance()->isUpgradeActive(ironWill->getUpgradeIndex());
                clicks.click(middleOf(screen->getDoneButton()));
            } else if (step == 5 && map->getCurrentMenu() == nullptr && !map->isMenuOpen()) {
                achievements->earn(kFirstBlood, false);
                gemsBefore = BQGameProgress::getInstance()->getGems();
                clicks.click(middleOf(layer->getAchievementsButton()));
            } else if (step == 6 && room != nullptr && entryOf(room, firstBlood) != nullptr) {
                clicks.click(middleOf(entryOf(room, firstBlood)));
            } else if (step == 7 && room != nullptr && achievements->isAwardCollected(firstBlood)) {
                gemsAfter = BQGameProgress::getInstance()->getGems();
                clicks.click(middleOf(room->getDoneButton()));
            } else if (step == 8 && map->getCurrentMenu() == nullptr && !map->isMenuOpen()) {
                closed = true;
                director->end();
            }
        },
        &clicks, 0.0f, false, "click");
    app.run();

    ASSERT_TRUE(app.launched());
    ASSERT_NO_FATAL_FAILURE(bqtest::awaitClickers(clicks.clickers()));
    EXPECT_TRUE(helpShown) << "the screen or its help never came; clicks sent: " << clicks.clickers().size();
    EXPECT_TRUE(ironWillBought) << "two clicks on iron will; clicks sent: " << clicks.clickers().size();
    EXPECT_GT(gemsAfter, gemsBefore) << "the award's gems; clicks sent: " << clicks.clickers().size();
    EXPECT_TRUE(closed) << "Done did not close the room; clicks sent: " << clicks.clickers().size();
}

} // namespace
