// The hero ground played by the level runner in the test's own process: the war wagons' rumble on the audio
// device follows their driving.
#include "shell/LevelRunner.h"

#include "engine/platform/AudioEngine.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "game/entities/BQUnitWarWagon.h"
#include "game/gameplay/BQGameplayScene.h"
#include "tests/game/support/BQGameSoundEngineTestAccess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace {

using engine::experimental::AudioEngine;

TEST(HeroGroundRumbleRunGLTest, EachWagonsRumblePlaysAtTheDrivingVolumeWhileItDrivesAndStopsWithIt)
{
    ASSERT_STREQ(std::getenv("ALSOFT_DRIVERS"), "null") << "the tests play on OpenAL's null device";
    engine::FileUtilsLinux::setResourceRoot(BQ_SOURCE_ASSETS);
    bqtest::TempDir dir;
    LevelRunner::Options options;
    options.level = "125";
    options.seed = 7;
    options.scriptPath = BQ_SOURCE_DIR "/tests/fixtures/levels/hero_ground.txt";
    options.reportPath = dir.file("report.plist");
    options.maxFrames = 4000;
    options.verbose = false;
    struct Rumble {
        int drivingFrames = 0;
        int loudFrames = 0;
        int lastFrame = -1;
    };
    // By sound id: what the device played while the wagon drove.
    std::map<int, Rumble> rumbles;
    int wrongVolumes = 0;
    // Rumbles still live on the device a frame after their wagon was wrecked.
    int lingering = 0;
    LevelRunner runner(options);
    runner.setFrameHook([&](int frame, BQGameplayScene* scene) {
        if (scene == nullptr) return;
        std::set<int> driving;
        for (BQUnit* unit : scene->getUnits(0)) {
            auto* wagon = dynamic_cast<BQUnitWarWagon*>(unit);
            if (wagon == nullptr || wagon->isDead() || wagon->getMoveLoopSoundId() == -1) continue;
            const int id = wagon->getMoveLoopSoundId();
            driving.insert(id);
            Rumble& rumble = rumbles[id];
            rumble.lastFrame = frame;
            const float volume = AudioEngine::getVolume(id);
            // A wagon that drives has had its walk and its volume set; one that stands has not.
            if (wagon->isMoving() && wagon->getAngleEntryIndex() >= 0) {
                ++rumble.drivingFrames;
                if (volume == BQUnitWarWagon::kDrivingVolume) {
                    ++rumble.loudFrames;
                } else {
                    ++wrongVolumes;
                }
            }
        }
        const std::vector<int>& live = BQGameSoundEngineTestAccess::liveEffects();
        for (const auto& entry : rumbles) {
            if (driving.count(entry.first) == 0 && entry.second.lastFrame < frame - 1 &&
                std::find(live.begin(), live.end(), entry.first) != live.end()) {
                ++lingering;
            }
        }
    });
    ASSERT_EQ(runner.run(), 0);
    ASSERT_EQ(rumbles.size(), 3u) << "one rumble per wagon";
    EXPECT_EQ(wrongVolumes, 0);
    EXPECT_EQ(lingering, 0) << "a wrecked wagon's rumble is stopped";
    for (const auto& entry : rumbles) {
        EXPECT_GT(entry.second.drivingFrames, 60) << "rumble " << entry.first;
        EXPECT_EQ(entry.second.loudFrames, entry.second.drivingFrames) << "rumble " << entry.first;
        EXPECT_LT(entry.second.lastFrame, 3900) << "the towers wreck every wagon";
    }
}

} // namespace
