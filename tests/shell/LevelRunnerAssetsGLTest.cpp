// Level 1 played by the level runner in the test's own process, as the game starts it: the sprite folder a
// high-density device gets, and the music and sounds the level plays on the audio device.
// Each run starts the game once in its process, as the executable does: a second run forks first.
#include "shell/LevelRunner.h"

#include "engine/foundation/Director.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/renderer/TextureCache.h"
#include "game/app/BQGameResources.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "tests/game/support/BQGameSoundEngineTestAccess.h"
#include "tests/shell/Pictures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engine::experimental::AudioEngine;

class LevelRunnerAssetsGLTest : public ::testing::Test {
protected:
    void SetUp() override { engine::FileUtilsLinux::setResourceRoot(BQ_SOURCE_ASSETS); }
    void TearDown() override { unsetenv("BQ_DPI"); }

    // Level 1 with the script, the hook called at the start of every frame; the runner's exit status.
    int run(const std::string& scriptText, int maxFrames, const std::function<void(int, BQGameplayScene*)>& hook)
    {
        LevelRunner::Options options;
        options.seed = 7;
        options.scriptPath = _dir.write("script.txt", scriptText);
        options.reportPath = _dir.file("report.plist");
        options.maxFrames = maxFrames;
        LevelRunner runner(options);
        runner.setFrameHook(hook);
        return runner.run();
    }

    bqtest::TempDir _dir;
};

// What the level found at its first frame: the sprite folder, the content scale and the cached textures.
struct SpriteChoice {
    bool hd = false;
    std::string folder;
    float contentScale = 0.0f;
    // Keys of the cached textures from the sample's sheets, by the folder they came from.
    std::vector<std::string> sdSheets;
    std::vector<std::string> hdSheets;
    // The pixel width of the level's stage texture.
    int stageWidth = 0;
};

SpriteChoice spriteChoice()
{
    SpriteChoice choice;
    BQGameResources* resources = BQGameResources::getInstance();
    choice.hd = resources->isHD();
    choice.folder = resources->getSpriteFolder();
    engine::Director* director = engine::Director::getInstance();
    choice.contentScale = director->getContentScaleFactor();
    std::istringstream lines(director->getTextureCache()->getCachedTextureInfo());
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("/Sprites/SD/") != std::string::npos) choice.sdSheets.push_back(line);
        if (line.find("/Sprites/HD/") != std::string::npos) choice.hdSheets.push_back(line);
        unsigned long width = 0, height = 0;
        const size_t stage = line.find("/stage_1.png\"");
        if (stage != std::string::npos &&
            std::sscanf(line.c_str() + line.find(' ', stage), " rc=%*u id=%*u %lu x %lu", &width, &height) == 2) {
            choice.stageWidth = static_cast<int>(width);
        }
    }
    return choice;
}

int pngWidth(const std::string& path)
{
    bqtest::Picture picture;
    return bqtest::readPng(path, picture) ? picture.width : -1;
}

TEST_F(LevelRunnerAssetsGLTest, At300DpiLevelOneLoadsTheHDSheetsAtContentScaleTwoAndAt200TheSDOnes)
{
    const std::string sprites = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/";
    const int sdStage = pngWidth(sprites + "SD/Gameplay/Levels/stage_1.png");
    const int hdStage = pngWidth(sprites + "HD/Gameplay/Levels/stage_1.png");
    ASSERT_GT(sdStage, 0);
    ASSERT_EQ(hdStage, 2 * sdStage);

    // Below 240 dpi, in a child: the SD sheets at scale 1 (the texture limit and memory of this machine call
    // for neither).
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("BQ_DPI", "200", 1);
        SpriteChoice sd;
        const int status = run("", 2, [&](int frame, BQGameplayScene*) {
            if (frame == 0) sd = spriteChoice();
        });
        const bool chosen = !sd.hd && sd.folder == "BQ7/Sprites/SD/" && sd.contentScale == 1.0f &&
                            !sd.sdSheets.empty() && sd.hdSheets.empty() && sd.stageWidth == sdStage;
        _exit(status != 0 ? 1 : chosen ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: at 200 dpi the level did not run on the SD sheets alone";

    setenv("BQ_DPI", "300", 1);
    SpriteChoice hd;
    ASSERT_EQ(run("", 2, [&](int frame, BQGameplayScene*) {
                  if (frame == 0) hd = spriteChoice();
              }),
              0);
    EXPECT_TRUE(hd.hd);
    EXPECT_EQ(hd.folder, "BQ7/Sprites/HD/");
    EXPECT_EQ(hd.contentScale, 2.0f);
    EXPECT_GE(hd.hdSheets.size(), 5u) << "the level's groups load their sheets from the HD folder";
    EXPECT_TRUE(hd.sdSheets.empty()) << hd.sdSheets.front();
    EXPECT_EQ(hd.stageWidth, hdStage) << "the stage at twice the pixels";
}

// The music channel and the live effects at one frame.
struct Sounds {
    int musicID = AudioEngine::INVALID_AUDIO_ID;
    std::string musicFile;
    float musicVolume = 0.0f;
    std::vector<int> effects;
};

Sounds soundsNow()
{
    Sounds sounds;
    sounds.musicID = BQGameSoundEngineTestAccess::musicID();
    sounds.musicFile = BQGameSoundEngineTestAccess::musicFile();
    if (sounds.musicID != AudioEngine::INVALID_AUDIO_ID) sounds.musicVolume = AudioEngine::getVolume(sounds.musicID);
    sounds.effects = BQGameSoundEngineTestAccess::liveEffects();
    return sounds;
}

TEST_F(LevelRunnerAssetsGLTest, LevelOnePlaysItsPreBattleMusicThenItsBattleMusicAndItsSoundEffects)
{
    ASSERT_STREQ(std::getenv("ALSOFT_DRIVERS"), "null") << "the tests play on OpenAL's null device";
    constexpr int kCall = 60;
    constexpr int kFrames = 900;
    std::string preBattle;
    std::string battle;
    std::vector<Sounds> frames;
    // Effect ids in the order they were first seen live, with the frame and the device's volume then.
    std::vector<int> effectIds;
    std::vector<int> effectFrames;
    std::vector<float> effectVolumes;
    const int status = run(std::to_string(kCall) + " call_wave\n", kFrames, [&](int frame, BQGameplayScene* scene) {
        if (frame == 0) {
            preBattle = scene->getEntitiesLayer()->getPreBattleMusic();
            battle = scene->getEntitiesLayer()->getBattleMusic();
        }
        frames.push_back(soundsNow());
        for (int id : frames.back().effects) {
            if (std::find(effectIds.begin(), effectIds.end(), id) != effectIds.end()) continue;
            effectIds.push_back(id);
            effectFrames.push_back(frame);
            effectVolumes.push_back(AudioEngine::getVolume(id));
        }
    });
    ASSERT_EQ(status, 0);
    ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(preBattle, "music_prebattle");
    ASSERT_EQ(battle, "music_battle");

    // Before the call the pre-battle tune plays on one id, at its table volume; from the call the battle tune.
    const Sounds& first = frames.front();
    ASSERT_NE(first.musicID, AudioEngine::INVALID_AUDIO_ID) << "no music when the level entered";
    EXPECT_EQ(first.musicFile, "music_prebattle.caf");
    EXPECT_FLOAT_EQ(first.musicVolume, 0.6f);
    for (int frame = 1; frame <= kCall; ++frame) EXPECT_EQ(frames[frame].musicID, first.musicID) << frame;
    const Sounds& called = frames[kCall + 1];
    ASSERT_NE(called.musicID, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_NE(called.musicID, first.musicID);
    EXPECT_EQ(called.musicFile, "music_battle.caf");
    EXPECT_FLOAT_EQ(called.musicVolume, 0.7f);
    EXPECT_EQ(frames.back().musicID, called.musicID) << "the battle tune loops on";

    // Effects: the flag's call to arms before the call, the wave's horn with it, and more as the first wave
    // walks and dies.
    std::string frameList;
    for (int frame : effectFrames) frameList += " " + std::to_string(frame);
    ASSERT_FALSE(effectIds.empty()) << "no sound effect played";
    EXPECT_LT(effectFrames.front(), kCall) << frameList;
    EXPECT_NE(std::find(effectFrames.begin(), effectFrames.end(), kCall + 1), effectFrames.end()) << frameList;
    EXPECT_GE(effectIds.size(), 5u) << frameList;
    EXPECT_GT(effectFrames.back(), kCall + 120) << frameList;
    for (size_t i = 0; i < effectIds.size(); ++i) {
        EXPECT_GT(effectVolumes[i], 0.0f) << "effect " << effectIds[i] << " at frame " << effectFrames[i];
    }
}

} // namespace
