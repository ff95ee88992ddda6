#include "tests/engine/platform/AudioFixtures.h"

#include "engine/foundation/Director.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/TempDir.h"

#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using engine::experimental::AudioCache;
using engine::experimental::AudioEngineTestAccess;
using engine::experimental::AudioPlayer;

namespace {

constexpr int kRate = 192000;
constexpr int kChunk = kRate / 20; // 0.05 s, the streaming chunk at this rate

// Players on an OpenAL loopback device: the test renders the samples, so played time is exact.
class AudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::Director::getInstance();
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        _render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        ASSERT_NE(open, nullptr);
        _device = open(nullptr);
        ASSERT_NE(_device, nullptr);
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, kRate, 0};
        _context = alcCreateContext(_device, attributes);
        ASSERT_NE(_context, nullptr);
        alcMakeContextCurrent(_context);
        alGenSources(1, &_source);
    }

    void TearDown() override
    {
        _player.reset();
        _cache.reset();
        alDeleteSources(1, &_source);
        alcMakeContextCurrent(nullptr);
        if (_context != nullptr) alcDestroyContext(_context);
        if (_device != nullptr) alcCloseDevice(_device);
    }

    // Decodes the file on this thread into a fresh cache.
    AudioCache* decode(const std::string& path)
    {
        _cache = std::make_unique<AudioCache>(engine::Director::getInstance()->getScheduler());
        AudioEngineTestAccess::setFullPath(*_cache, path);
        _cache->readDataTask(_cache->getId());
        return _cache.get();
    }

    AudioPlayer* makePlayer(bool loop, float volume)
    {
        _player = std::make_unique<AudioPlayer>();
        AudioEngineTestAccess::setUp(*_player, _cache.get(), _source, loop, volume);
        return _player.get();
    }

    ALint sourceInt(ALenum parameter) const
    {
        ALint value = 0;
        alGetSourcei(_source, parameter, &value);
        return value;
    }

    // Renders frames of output (interleaved stereo floats appended to out when given).
    void render(int frames, std::vector<float>* out = nullptr)
    {
        std::vector<float> samples(static_cast<size_t>(frames) * 2);
        _render(_device, samples.data(), frames);
        if (out != nullptr) out->insert(out->end(), samples.begin(), samples.end());
    }

    // Renders one streaming chunk, then waits for the streaming thread to refill what was played (unless it
    // has ended). The deadline only turns a hang into a failure.
    void renderChunk(std::vector<float>* out = nullptr)
    {
        render(kChunk, out);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (sourceInt(AL_SOURCE_STATE) == AL_PLAYING && sourceInt(AL_BUFFERS_PROCESSED) > 0 &&
               _player != nullptr && AudioEngineTestAccess::isStreaming(*_player) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Renders chunks until the source stops; the played seconds, or a negative value when it never stops.
    double playUntilStopped(double limitSeconds)
    {
        for (int chunks = 1; chunks * 0.05 <= limitSeconds; ++chunks) {
            renderChunk();
            if (sourceInt(AL_SOURCE_STATE) == AL_STOPPED) return chunks * 0.05;
        }
        return -1.0;
    }

    bqtest::TempDir _dir;
    ALCdevice* _device = nullptr;
    ALCcontext* _context = nullptr;
    LPALCRENDERSAMPLESSOFT _render = nullptr;
    ALuint _source = 0;
    std::unique_ptr<AudioCache> _cache;
    std::unique_ptr<AudioPlayer> _player;
};

// Just over the whole-decode limit: streamed, 262145 stereo frames = 1.365 s at 192 kHz.
constexpr long kStreamedStereoFrames = 262145;

TEST_F(AudioPlayerTest, AudioPlayerWholeFilePlaysItsLengthThenStops)
{
    const std::string path = _dir.file("tone.wav");
    ASSERT_TRUE(bqtest::writeTone(path, bqtest::ToneFormat::WAV, kRate, 1, kRate / 10));
    decode(path);
    AudioPlayer* player = makePlayer(false, 1.0f);
    ASSERT_TRUE(player->play2d());
    EXPECT_TRUE(player->isReady());
    EXPECT_FALSE(player->isStreaming());
    render(kRate / 10 - 500);
    EXPECT_EQ(sourceInt(AL_SOURCE_STATE), AL_PLAYING);
    render(1000);
    EXPECT_EQ(sourceInt(AL_SOURCE_STATE), AL_STOPPED);
}

TEST_F(AudioPlayerTest, AudioPlayerLoopingWholeFileKeepsPlaying)
{
    const std::string path = _dir.file("tone.caf");
    ASSERT_TRUE(bqtest::writeTone(path, bqtest::ToneFormat::CAF, kRate, 2, kRate / 20));
    decode(path);
    ASSERT_TRUE(makePlayer(true, 1.0f)->play2d());
    EXPECT_EQ(sourceInt(AL_LOOPING), AL_TRUE);
    render(kRate / 2);
    EXPECT_EQ(sourceInt(AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(AudioPlayerTest, AudioPlayerStartsWithTheVolumeSetBeforeIt)
{
    const std::string path = _dir.file("tone.wav");
    ASSERT_TRUE(bqtest::writeTone(path, bqtest::ToneFormat::WAV, kRate, 1, 1000));
    decode(path);
    ASSERT_TRUE(makePlayer(false, 0.25f)->play2d());
    ALfloat gain = 0.0f;
    alGetSourcef(_source, AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.25f);
}

TEST_F(AudioPlayerTest, AudioPlayerRefusesCacheThatIsNotReadyAndAsksToBeRemoved)
{
    decode(_dir.file("missing.wav"));
    AudioPlayer* player = makePlayer(false, 1.0f);
    bqtest::CaptureStdout capture;
    EXPECT_FALSE(player->play2d());
    EXPECT_NE(capture.finish().find("E/AudioPlayer (176): alBuffer isn't ready for play!\n"), std::string::npos);
    EXPECT_TRUE(player->isRemovedByEngine());
    EXPECT_FALSE(player->isReady());
}

TEST_F(AudioPlayerTest, AudioPlayerStreamedFilePlaysToItsEndThenStops)
{
    const std::string path = _dir.file("music.wav");
    ASSERT_TRUE(bqtest::writeTone(path, bqtest::ToneFormat::WAV, kRate, 2, kStreamedStereoFrames));
    AudioCache* cache = decode(path);
    ASSERT_EQ(cache->getQueueBufferFrames(), static_cast<uint32_t>(kChunk));
    AudioPlayer* player = makePlayer(false, 1.0f);
    ASSERT_TRUE(player->play2d());
    EXPECT_TRUE(player->isStreaming());
    const double played = playUntilStopped(3.0);
    const double duration = static_cast<double>(kStreamedStereoFrames) / kRate;
    EXPECT_GE(played, duration - 0.001);
    EXPECT_LE(played, duration + 0.1);
    // Counted per refilled chunk: it stops short of the end by the chunks still queued when the file ran dry.
    EXPECT_LE(player->getCurrentTime(), cache->getDuration());
    EXPECT_GT(player->getCurrentTime(), cache->getDuration() - 0.2f);
}

TEST_F(AudioPlayerTest, AudioPlayerLoopingStreamWrapsCurrentTimeAndKeepsPlaying)
{
    const std::string path = _dir.file("music.wav");
    ASSERT_TRUE(bqtest::writeTone(path, bqtest::ToneFormat::WAV, kRate, 2, kStreamedStereoFrames));
    decode(path);
    AudioPlayer* player = makePlayer(true, 1.0f);
    ASSERT_TRUE(player->play2d());
    float highest = 0.0f;
    bool wrapped = false;
    for (int chunk = 0; chunk < 34; ++chunk) {
        renderChunk();
        ASSERT_EQ(sourceInt(AL_SOURCE_STATE), AL_PLAYING) << "chunk " << chunk;
        const float now = player->getCurrentTime();
        wrapped = wrapped || now < highest;
        highest = std::max(highest, now);
    }
    EXPECT_TRUE(wrapped);
    EXPECT_LE(highest, _cache->getDuration());
}

TEST_F(AudioPlayerTest, AudioPlayerStreamGoesOnAtTheFrameRightAfterTheCachedChunks)
{
    // A mono ramp: each output frame rises by the same step unless a frame is skipped or repeated.
    const long frames = 524289;
    const std::string path = _dir.file("ramp.wav");
    ASSERT_TRUE(bqtest::writeTone(path, bqtest::ToneFormat::WAV, kRate, 1, frames,
                                  [](long i) { return static_cast<short>((i % 8192) * 4 - 16384); }));
    decode(path);
    ASSERT_TRUE(makePlayer(false, 1.0f)->play2d());
    std::vector<float> out;
    for (int chunk = 0; chunk < 5; ++chunk) renderChunk(&out);
    const float step = out[2 * 2001] - out[2 * 2000];
    ASSERT_GT(step, 0.0f);
    const size_t boundary = 3 * kChunk;
    for (size_t frame = boundary - 100; frame < boundary + 100; ++frame) {
        if (frame % 8192 == 8191) continue; // the ramp's own wrap
        EXPECT_NEAR(out[2 * (frame + 1)] - out[2 * frame], step, step * 0.25f) << "frame " << frame;
    }
}

TEST_F(AudioPlayerTest, AudioPlayerDestroyEndsStreamingAtOnceEvenWhileDeviceIsPaused)
{
    const std::string path = _dir.file("music.wav");
    ASSERT_TRUE(bqtest::writeTone(path, bqtest::ToneFormat::WAV, kRate, 2, kStreamedStereoFrames));
    decode(path);
    AudioPlayer* player = makePlayer(false, 1.0f);
    ASSERT_TRUE(player->play2d());
    renderChunk();
    // Nothing is rendered while paused, so queued buffers would never be processed by playing out.
    auto pause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(_device, "alcDevicePauseSOFT"));
    ASSERT_NE(pause, nullptr);
    pause(_device);
    // A destroy that waited for the paused device would never return: the case would end by its time-out.
    player->destroy();
    EXPECT_EQ(sourceInt(AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(sourceInt(AL_BUFFERS_QUEUED), 0);
    EXPECT_TRUE(player->isRemovedByEngine());
    EXPECT_FALSE(player->isReady());
}

TEST_F(AudioPlayerTest, AudioPlayerDestroyedBeforeStartNeverStarts)
{
    const std::string path = _dir.file("tone.wav");
    ASSERT_TRUE(bqtest::writeTone(path, bqtest::ToneFormat::WAV, kRate, 1, 1000));
    decode(path);
    AudioPlayer* player = makePlayer(false, 1.0f);
    player->destroy();
    EXPECT_FALSE(player->play2d());
    EXPECT_NE(sourceInt(AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_TRUE(player->isRemovedByEngine());
}

TEST_F(AudioPlayerTest, AudioPlayerDestroyWaitsForDecodeThatIsRunning)
{
    const std::string path = _dir.file("tone.wav");
    ASSERT_TRUE(bqtest::writeTone(path, bqtest::ToneFormat::WAV, kRate, 1, 1000));
    _cache = std::make_unique<AudioCache>(engine::Director::getInstance()->getScheduler());
    AudioEngineTestAccess::setFullPath(*_cache, path);
    AudioPlayer* player = makePlayer(false, 1.0f);
    // Untouched cache: its decode never started, so destroy does not wait (waiting would never end).
    AudioPlayer idle;
    AudioEngineTestAccess::setUp(idle, _cache.get(), _source, false, 1.0f);
    idle.destroy();

    AudioEngineTestAccess::setLoading(*_cache);
    // Taken before the decoder's sleep begins, so the wait below lasts at least that sleep on any machine.
    const auto start = std::chrono::steady_clock::now();
    std::thread decoder([this]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        _cache->readDataTask(_cache->getId());
    });
    player->destroy();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(_cache->getState(), AudioCache::State::READY);
    decoder.join();
}

} // namespace
