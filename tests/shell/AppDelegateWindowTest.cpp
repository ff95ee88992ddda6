// The application in a real SDL window under Xvfb: minimising the window sends the game to the
// background and restoring it brings the game back, through the frame driver.
#include "shell/AppDelegate.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "game/progress/BQBridgeGameServices.h"
#include "tests/game/support/GameTest.h"
#include "tests/shell/MiniWindowManager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records both hooks; as a player would, restores the window once the game has gone to the background.
class RestoringAppDelegate : public AppDelegate {
public:
    using AppDelegate::AppDelegate;

    void applicationDidEnterBackground() override
    {
        AppDelegate::applicationDidEnterBackground();
        hooks.push_back("background");
        SDL_RestoreWindow(SDL_GL_GetCurrentWindow());
    }

    void applicationWillEnterForeground() override
    {
        AppDelegate::applicationWillEnterForeground();
        hooks.push_back("foreground");
    }

    std::vector<std::string> hooks;
};

class AppDelegateWindowTest : public bqtest::GameTest {};

TEST_F(AppDelegateWindowTest, MinimisingAndRestoringTheWindowReachBothHooks)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    AppDelegate::Options options;
    options.frames = 40;
    RestoringAppDelegate app(options, platform());

    // The tenth frame minimises the window.
    int frames = 0;
    engine::Director::getInstance()->getScheduler()->schedule(
        [&frames](float) {
            if (++frames == 10) SDL_MinimizeWindow(SDL_GL_GetCurrentWindow());
        },
        &frames, 0.0f, false, "minimise");
    app.run();

    ASSERT_TRUE(app.launched());
    EXPECT_EQ(app.hooks, (std::vector<std::string>{"background", "foreground"}));
    EXPECT_EQ(BQBridgeGameServices::getInstance()->getCloudSynchronizations(), 1);
    EXPECT_GT(frames, 10) << "frames ran again after the restore";
}

} // namespace
