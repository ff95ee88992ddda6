// The options popup in a real SDL window under Xvfb: pointer clicks sent through the X server (xdotool) on the
// map's options button, the popup's language button, Spanish and the confirmation's yes reload the game into
// the title, whose Start button then reads in Spanish.
#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQGameConfirm.h"
#include "game/gui/BQMenuEndGame.h"
#include "game/map/BQComicOutro.h"
#include "game/map/BQMainMenuLayer.h"
#include "game/map/BQMainScreen.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQMapUILayer.h"
#include "game/progress/BQGameSave.h"
#include "game/rooms/options/BQUIMapOptions.h"
#include "game/rooms/options/BQUIMapOptionsCredits.h"
#include "game/rooms/options/BQUIMapOptionsLanguage.h"
#include "shell/AppDelegate.h"
#include "tests/engine/platform/network/TestHttpServer.h"
#include "tests/shell/SourceAssetsGameTest.h"
#include "tests/shell/WindowClicks.h"
#include "tests/shell/MiniWindowManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bqtest::middleOf;

// Both tests run the whole game inside app.run() and steer it from a lambda put on the director's
// scheduler beforehand. On each call the lambda looks at the running scene, and once the last
// action has had 30 counted calls to settle it sends one pointer click through a separate process.
// Progress lives in locals captured by reference, which outlive the run. The lambda ends the
// director at the goal, so the expectations come after app.run(), when no scene is left to ask.
class OptionsWindowTest : public bqtest::SourceAssetsGameTest {};

// Takes a null popup so that the caller can pass a failed cast straight in. Only direct children
// of the popup's scroll are searched, and null means the dialog is not open yet.
BQUIMapOptionsLanguage* languagesOf(BQUIMapOptions* options)
{
    if (options == nullptr) return nullptr;
    for (engine::Node* child : options->getScroll()->getChildren()) {
        if (auto* dialog = dynamic_cast<BQUIMapOptionsLanguage*>(child)) return dialog;
    }
    return nullptr;
}

// The confirmation is looked for on the map's UI layer, not inside the popup. The map and its UI
// layer must not be null; the polling lambda checks both before calling.
BQGameConfirm* confirmOn(BQMapScene* map)
{
    for (engine::Node* child : map->getUILayer()->getChildren()) {
        if (auto* confirm = dynamic_cast<BQGameConfirm*>(child)) return confirm;
    }
    return nullptr;
}

TEST_F(OptionsWindowTest, ClicksChooseSpanishAndTheGameComesBackToTheTitleInSpanish)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    // The popup's reachability probe stays on this machine.
    const std::string probe = "http://127.0.0.1:" + std::to_string(bqtest::TestHttpServer::closedPort()) + "/";
    setenv("BQ7_REACHABILITY_URL", probe.c_str(), 1);
    AppDelegate::Options options;
    options.start = AppDelegate::Options::Start::Map;
    // A bound on a stuck run only: the test ends once the title shows.
    options.frames = 60 * 40;
    // No pixel is checked: a quarter of the pixels to shade.
    options.width = bqtest::kSmallWindowWidth;
    options.height = bqtest::kSmallWindowHeight;
    AppDelegate app(options, platform());
    bqtest::WindowPace pace;

    std::vector<pid_t> clickers;
    // Number of clicks sent so far, which also names the next target: 0 options, 1 language, 2
    // Spanish, 3 yes. At 4 only the title is awaited.
    int step = 0;
    int settled = 0;
    std::string start;
    // Stays -1 if the title is never reached, so the expectation on 1 fails instead of matching a
    // default.
    int language = -1;
    engine::Director* director = engine::Director::getInstance();
    director->getScheduler()->schedule(
        [&](float) {
            // Comes before the map checks because the title is not a map scene: they would return
            // first and the run would go on to its frame bound.
            if (step == 4) {
                auto* title = dynamic_cast<BQMainScreen*>(director->getRunningScene());
                if (title == nullptr || title->getMenu() == nullptr || title->getMenu()->getStartButton() == nullptr) {
                    return;
                }
                for (engine::Node* child : title->getMenu()->getStartButton()->getChildren()) {
                    if (auto* label = dynamic_cast<engine::Label*>(child)) start = label->getString();
                }
                // A label without text yet leaves the run going, and the next call looks again.
                if (start.empty()) return;
                language = BQGameSave::getInstance()->getLanguage();
                director->end();
                return;
            }
            BQMapScene* map = BQMapScene::getRunning();
            // Calls made while the map is absent or covered do not count towards settling, so the
            // half second is of usable map only.
            if (map == nullptr || map->getUILayer() == nullptr || map->getTouchCover() != nullptr) return;
            // Each click waits for the last one's effect to settle (half a second).
            if (++settled < 30) return;
            // The step advances when the click is sent, not when it works. A click without effect
            // is not repeated: the next target never appears and the frame bound ends the run.
            auto click = [&](engine::Node* node) {
                const engine::Vec2 point = bqtest::windowPoint(middleOf(node));
                clickers.push_back(bqtest::clickWindow("marrowgate-x", static_cast<int>(point.x),
                                                       static_cast<int>(point.y)));
                settled = 0;
                ++step;
            };
            auto* popup = dynamic_cast<BQUIMapOptions*>(map->getCurrentMenu());
            BQUIMapOptionsLanguage* dialog = languagesOf(popup);
            if (step == 0 && map->getUILayer()->getOptionsButton() != nullptr) {
                click(map->getUILayer()->getOptionsButton());
            } else if (step == 1 && popup != nullptr) {
                click(popup->getButton("language"));
            } else if (step == 2 && dialog != nullptr) {
                // If no button has language 1 the step stays at 2 and the search repeats on the
                // next call.
                for (BQUIMapOptionsLanguageButton* button : dialog->getLanguageButtons()) {
                    if (button->getLanguage() == 1) click(button);
                }
            } else if (step == 3 && confirmOn(map) != nullptr) {
                click(confirmOn(map)->getYesButton());
            }
        },
        &clickers, 0.0f, false, "click");
    app.run();
    // Done before the assertions, since a failing ASSERT returns at once and would leave the
    // variable set for later tests in this process.
    unsetenv("BQ7_REACHABILITY_URL");

    ASSERT_TRUE(app.launched());
    ASSERT_NO_FATAL_FAILURE(bqtest::awaitClickers(clickers));
    EXPECT_EQ(clickers.size(), 4u) << "options, language, Spanish, yes";
    EXPECT_EQ(language, 1);
    EXPECT_EQ(start, "Empezar") << "the title in Spanish";
}

// Direct children only, in child order. The pointers are borrowed from the scene, so they are
// fetched anew on each call rather than kept.
template <typename T>
std::vector<T*> childrenOf(engine::Node* node)
{
    std::vector<T*> found;
    for (engine::Node* child : node->getChildren()) {
        if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
    }
    return found;
}

// Some node under the node is of the kind.
template <typename T>
bool holds(engine::Node* node)
{
    // The node itself counts as a match too; after it the search goes depth first and stops at the
    // first hit.
    if (dynamic_cast<T*>(node) != nullptr) return true;
    for (engine::Node* child : node->getChildren()) {
        if (holds<T>(child)) return true;
    }
    return false;
}

TEST_F(OptionsWindowTest, ClicksTakeLevelTwosOutroThroughTheEndingCreditsAndTheirComicToTheMap)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    AppDelegate::Options options;
    options.level = 2;
    // A bound on a stuck run only: the test ends on the map.
    options.frames = 60 * 60;
    // No pixel is checked: a quarter of the pixels to shade.
    options.width = bqtest::kSmallWindowWidth;
    options.height = bqtest::kSmallWindowHeight;
    AppDelegate app(options, platform());
    bqtest::WindowPace pace;

    std::vector<pid_t> clickers;
    int settled = 0;
    bool won = false;
    bool outroShown = false;
    bool victoryMenu = false;
    bool creditsShown = false;
    bool creditsClosed = false;
    int comicsAfterCredits = 0;
    bool onMap = false;
    engine::Director* director = engine::Director::getInstance();
    director->getScheduler()->schedule(
        [&](float) {
            // Checked first because the map is no gameplay scene, so the cast below would return
            // before the goal was noticed.
            if (BQMapScene::getRunning() != nullptr) {
                onMap = true;
                director->end();
                return;
            }
            auto* scene = dynamic_cast<BQGameplayScene*>(director->getRunningScene());
            if (scene == nullptr) return;
            // Each click waits half a second for the last one's effect.
            if (++settled < 30) return;
            auto click = [&](const engine::Vec2& design) {
                const engine::Vec2 point = bqtest::windowPoint(design);
                clickers.push_back(bqtest::clickWindow("marrowgate-x", static_cast<int>(point.x),
                                                       static_cast<int>(point.y)));
                settled = 0;
            };
            if (!won) {
                // The settle count is already past 30 here and is not reset, so the win comes on
                // the first call that finds the game running.
                if (!scene->isGameRunning()) return;
                // The level's win as its last enemy's end would call it.
                won = true;
                scene->onVictory();
                settled = 0;
                return;
            }
            // Kept once true, so a victory menu seen at one look and gone by the next still fails
            // the test.
            victoryMenu = victoryMenu || holds<BQMenuEndGame>(scene);
            const std::vector<BQComicOutro*> comics = childrenOf<BQComicOutro>(scene);
            const std::vector<BQUIMapOptionsCredits*> credits = childrenOf<BQUIMapOptionsCredits>(scene);
            if (!comics.empty() && comics.front()->getComicObject() != nullptr) outroShown = true;
            // Credits go before comics, because a comic may be on the scene at the same time and
            // would otherwise take the click. The flag is set as the click is sent, so the close
            // button is clicked once even if the credits linger.
            if (!credits.empty() && !creditsClosed) {
                creditsShown = true;
                creditsClosed = true;
                click(middleOf(credits.front()->getCloseButton()));
                return;
            }
            // The one taken off is the outro's own comic, still a child of the scene: two comics
            // give 1, the outro alone gives 0. Each look overwrites the value, so the last one
            // before the map is what gets checked.
            if (creditsClosed) comicsAfterCredits = static_cast<int>(comics.size()) - 1;
            // The pages turn on clicks in the middle of the screen.
            if (!comics.empty()) click(engine::Vec2(512.0f, 384.0f));
        },
        &clickers, 0.0f, false, "click");
    app.run();

    ASSERT_TRUE(app.launched());
    ASSERT_NO_FATAL_FAILURE(bqtest::awaitClickers(clickers));
    EXPECT_TRUE(won);
    EXPECT_TRUE(outroShown) << "the outro's page never showed; clicks sent: " << clickers.size();
    EXPECT_FALSE(victoryMenu) << "the outro replaces the victory menu";
    EXPECT_TRUE(creditsShown);
    EXPECT_EQ(comicsAfterCredits, 1) << "one comic after the credits";
    EXPECT_TRUE(onMap) << "the door never took the player to the map";
}

} // namespace
