// Base fixture of the game's tests: a fresh asset root and writable folder per test, every game singleton
// dropped before and after, a fixed random seed and a clock the test drives.
#pragma once

#include "engine/foundation/Value.h"
#include "shell/BQUtilsLinux.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class EventListenerCustom;
}

namespace bqtest {

class GameTest : public ::testing::Test {
protected:
    static constexpr std::uint64_t kSeed = 20240611;

    void SetUp() override;
    void TearDown() override;

    // Drops every game singleton and the engine's file utilities; the tests of one executable share a
    // process, so each new singleton of the game is added here.
    static void resetGameSingletons();
    // Drops every singleton and sets the fixture's asset root, seed, clock and platform up again, as a
    // new run of the game starts (files on disk stay).
    void restartGame();

    // Writes bytes under the asset root, which the engine's default search path finds.
    std::string writeAsset(const std::string& relative, const std::string& bytes) const;
    // Writes a property list under the asset root.
    void writeAssetPlist(const std::string& relative, const engine::ValueMap& map) const;
    // The folder the game writes to ($BQ7_WRITABLE_DIR), ending with "/".
    std::string writablePath() const { return _home.dir().path() + "writable/"; }
    std::string assetRoot() const { return _home.dir().path() + "assets/"; }
    // The platform layer installed for the test: what the game asked of the platform.
    BQUtilsLinux& platform() { return _platform; }

    // The clock's readings, which only the test moves.
    std::int64_t _wallMillis = 1700000000000;
    std::int64_t _monotonicMillis = 1000;

private:
    ScopedHome _home;
    BQUtilsLinux _platform;
    bool _hadWritableDir = false;
    std::string _oldWritableDir;
};

// Records, in order, the custom events of the given names posted while it lives.
class EventLog {
public:
    explicit EventLog(const std::vector<std::string>& names);
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    const std::vector<std::string>& posted() const { return _posted; }

private:
    std::vector<engine::EventListenerCustom*> _listeners;
    std::vector<std::string> _posted;
};

// Runs what other threads or earlier calls queued for the main thread (the scheduler's next update).
void runMainThreadQueue();

// Both maps hold the same keys with equal values (the engine's map comparison looks one way only).
::testing::AssertionResult sameMap(const engine::ValueMap& actual, const engine::ValueMap& expected);

} // namespace bqtest
