// The first level's intro comic and tutorial in a real SDL window under Xvfb, as a player starts a fresh game:
// pointer clicks sent through the X server (xdotool) on the title's start button, through the comic's pages,
// on the holder the hand points at and on its menu's first item twice build the tutorial's tower; the
// spotlight on that holder darkens the window outside its circle.
#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/scene/ActionManager.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQGameTutorial.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQQuickMenu.h"
#include "game/gui/BQQuickMenuItem.h"
#include "game/map/BQComic.h"
#include "engine/ui/Button.h"
#include "game/map/BQMainMenuLayer.h"
#include "game/map/BQMainScreen.h"
#include "shell/AppDelegate.h"
#include "tests/shell/SourceAssetsGameTest.h"
#include "tests/shell/TitleAnswers.h"
#include "tests/shell/MiniWindowManager.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/WindowClicks.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TutorialWindowTest : public bqtest::SourceAssetsGameTest {};

int brightness(const bqtest::Picture& picture, int x, int y)
{
    const uint32_t p = bqtest::pixelAt(picture, x, picture.height - 1 - y);
    return static_cast<int>((p >> 24) & 0xFF) + static_cast<int>((p >> 16) & 0xFF) + static_cast<int>((p >> 8) & 0xFF);
}

TEST_F(TutorialWindowTest, ClicksStartTheGamePageThroughTheComicAndBuildTheTutorialsTower)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    AppDelegate::Options options;
    options.start = AppDelegate::Options::Start::Title;
    // A bound on a stuck run only (two minutes): the test ends as soon as the tower stands.
    options.frames = 60 * 120;
    // The picture is read at points of the design scaled to its size: a quarter of the pixels to shade.
    options.width = bqtest::kSmallWindowWidth;
    options.height = bqtest::kSmallWindowHeight;
    AppDelegate app(options, platform());
    bqtest::WindowPace pace;

    bqtest::TempDir dir;
    const std::string shot = dir.file("spot.png");
    // Phases: 0 title, 1 comic, 2 waiting for the hand, 3 holder clicked, 4 item clicked, 5 clicked again.
    int phase = 0;
    int comicClicks = 0;
    int pagesSeen = 0;
    int waited = 0;
    bool shotTaken = false;
    std::vector<pid_t> clickers;
    bqtest::PrivacyClicks privacy;
    engine::Director* director = engine::Director::getInstance();
    const auto settled = [](engine::Node* node) {
        return node->getActionManager()->getNumberOfRunningActionsInTarget(node) == 0;
    };
    const auto click = [&clickers](const engine::Vec2& design) { clickers.push_back(bqtest::clickAt(design)); };
    director->getScheduler()->schedule(
        [&](float) {
            engine::Scene* running = director->getRunningScene();
            if (auto* title = dynamic_cast<BQMainScreen*>(running)) {
                // A fresh save: the birth date first.
                if (phase != 0 || !privacy.answered(title, [&](engine::Node* button) { click(bqtest::middleOf(button)); })) {
                    return;
                }
                engine::Node* start = title->getMenu()->getStartButton();
                click(bqtest::middleOf(start));
                phase = 1;
                return;
            }
            auto* scene = dynamic_cast<BQGameplayScene*>(running);
            if (scene == nullptr || scene->getEntitiesLayer() == nullptr) return;
            BQGameTutorial* tutorial = BQGameTutorial::getInstance();
            if (phase == 1) {
                auto* comic = dynamic_cast<BQComic*>(scene->getComic());
                if (comic == nullptr) {
                    if (comicClicks > 0) phase = 2;
                    return;
                }
                pagesSeen = std::max(pagesSeen, comic->getPageIndex() + 1);
                // One click per state the comic waits in: a page still revealing, or its sign at rest.
                if (comic->getComicObject() == nullptr || comic->isPageChanging() || ++waited < 20) return;
                waited = 0;
                ++comicClicks;
                click(engine::Vec2(512.0f, 384.0f));
                return;
            }
            BQTower* first = scene->getEntitiesLayer()->getTowerOnHolder(0);
            BQQuickMenu* menu = scene->getIngameGUILayer()->getQuickMenu();
            if (first == nullptr || menu == nullptr) return;
            if (phase == 2) {
                // The hand points and the spotlight has opened.
                if (tutorial->getStep() != 1 || tutorial->getHand() == nullptr || ++waited < 90) return;
                if (!shotTaken) {
                    auto* view = dynamic_cast<engine::GLViewImpl*>(director->getOpenGLView());
                    shotTaken = view != nullptr && view->saveScreenshot(shot);
                    return;
                }
                click(first->getParent()->convertToWorldSpace(first->getPosition()));
                phase = 3;
            } else if (phase == 3 && menu->isOpen() && settled(menu)) {
                BQQuickMenuItem* item = menu->getItems().at(0);
                click(bqtest::middleOf(item->getIcon()));
                phase = 4;
            } else if (phase == 4 && menu->getItems().at(0)->isConfirming() && settled(menu->getItems().at(0))) {
                BQQuickMenuItem* item = menu->getItems().at(0);
                click(bqtest::middleOf(item->getIcon()));
                phase = 5;
            } else if (phase == 5 && tutorial->getStep() == 3) {
                director->end();
            }
        },
        &phase, 0.0f, false, "clicks");
    app.run();

    ASSERT_TRUE(app.launched());
    ASSERT_NO_FATAL_FAILURE(bqtest::awaitClickers(clickers));
    ASSERT_EQ(phase, 5) << "the clicks stopped at phase " << phase;
    EXPECT_EQ(pagesSeen, 2);
    EXPECT_GE(comicClicks, 2);

    // The spotlight: the grass beside the holder bright, the grass far from it darkened but not black.
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(shot, picture));
    const float sx = picture.width / 1024.0f;
    const float sy = picture.height / 768.0f;
    const int lit = brightness(picture, static_cast<int>(590 * sx), static_cast<int>(430 * sy));
    for (const auto& [x, y] : {std::make_pair(60, 60), std::make_pair(980, 100), std::make_pair(100, 450)}) {
        const int dark = brightness(picture, static_cast<int>(x * sx), static_cast<int>(y * sy));
        EXPECT_LT(dark * 2, lit) << x << "," << y;
        EXPECT_GT(dark, 0) << x << "," << y;
    }
}

} // namespace
