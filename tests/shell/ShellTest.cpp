// The game executable, run as a separate process: options, its first scene (the title, or level 1 by its
// road) and its screenshot.
#include "tests/shell/GameTreeTest.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/RunGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bqtest::runGame;

using bqtest::Picture;
using bqtest::pixelAt;
using bqtest::readPng;

// The game run as a player runs it, on the test's game tree.
class ShellGameTest : public bqtest::GameTreeTest {
protected:
    void SetUp() override
    {
        bqtest::GameTreeTest::SetUp();
        setenv("BQ_ASSET_ROOT", assetRoot().c_str(), 1);
    }

    // Runs the game headless with the arguments and reads its screenshot; the exit status, or -1.
    int runHeadless(std::vector<std::string> args, Picture& picture)
    {
        const std::string screenshot = _dir.file("shot.png");
        args.insert(args.end(), {"--headless", "--screenshot", screenshot});
        const int status = runGame(args, outputPath());
        if (status == 0 && !readPng(screenshot, picture)) ADD_FAILURE() << "no screenshot at " << screenshot;
        return status;
    }

    std::string outputPath() const { return _dir.file("output.txt"); }
    std::string output() const { return bqtest::TempDir::read(outputPath()); }
    // The crash reporter's keys the run set, one "key = value" line each: they stay out of the log.
    std::string crashKeys() const { return bqtest::TempDir::read(writablePath() + "crash_keys.txt"); }

private:
    bqtest::TempDir _dir;
};

TEST_F(ShellGameTest, AHeadlessRunEntersLevelOneAndShowsItsHud)
{
    Picture picture;
    ASSERT_EQ(runHeadless({"--frames", "120", "--level", "1"}, picture), 0) << output();
    const std::string log = output();
    EXPECT_NE(crashKeys().find("scene = level\n"), std::string::npos) << crashKeys();
    EXPECT_NE(crashKeys().find("current_level = 1\n"), std::string::npos) << crashKeys();
    EXPECT_EQ(log.find("crash value"), std::string::npos) << "the keys are not logged\n" << log;
    EXPECT_NE(log.find("Screenshot: "), std::string::npos);

    ASSERT_EQ(picture.width, 1024);
    ASSERT_EQ(picture.height, 768);
    // The HUD hangs from the top-left corner, 10 points in and 14 down; the stage fills the rest.
    EXPECT_EQ(pixelAt(picture, 100, 40), kHudColor);
    EXPECT_EQ(pixelAt(picture, 600, 400), kStageColor);
}

TEST_F(ShellGameTest, APortraitFrameShowsTheWholeLevelBetweenBars)
{
    Picture picture;
    ASSERT_EQ(runHeadless({"--frames", "30", "--size", "768x1024", "--level", "1"}, picture), 0) << output();
    ASSERT_EQ(picture.width, 768);
    ASSERT_EQ(picture.height, 1024);
    // 768 x 576 pixels of design area centred: 224-pixel bars above and below.
    const uint32_t bar = pixelAt(picture, 0, 0);
    EXPECT_NE(bar, kStageColor);
    for (int x : {0, 384, 767}) {
        for (int y : {0, 223, 800, 1023}) EXPECT_EQ(pixelAt(picture, x, y), bar) << x << "," << y;
    }
    for (int y : {224, 500, 799}) EXPECT_EQ(pixelAt(picture, 500, y), kStageColor) << y;
}

TEST_F(ShellGameTest, WithoutALevelTheGameStartsOnItsTitleOrTheMap)
{
    Picture picture;
    // 20 frames into the maker's logo, which the menu follows.
    ASSERT_EQ(runHeadless({"--frames", "20"}, picture), 0) << output();
    EXPECT_NE(crashKeys().find("scene = splash\n"), std::string::npos) << crashKeys();
    EXPECT_EQ(crashKeys().find("scene = main_menu\n"), std::string::npos) << crashKeys();
    EXPECT_EQ(crashKeys().find("scene = level\n"), std::string::npos);
    // Each run starts its record afresh.
    ASSERT_EQ(runHeadless({"--frames", "60", "--start", "map"}, picture), 0) << output();
    EXPECT_NE(crashKeys().find("scene = loading\n"), std::string::npos) << crashKeys();
    EXPECT_NE(crashKeys().find("scene = map\n"), std::string::npos) << crashKeys();
    EXPECT_EQ(crashKeys().find("scene = main_menu\n"), std::string::npos);
    EXPECT_EQ(crashKeys().find("scene = splash\n"), std::string::npos);
}

TEST_F(ShellGameTest, WithoutAViewTheGameDoesNotStart)
{
    // A display no server answers on: no window can open.
    setenv("DISPLAY", ":7391", 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    EXPECT_EQ(runGame({"--frames", "5"}, outputPath()), 1);
    EXPECT_NE(output().find("AppDelegate: no window GL view"), std::string::npos) << output();
    EXPECT_EQ(output().find("Platform: services app created"), std::string::npos) << "nothing started";
}

TEST(ShellTest, BadOptionsExitWithUsage)
{
    bqtest::TempDir dir;
    const std::string output = dir.file("output.txt");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--frames", "0"}, {"--frames"}, {"--screenshot"}, {"--colour"}, {"--level", "-1"}, {"--level", "x"},
             {"--mode", "story"}, {"--seed", "-3"}, {"--seed", "12z"}, {"--size", "1024"}, {"--size", "0x768"},
             {"--size", "1024x768x2"}, {"--start", "level"}, {"--start", "map", "--level", "1"}}) {
        const std::string text = args.size() > 1 ? args[0] + " " + args[1] : args[0];
        EXPECT_EQ(runGame(args, output), 2) << text;
        EXPECT_NE(bqtest::TempDir::read(output).find("usage: bq7"), std::string::npos) << text;
    }
}

} // namespace
