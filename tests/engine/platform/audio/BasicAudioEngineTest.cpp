/*
 * Drives BasicAudioEngine by file name and checks the outcome one layer down: in the states of
 * OpenAL sources, the listener gain, the shared SNAudioManager and the sound engine's buffers. The
 * fixture configures the manager, takes the shared engine and ends it after each case, so no sound
 * ids or volumes carry over. The last case works on SNBufferManager alone, with its own sound
 * engine, to pin down the order in which sound ids are handed out.
 */
#include "engine/platform/audio/BasicAudioEngine.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/audio/SNAudioManager.h"
#include "engine/platform/audio/SNBufferManager.h"
#include "engine/platform/audio/SNSoundEngine.h"
#include "engine/platform/audio/SNSoundSource.h"
#include "tests/engine/platform/audio/LegacyAudioFixtures.h"

using namespace engine;

namespace {

class BasicAudioEngineTest : public bqtest::LegacyAudioTest {
protected:
    void SetUp() override
    {
        bqtest::LegacyAudioTest::SetUp();
        // Asking for the shared engine also brings the manager into being, so the mode is chosen
        // before that.
        SNAudioManager::configure(SNAudioManager::MODE_FX_PLUS_MUSIC);
        _engine = BasicAudioEngine::sharedEngine();
        ASSERT_NE(_engine, nullptr);
        _soundEngine = SNAudioManager::sharedManager()->soundEngine();
    }
    void TearDown() override
    {
        // Objects left in the pool are let go while the engine still exists; the base teardown
        // drains again after end().
        drainPool();
        BasicAudioEngine::end();
        bqtest::LegacyAudioTest::TearDown();
    }

    // Both pointers are borrowed from the shared objects, without a retain, and must not be used
    // after BasicAudioEngine::end().
    BasicAudioEngine* _engine = nullptr;
    SNSoundEngine* _soundEngine = nullptr;
};

TEST_F(BasicAudioEngineTest, EffectsPlayByFileNameAndMissingFilesAreMuted)
{
    EXPECT_EQ(BasicAudioEngine::sharedEngine(), _engine);
    const ALuint first = _engine->playEffect(_shortWav, false);
    // Two different values stand for no playing source, and both must be ruled out before the
    // result is used as an OpenAL source name.
    ASSERT_NE(first, SN_MUTE);
    ASSERT_NE(first, SN_NO_SOURCE);
    EXPECT_EQ(bqtest::sourceState(first), AL_PLAYING);
    const ALuint looping = _engine->playEffect(_stereoCaf, true, 1.0f, 0.5f, 0.5f);
    EXPECT_NE(looping, first) << "the next source of group 0";
    _engine->pauseEffect(looping);
    EXPECT_EQ(bqtest::sourceState(looping), AL_PAUSED);
    _engine->resumeEffect(looping);
    EXPECT_EQ(bqtest::sourceState(looping), AL_PLAYING);
    _engine->pauseAllEffects();
    _engine->resumeAllEffects();
    // Only the looping effect is checked after the pause and resume of all: the first one lasts
    // 0.1 s and may have ended by now.
    EXPECT_EQ(bqtest::sourceState(looping), AL_PLAYING);
    _engine->stopEffect(looping);
    EXPECT_EQ(bqtest::sourceState(looping), AL_STOPPED);

    EXPECT_EQ(_engine->playEffect(_dir.path() + "missing.wav", false), SN_MUTE);
    EXPECT_EQ(_engine->soundSourceForFile(_dir.path() + "missing.wav"), nullptr);
    SNSoundSource* source = _engine->soundSourceForFile(_shortWav);
    ASSERT_NE(source, nullptr);
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 0.1f);
}

// A released effect's sound id goes to the next new file.
TEST_F(BasicAudioEngineTest, UnloadingAnEffectFreesItsSoundIdForTheNextFile)
{
    _engine->preloadEffect(_shortWav);
    _engine->preloadEffect(_stereoCaf);
    // Ids follow the order of loading. 4410 mono frames of 2 bytes and 2205 stereo frames of 4
    // bytes both make 8820 bytes; the long file's 176400 is what later shows that id 0 has a new
    // owner.
    EXPECT_EQ(_soundEngine->bufferSizeInBytes(0), 4410 * 2);
    EXPECT_EQ(_soundEngine->bufferSizeInBytes(1), 2205 * 4);
    _engine->unloadEffect(_shortWav);
    EXPECT_FALSE(_soundEngine->validateBufferId(0));
    _engine->preloadEffect(_longWav);
    EXPECT_EQ(_soundEngine->bufferSizeInBytes(0), 88200 * 2) << "the released id, reused";
    // The third file took the released id, so no third id came into use.
    EXPECT_FALSE(_soundEngine->validateBufferId(2));
}

TEST_F(BasicAudioEngineTest, VolumesAndSwitchesReachTheManager)
{
    _engine->setEffectsVolume(0.4f);
    EXPECT_FLOAT_EQ(_engine->effectsVolume(), 0.4f);
    // The effects volume is the gain of the OpenAL listener, while the music keeps a volume of its
    // own, checked below.
    EXPECT_FLOAT_EQ(bqtest::listenerGain(), 0.4f);
    _engine->setBackgroundMusicVolume(0.3f);
    EXPECT_FLOAT_EQ(_engine->backgroundMusicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(SNAudioManager::sharedManager()->backgroundMusic()->volume(), 0.3f);

    _engine->playBackgroundMusic(_longWav);
    EXPECT_TRUE(_engine->isBackgroundMusicPlaying());
    EXPECT_TRUE(_engine->willPlayBackgroundMusic());
    EXPECT_EQ(SNAudioManager::sharedManager()->backgroundMusic()->numberOfLoops(), -1) << "music loops";
    _engine->pauseBackgroundMusic();
    EXPECT_FALSE(_engine->isBackgroundMusicPlaying());
    _engine->resumeBackgroundMusic();
    EXPECT_TRUE(_engine->isBackgroundMusicPlaying());

    _engine->setMute(true);
    EXPECT_TRUE(SNAudioManager::sharedManager()->mute());
    EXPECT_FLOAT_EQ(bqtest::listenerGain(), 0.0f);
    _engine->setMute(false);
    // Muting takes the listener to 0 without forgetting the effects volume: 0.4 comes back.
    EXPECT_FLOAT_EQ(bqtest::listenerGain(), 0.4f);
    _engine->setEnabled(false);
    EXPECT_FALSE(SNAudioManager::sharedManager()->enabled());
    // The file itself is playable, so the mute value here comes from the engine being disabled.
    EXPECT_EQ(_engine->playEffect(_shortWav, false), SN_MUTE);
}

TEST_F(BasicAudioEngineTest, EndEndsTheManagerToo)
{
    // From here the fixture's pointers are stale, so the case goes on with the newly fetched
    // engine, which TearDown ends.
    BasicAudioEngine::end();
    EXPECT_EQ(SNAudioManager::existingSharedManager(), nullptr);
    BasicAudioEngine* again = BasicAudioEngine::sharedEngine();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(SNAudioManager::existingSharedManager(), nullptr);
    EXPECT_NE(again->playEffect(_shortWav, false), SN_MUTE);
}

TEST(SNBufferManagerTest, FilesGetSoundIdsAndReleasedIdsAreReusedLastFirst)
{
    bqtest::TempDir dir;
    const std::string a = dir.file("a.wav");
    const std::string b = dir.file("b.wav");
    const std::string c = dir.file("c.wav");
    for (const std::string& path : {a, b, c}) {
        // 80 frames at 8000 Hz are 10 ms; the files only need to decode.
        ASSERT_TRUE(bqtest::writeTone(path, bqtest::ToneFormat::WAV, 8000, 1, 80));
    }
    SNSoundEngine* soundEngine = SNSoundEngine::create();
    ASSERT_NE(soundEngine, nullptr);
    SNBufferManager* buffers = SNBufferManager::create(soundEngine);
    ASSERT_NE(buffers, nullptr);
    // A lookup that may not load returns -1 and uses up no id, as the 0 on the next call shows.
    EXPECT_EQ(buffers->bufferForFile(a, false), -1);
    EXPECT_EQ(buffers->bufferForFile(a, true), 0);
    EXPECT_EQ(buffers->bufferForFile(b, true), 1);
    EXPECT_EQ(buffers->bufferForFile(a, true), 0);
    EXPECT_EQ(buffers->bufferForFile(dir.path() + "missing.wav", true), -1);
    EXPECT_EQ(buffers->bufferForFile(c, true), 2) << "the failed id went back to the free list and was taken again";
    // Released in the order 0, 1 and handed out last first: b, asked for first, gets 1, and a then
    // gets 0.
    buffers->releaseBufferForFile(a);
    buffers->releaseBufferForFile(b);
    EXPECT_EQ(buffers->bufferForFile(a, false), -1);
    EXPECT_EQ(buffers->bufferForFile(b, true), 1);
    EXPECT_EQ(buffers->bufferForFile(a, true), 0);
    // There is no fixture here to drain the pool.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
