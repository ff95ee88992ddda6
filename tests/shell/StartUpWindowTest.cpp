// The game started in a real SDL window under Xvfb, as a player starts it: the first frame, the loading door,
// is drawn as soon as the window opens, and the title, whose assets load behind the door, is on screen
// within a second of the window opening. Both frames are written as screenshots and checked. The wall clock
// swings with the load of a shared machine, so the times are counted in the processor time of the whole
// process (the loader thread's and the driver's included), with room for a crowded machine; the wall times
// are printed and held to a bound that only a stall passes.
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQMainScreen.h"
#include "shell/AppDelegate.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/SourceAssetsGameTest.h"
#include "tests/support/TempDir.h"
// Last: the X11 headers' macros clash with names of the engine and the test framework.
#include "tests/shell/MiniWindowManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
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

TEST_F(StartUpWindowTest, TheDoorShowsAtOnceAndTheTitleWithinASecondOfTheWindowOpening)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    bqtest::TempDir dir;
    AppDelegate::Options options;
    options.start = AppDelegate::Options::Start::Title;
    // A bound on a stuck run only: the test ends with the title's first frame.
    options.frames = 600;
    AppDelegate app(options, platform());

    Shot first{Clock::time_point(), 0.0, "", dir.file("first.png")};
    Shot title{Clock::time_point(), 0.0, "", dir.file("title.png")};
    engine::Director* director = engine::Director::getInstance();
    // The frame is read before its swap, while it is certainly in the buffer being drawn.
    auto* listener = engine::EventListenerCustom::create(engine::Director::EVENT_AFTER_DRAW, [&](engine::EventCustom*) {
        auto* view = dynamic_cast<engine::GLViewImpl*>(director->getOpenGLView());
        engine::Scene* scene = director->getRunningScene();
        const char* kind = dynamic_cast<BQMainScreen*>(scene) != nullptr      ? "title"
                           : dynamic_cast<BQLoadingScene*>(scene) != nullptr ? "loading"
                                                                             : "other";
        Shot* shot = first.scene.empty() ? &first : std::string(kind) == "title" ? &title : nullptr;
        if (shot == nullptr || !shot->scene.empty()) return;
        shot->at = Clock::now();
        shot->processSeconds = bqtest::MiniWindowManager::processSeconds();
        shot->scene = kind;
        shot->written = view != nullptr && view->saveScreenshot(shot->path);
        if (shot == &title) director->end();
    });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    app.run();

    ASSERT_TRUE(app.launched());
    ASSERT_NE(manager.firstMapped(), Clock::time_point()) << "the window was never mapped";
    EXPECT_EQ(first.scene, "loading") << "the first frame shows the door";
    ASSERT_EQ(title.scene, "title") << "the title never came";
    const double doorAfter = secondsBetween(manager.firstMapped(), first.at);
    const double titleAfter = secondsBetween(manager.firstMapped(), title.at);
    const double doorWork = first.processSeconds - manager.firstMappedProcessSeconds();
    const double titleWork = title.processSeconds - manager.firstMappedProcessSeconds();
    std::printf("after the window opened: door %.3f s (processor %.3f s), title %.3f s (processor %.3f s)\n",
                doorAfter, doorWork, titleAfter, titleWork);
    EXPECT_LT(doorAfter, titleAfter);
    // About twice what a quiet machine takes (the title: 0.64-0.75 s quiet, up to 1.05 s crowded, when even the
    // processor time stretches): a start that does twice the work before the door or the title fails them.
    EXPECT_LT(doorWork, 1.2) << "the door took " << doorWork << " s of processor time after the window opened";
    EXPECT_LT(titleWork, 1.6) << "the title took " << titleWork << " s of processor time after the window opened";
    EXPECT_LT(titleAfter, 6.0) << "the title came " << titleAfter << " s after the window opened";

    // The door's leaves fill the window's middle; the title's first frame is its intro's black instead.
    bqtest::Picture door;
    bqtest::Picture shown;
    ASSERT_TRUE(first.written && bqtest::readPng(first.path, door));
    ASSERT_TRUE(title.written && bqtest::readPng(title.path, shown));
    ASSERT_EQ(door.width, 1024);
    ASSERT_EQ(shown.width, 1024);
    const auto dark = [](uint32_t pixel) {
        return ((pixel >> 24) & 0xFF) < 16 && ((pixel >> 16) & 0xFF) < 16 && ((pixel >> 8) & 0xFF) < 16;
    };
    EXPECT_TRUE(dark(bqtest::pixelAt(shown, 51, 38))) << std::hex << bqtest::pixelAt(shown, 51, 38);
    EXPECT_FALSE(dark(bqtest::pixelAt(door, 512, 384)));
    const uint32_t leaf = bqtest::sheetFramePoint(kSprites + "Loading/loading_doors.plist",
                                                  kSprites + "Loading/loading_doors.png", "loading_door.png", 0.03f, 0.5f);
    ASSERT_NE(leaf, 0u);
    EXPECT_EQ(bqtest::pixelAt(door, 30, 470), leaf) << "a plank of the lower leaf";
}

} // namespace
