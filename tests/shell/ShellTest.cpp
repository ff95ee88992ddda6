// The game executable, run headless as a separate process, draws its first scene and writes a screenshot.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <png.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the executable with the arguments, its output going to outputPath; the exit status, or -1.
int runGame(const std::vector<std::string>& args, const std::string& outputPath)
{
    std::vector<char*> argv;
    const std::string program = BQ7_EXECUTABLE;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

bool readPng(const std::string& path, Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) != 0;
}

TEST(ShellTest, HeadlessRunDrawsTheSceneIntoTheScreenshot)
{
    bqtest::TempDir dir;
    bqtest::ScopedHome home;
    setenv("BQ_ASSET_ROOT", BQ7_ASSET_ROOT, 1);
    const std::string screenshot = dir.file("shot.png");
    const std::string output = dir.file("output.txt");

    ASSERT_EQ(runGame({"--headless", "--frames", "5", "--screenshot", screenshot}, output), 0)
        << bqtest::TempDir::read(output);
    EXPECT_NE(bqtest::TempDir::read(output).find("Screenshot: " + screenshot), std::string::npos);

    Picture picture;
    ASSERT_TRUE(readPng(screenshot, picture));
    EXPECT_EQ(picture.width, 1024);
    EXPECT_EQ(picture.height, 768);
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
        colours.insert(uint32_t(picture.rgba[i]) << 24 | uint32_t(picture.rgba[i + 1]) << 16 |
                       uint32_t(picture.rgba[i + 2]) << 8 | picture.rgba[i + 3]);
    }
    // The background gradient alone gives hundreds of colours; a blank or cleared frame gives one.
    EXPECT_GT(colours.size(), 100u);
}

TEST(ShellTest, BadOptionsExitWithUsage)
{
    bqtest::TempDir dir;
    const std::string output = dir.file("output.txt");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--frames", "0"}, {"--frames"}, {"--screenshot"}, {"--colour"}}) {
        EXPECT_EQ(runGame(args, output), 2) << args[0];
        EXPECT_NE(bqtest::TempDir::read(output).find("usage: bq7"), std::string::npos) << args[0];
    }
}

} // namespace
