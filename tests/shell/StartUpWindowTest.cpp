// The game started in a real SDL window under Xvfb, as a player starts it: the first frame, the title playing the
// maker's logo, is drawn as soon as the window opens; a second in, the logo shows at the window's centre, and
// after it (frame 400) the birth-date dialog a fresh save asks for. The frames are written as screenshots and
// checked. The first frame's time after the window opened (wall and processor time of the whole process) is
// printed, not bounded: it follows the machine's load.
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "game/map/BQMainScreen.h"
#include "shell/AppDelegate.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/SourceAssetsGameTest.h"
#include "tests/shell/WindowClicks.h"
#include "tests/support/TempDir.h"
#include "tests/shell/MiniWindowManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

const std::string kSprites = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/";

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// A drawn frame: when, which scene, and its picture.
struct Shot {
    Clock::time_point at;
    double processSeconds = 0.0;
    std::string scene;
    std::string path;
    bool written = false;
};

class StartUpWindowTest : public bqtest::SourceAssetsGameTest {};

TEST_F(StartUpWindowTest, TheLogoShowsAtOnceAndTheBirthDateDialogAfterIt)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    bqtest::TempDir dir;
    AppDelegate::Options options;
    options.start = AppDelegate::Options::Start::Title;
    // A bound on a stuck run only: the test ends with frame 400.
    options.frames = 600;
    AppDelegate app(options, platform());
    bqtest::WindowPace pace;

    // Drawn frames (from 1) -> their shots.
    std::map<int, Shot> shots{{1, Shot{Clock::time_point(), 0.0, "", dir.file("first.png")}},
                              {60, Shot{Clock::time_point(), 0.0, "", dir.file("logo.png")}},
                              {400, Shot{Clock::time_point(), 0.0, "", dir.file("dialog.png")}}};
    int drawn = 0;
    engine::Director* director = engine::Director::getInstance();
    // The frame is read before its swap, while it is certainly in the buffer being drawn.
    auto* listener = engine::EventListenerCustom::create(engine::Director::EVENT_AFTER_DRAW, [&](engine::EventCustom*) {
        const auto found = shots.find(++drawn);
        if (found == shots.end()) return;
        Shot& shot = found->second;
        auto* view = dynamic_cast<engine::GLViewImpl*>(director->getOpenGLView());
        shot.at = Clock::now();
        shot.processSeconds = bqtest::MiniWindowManager::processSeconds();
        shot.scene = dynamic_cast<BQMainScreen*>(director->getRunningScene()) != nullptr ? "title" : "other";
        shot.written = view != nullptr && view->saveScreenshot(shot.path);
        if (drawn == 400) director->end();
    });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    app.run();

    ASSERT_TRUE(app.launched());
    ASSERT_NE(manager.firstMapped(), Clock::time_point()) << "the window was never mapped";
    const Shot& first = shots[1];
    EXPECT_EQ(first.scene, "title") << "the first frame is the title's logo";
    const double firstAfter = secondsBetween(manager.firstMapped(), first.at);
    const double firstWork = first.processSeconds - manager.firstMappedProcessSeconds();
    std::printf("after the window opened: first frame %.3f s (processor %.3f s)\n", firstAfter, firstWork);
    // How soon follows the machine and its load (renderer_bench --startup times it); what the start does before
    // its first frame is TitleFirstFrameGLTest's to count.

    const std::string splash = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Splash/splash";
    const uint32_t logo = bqtest::sheetFrameMiddle(splash + ".plist", splash + ".png", "splash_stonelogo.png");
    const std::string privacy = kSprites + "MainScreen/privacy";
    const uint32_t panel = bqtest::sheetFrameMiddle(privacy + ".plist", privacy + ".png", "privacy_container.png");
    ASSERT_NE(logo, 0u);
    ASSERT_NE(panel, 0u);
    bqtest::Picture picture;
    // The logo black at first behind its square, shown a second in; the dialog's panel over the menu at the end.
    const struct {
        int frame;
        uint32_t colour;
    } expected[] = {{1, 0x000000FFu}, {60, logo}, {400, panel}};
    for (const auto& row : expected) {
        const Shot& shot = shots[row.frame];
        EXPECT_EQ(shot.scene, "title") << row.frame;
        ASSERT_TRUE(shot.written && bqtest::readPng(shot.path, picture)) << row.frame;
        ASSERT_EQ(picture.width, 1024);
        EXPECT_TRUE(bqtest::nearColour(bqtest::pixelAt(picture, 512, 384), row.colour, 8))
            << row.frame << ": " << std::hex << bqtest::pixelAt(picture, 512, 384) << " vs " << row.colour;
    }
}

} // namespace
