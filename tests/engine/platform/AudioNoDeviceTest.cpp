// The audio facade on a machine without a sound card (an executable of its own: OpenAL reads its set-up once
// per process). The device is tried once, one line says so, and sounds play silently on the clock.
#include "tests/engine/platform/AudioFixtures.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/platform/linux/AudioSession.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using engine::experimental::AudioEngine;
using engine::experimental::AudioEngineImpl;
using engine::experimental::AudioEngineTestAccess;
using engine::experimental::AudioSession;

namespace {

// Before anything reaches OpenAL: its ALSA back end only, and ALSA without a card.
const bool kNoSoundCard = [] {
    setenv("ALSOFT_DRIVERS", "alsa", 1);
    setenv("ALSA_CONFIG_PATH", BQ_TEST_FIXTURES "audio/no_sound_card.alsa.conf", 1);
    return true;
}();

size_t count(const std::string& text, const std::string& part)
{
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
    return found;
}

class AudioNoDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kNoSoundCard);
        engine::Director::getInstance();
        _searchPaths = engine::FileUtils::getInstance()->getSearchPaths();
        engine::FileUtils::getInstance()->addSearchPath(_dir.path(), true);
        // A tenth of a second.
        ASSERT_TRUE(bqtest::writeTone(_dir.file("short.wav"), bqtest::ToneFormat::WAV, 44100, 1, 4410));
    }
    // The search paths are the process's: the next case finds its files in its own folder, not in this one.
    void TearDown() override
    {
        AudioEngine::end();
        engine::FileUtils::getInstance()->setSearchPaths(_searchPaths);
    }

    bqtest::TempDir _dir;
    std::vector<std::string> _searchPaths;
};

// Five sounds, each played to its end after its length: one attempt at the device, one line about it from the
// engine and one from OpenAL, and none of ALSA's.
TEST_F(AudioNoDeviceTest, SoundsPlaySilentlyOnTheClockAndTheDeviceIsTriedOnce)
{
    bqtest::CaptureStdout out;
    bqtest::CaptureStdout err(2);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto start = std::chrono::steady_clock::now();
        const int id = AudioEngine::play2d("short.wav", false, 1.0f, nullptr);
        ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
        bool finished = false;
        AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = true; });
        ASSERT_TRUE(bqtest::updateUntil([&] { return finished; }));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90)) << "played its length";
    }
    EXPECT_TRUE(AudioEngineImpl::isOutputSilent());
    const std::string printed = out.finish();
    const std::string errors = err.finish();
    EXPECT_EQ(count(printed, "no audio device could be opened: sounds play silently"), 1u) << printed;
    EXPECT_EQ(count(printed, "OpenAL was initialized successfully!"), 1u) << printed;
    EXPECT_EQ(count(errors, "AL lib: (EE)"), 1u) << errors;
    EXPECT_EQ(count(errors, "ALSA lib"), 0u) << errors;
}

// The silent output's context renders its own format and, as on a device, asks for the engine's sources and no
// effect sends.
TEST_F(AudioNoDeviceTest, SilentOutputContextKeepsItsFormatAndAsksForNoEffectSends)
{
    const int id = AudioEngine::play2d("short.wav", false, 1.0f, nullptr);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    ASSERT_TRUE(AudioEngineImpl::isOutputSilent());
    EXPECT_EQ(bqtest::deviceInteger(ALC_FREQUENCY), 44100);
    EXPECT_EQ(bqtest::deviceInteger(ALC_MAX_AUXILIARY_SENDS), 0);
    EXPECT_GE(bqtest::deviceInteger(ALC_STEREO_SOURCES), AudioEngineImpl::MAX_AUDIOINSTANCES);
}

// An interruption stops the silent output's clock, as it silences a device, and its end starts it again.
TEST_F(AudioNoDeviceTest, InterruptionHoldsTheSilentOutput)
{
    const int id = AudioEngine::play2d("short.wav", true, 1.0f, nullptr);
    ASSERT_TRUE(bqtest::updateUntil([id] { return AudioEngineTestAccess::state(id) == 1; }));
    ASSERT_TRUE(AudioEngineImpl::isOutputSilent());
    const ALuint source = AudioEngineTestAccess::source(id);
    auto offset = [source] {
        ALint value = -1;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &value);
        return value;
    };
    AudioSession::postInterruption(engine::experimental::AUDIO_SESSION_INTERRUPTION_BEGAN);
    // A mix under way when the pause came may still land.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const ALint held = offset();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(offset(), held);
    AudioSession::postInterruption(engine::experimental::AUDIO_SESSION_INTERRUPTION_ENDED);
    EXPECT_TRUE(bqtest::updateUntil([&] { return offset() != held; })) << "playback never went on";
}

} // namespace
