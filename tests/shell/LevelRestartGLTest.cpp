// Level 1 of the sample content restarted again and again from its pause menu, through the level runner in
// this process: after a few restarts that fill the caches, a hundred more keep the process's memory flat.
#include "engine/platform/linux/FileUtilsLinux.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQGameMenuPause.h"
#include "shell/LevelRunner.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kFramesPerLevel = 8;
constexpr int kWarmUpRestarts = 10;
constexpr int kRestarts = 100;

// The resident set in kB, from the kernel's own count.
long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        long kilobytes = 0;
        if (std::sscanf(line.c_str(), "VmRSS: %ld kB", &kilobytes) == 1) return kilobytes;
    }
    return -1;
}

// Bytes the allocator has handed out and not had back.
long heapInUse()
{
    return static_cast<long>(mallinfo2().uordblks);
}

class LevelRestartGLTest : public ::testing::Test {
protected:
    void SetUp() override { engine::FileUtilsLinux::setResourceRoot(BQ_SOURCE_ASSETS); }

    bqtest::TempDir _dir;
};

TEST_F(LevelRestartGLTest, AHundredRestartsOfLevelOneKeepTheMemoryFlat)
{
    LevelRunner::Options options;
    options.seed = 5;
    options.reportPath = _dir.file("report.plist");
    options.scriptPath = _dir.write("script.txt", "# restarted from the frame hook\n");
    options.maxFrames = (kWarmUpRestarts + kRestarts + 1) * kFramesPerLevel;
    LevelRunner runner(options);

    int restarts = 0;
    int levels = 0;
    BQGameplayScene* last = nullptr;
    long residentBefore = 0;
    long heapBefore = 0;
    long residentAfter = 0;
    long heapAfter = 0;
    runner.setFrameHook([&](int frame, BQGameplayScene* scene) {
        if (scene != last && scene != nullptr) {
            ++levels;
            last = scene;
        }
        if (frame == 0 || frame % kFramesPerLevel != 0 || scene == nullptr) return;
        // Measured once the restarted level has run its first frames and the last one has gone.
        if (restarts == kWarmUpRestarts) {
            residentBefore = residentKilobytes();
            heapBefore = heapInUse();
        }
        if (restarts == kWarmUpRestarts + kRestarts) {
            residentAfter = residentKilobytes();
            heapAfter = heapInUse();
            return;
        }
        scene->showPauseMenu();
        BQGameMenuPause* menu = scene->getPauseMenu();
        ASSERT_NE(menu, nullptr) << "restart " << restarts;
        menu->restartLevel();
        ++restarts;
    });
    ASSERT_EQ(runner.run(), 0);

    EXPECT_EQ(restarts, kWarmUpRestarts + kRestarts);
    EXPECT_EQ(levels, restarts + 1) << "every restart made a new level that ran";
    ASSERT_GT(residentBefore, 0);
    ASSERT_GT(residentAfter, 0);
    // A level keeping as little as 4 kB would pass 400 kB of heap here.
    EXPECT_LT(heapAfter - heapBefore, 256 * 1024) << "heap in use " << heapBefore << " -> " << heapAfter << " bytes";
    EXPECT_LT(residentAfter - residentBefore, 1024) << "resident " << residentBefore << " -> " << residentAfter << " kB";
}

} // namespace
