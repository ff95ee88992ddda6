// The hero room in a real SDL window under Xvfb: pointer clicks sent through the X server (xdotool) on the
// map's hero button open the room over its first-visit help, a click on the cover closes the help, and two
// clicks on the first skill buy its first level.
#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "game/app/BQGameHeroes.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQMapUILayer.h"
#include "game/rooms/heroes/BQUIMapHeroRoom.h"
#include "game/rooms/BQUIHelp.h"
#include "shell/AppDelegate.h"
#include "tests/shell/SourceAssetsGameTest.h"
#include "tests/shell/WindowClicks.h"
#include "engine/ui/Button.h"
#include "tests/shell/MiniWindowManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using bqtest::middleOf;

class HeroRoomWindowTest : public bqtest::SourceAssetsGameTest {};

TEST_F(HeroRoomWindowTest, ClicksOpenTheRoomCloseItsHelpAndBuyASkill)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    AppDelegate::Options options;
    options.start = AppDelegate::Options::Start::Map;
    // A bound on a stuck run only: the test ends as soon as the skill is bought.
    options.frames = 60 * 40;
    // No pixel is checked: a quarter of the pixels to shade.
    options.width = bqtest::kSmallWindowWidth;
    options.height = bqtest::kSmallWindowHeight;
    AppDelegate app(options, platform());
    bqtest::WindowPace pace;

    bqtest::ClickSteps clicks;
    bool helpShown = false;
    std::string bought;
    engine::Director* director = engine::Director::getInstance();
    director->getScheduler()->schedule(
        [&](float) {
            BQMapUILayer* layer = bqtest::mapButtonsShown();
            if (layer == nullptr) return;
            BQMapScene* map = BQMapScene::getRunning();
            // Each click waits for the last one's effect to settle (half a second).
            if (!clicks.settled()) return;
            const int step = clicks.step();
            auto* room = dynamic_cast<BQUIMapHeroRoom*>(map->getCurrentMenu());
            BQUIHelp* help = bqtest::roomHelpOn(map);
            if (step == 0 && layer->getHeroesButton() != nullptr) {
                clicks.click(middleOf(layer->getHeroesButton()));
            } else if (step == 1 && room != nullptr && help != nullptr && !help->isBusy()) {
                helpShown = true;
                clicks.click(engine::Vec2(20.0f, 20.0f));
            } else if (step == 2 && room != nullptr && help == nullptr) {
                clicks.click(middleOf(room->getSkillItems().at(0)));
            } else if (step == 3 && room != nullptr && room->getSelectedSkillItem() == room->getSkillItems().at(0)) {
                clicks.click(middleOf(room->getSkillItems().at(0)));
            } else if (step == 4 && room != nullptr) {
                BQUIMapHeroRoomSkillItem* first = room->getSkillItems().at(0);
                if (BQGameHeroes::getInstance()->getSkillLevel(room->getShownHero(), first->getKey()) == 1) {
                    bought = first->getKey();
                    director->end();
                }
            }
        },
        &clicks, 0.0f, false, "click");
    app.run();

    ASSERT_TRUE(app.launched());
    ASSERT_NO_FATAL_FAILURE(bqtest::awaitClickers(clicks.clickers()));
    EXPECT_GE(clicks.clickers().size(), 1u) << "the hero button never came";
    EXPECT_TRUE(helpShown) << "the room or its help never came; clicks sent: " << clicks.clickers().size();
    EXPECT_FALSE(bought.empty()) << "the two clicks bought nothing; clicks sent: " << clicks.clickers().size();
}

} // namespace
