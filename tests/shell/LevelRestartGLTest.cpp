// Level 1 of the sample content, launched headless in this process as the game starts, restarted again and
// again from its pause menu as a headless run steps it: once the caches have settled, a hundred more restarts
// keep the process's memory flat.
#include "engine/foundation/Director.h"
#include "engine/platform/AudioEngine.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQGameMenuPause.h"
#include "game/progress/BQGameSave.h"
#include "shell/AppDelegate.h"
#include "tests/shell/SourceAssetsGameTest.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BQ_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BQ_SANITIZER_HEAP 1
#endif
#ifdef BQ_SANITIZER_HEAP
#include <sanitizer/allocator_interface.h>
#endif

namespace {

constexpr int kFramesPerLevel = 6;
// The caches, the driver's among them, settle within the first restarts; the platform layer's record of calls
// then holds its most.
constexpr int kWarmUpRestarts = 60;
constexpr int kRestarts = 100;
// Sounds still playing come and go with the wall clock: the heap is read after each of a few restarts in a row
// and the least reading taken, at the start, halfway and a hundred restarts later.
constexpr int kReadings = 10;
constexpr float kFrame = 1.0f / 60.0f;

// Bytes the allocator has handed out and not had back, once the GL driver has finished the frames queued and the
// save's writer the files handed to it. The blocks it maps on their own count too: which large blocks it maps
// moves with its threshold, which other threads' frees raise at moments of their own, and the heap alone then
// jumps by the level file's buffer.
long heapInUse()
{
    glFinish();
    BQGameSave::finishPendingWrites();
#ifdef BQ_SANITIZER_HEAP
    // A sanitizer's allocator stands in for malloc's, whose figures then stay at 0.
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
#endif
}

// As a headless run steps: a frame is drawn when a scene comes, the others only step the game.
void stepFrames(int frames)
{
    engine::Director* director = engine::Director::getInstance();
    for (int frame = 0; frame < frames; ++frame) {
        if (director->hasPendingScene()) {
            director->mainLoop(kFrame);
        } else {
            director->stepWithoutDrawing(kFrame);
        }
    }
}

BQGameplayScene* runningLevel()
{
    return dynamic_cast<BQGameplayScene*>(engine::Director::getInstance()->getRunningScene());
}

class LevelRestartGLTest : public bqtest::SourceAssetsGameTest {
protected:
    // The software GL driver keeps the scenes it has binned for its rasteriser threads in a pool, and adds one
    // whenever every scene is still being drawn: on a loaded machine, where those threads fall behind, the pool
    // grew by up to several MB in the middle of a run (as many of the driver's blocks, seen with a heap trace)
    // and never shrinks. That is the driver's own store, not the game's memory: rasterised on the drawing
    // thread, no scene is ever still in flight, and the readings hold only the game's memory. Read when the
    // game makes its display.
    void SetUp() override
    {
        const char* threads = std::getenv(kDriverThreads);
        _driverThreads = threads != nullptr ? std::optional<std::string>(threads) : std::nullopt;
        setenv(kDriverThreads, "0", 1);
        bqtest::SourceAssetsGameTest::SetUp();
    }

    void TearDown() override
    {
        engine::Director* director = engine::Director::getInstance();
        director->end();
        director->mainLoop();
        engine::experimental::AudioEngine::end();
        bqtest::GameTest::TearDown();
        if (_driverThreads) {
            setenv(kDriverThreads, _driverThreads->c_str(), 1);
        } else {
            unsetenv(kDriverThreads);
        }
    }

private:
    static constexpr const char* kDriverThreads = "LP_NUM_THREADS";
    std::optional<std::string> _driverThreads;
};

TEST_F(LevelRestartGLTest, AHundredRestartsOfLevelOneKeepTheMemoryFlat)
{
    AppDelegate::Options options;
    options.headless = true;
    AppDelegate app(options, platform());
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    for (int frame = 0; frame < 600 && runningLevel() == nullptr; ++frame) stepFrames(1);
    ASSERT_NE(runningLevel(), nullptr) << "level 1 never came";

    // The least reading of each window: after the warm-up, halfway and a hundred restarts on. A leak of a restart
    // grows both halves alike; a cache that fills once (seen rarely on a busy machine: a jump of a few MB at one
    // moment) grows only one of them.
    constexpr int kWindows = 3;
    long heap[kWindows] = {LONG_MAX, LONG_MAX, LONG_MAX};
    for (int restart = 0; restart < kWarmUpRestarts + kRestarts + kReadings; ++restart) {
        BQGameplayScene* level = runningLevel();
        ASSERT_NE(level, nullptr) << "restart " << restart;
        level->showPauseMenu();
        ASSERT_NE(level->getPauseMenu(), nullptr) << "restart " << restart;
        level->getPauseMenu()->restartLevel();
        stepFrames(kFramesPerLevel);
        ASSERT_NE(runningLevel(), level) << "restart " << restart << " made no new level";
        for (int window = 0; window < kWindows; ++window) {
            const int first = kWarmUpRestarts + window * kRestarts / (kWindows - 1);
            if (restart < first || restart >= first + kReadings) continue;
            heap[window] = std::min(heap[window], heapInUse());
        }
    }
    ASSERT_GT(heap[0], 0);
    const long heapGrowth = std::min(heap[1] - heap[0], heap[2] - heap[1]);
    // A restart keeping as little as 1 kB grows each half by about 50 kB, the readings wander by some 20 kB; a
    // hundred restarts once kept 1.6 MB. The resident size also follows the machine's load (the kernel's and the
    // driver's pages): level_bench --restarts reads it.
    EXPECT_LT(heapGrowth, 32 * 1024) << "heap in use " << heap[0] << " -> " << heap[1] << " -> " << heap[2] << " bytes";
}

} // namespace
