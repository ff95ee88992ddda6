/*
 * Checks how sound files become caches and samples, using tone files written to a temporary
 * directory. Most cases start the audio engine, ask its back end to preload a path, wait for the
 * decode that runs on worker threads, and then compare the cache's state, sizes and OpenAL buffer.
 * Load callbacks requested before the decode ends arrive later through the scheduler's update, so
 * those cases pump updates and hold the workers back to fix the order of events. The last test
 * opens the decoder directly, without the engine, and compares its output sample by sample.
 */
#include "tests/engine/platform/AudioFixtures.h"

#include "engine/platform/linux/AudioDecoder.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

using engine::experimental::AudioCache;
using engine::experimental::AudioEngine;
using engine::experimental::AudioEngineImpl;
using engine::experimental::AudioEngineTestAccess;

namespace {

class AudioCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The back end pointer is fetched after the engine has started and is used until TearDown
        // ends the engine.
        ASSERT_TRUE(AudioEngine::lazyInit());
        _impl = AudioEngineTestAccess::impl();
    }
    // The engine is the process's: the next case starts with no cache of this one's.
    void TearDown() override { AudioEngine::end(); }

    // Preloads through the back end and waits for the decode to end.
    AudioCache* preloadAndWait(const std::string& path)
    {
        // No load callback is passed: the wait below polls the state and runs no scheduler update,
        // so the decode has to reach its final state without one.
        AudioCache* cache = _impl->preload(path, nullptr);
        // Only turns a hang into a failure.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Both outcomes end the wait. After a timeout the cache is returned in whatever state it
        // has, so callers must check the state before relying on anything else.
        while (cache->getState() != AudioCache::State::READY && cache->getState() != AudioCache::State::FAILED &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return cache;
    }

    void holdWorkers() { _workers.hold(); }
    void releaseWorkers() { _workers.release(); }

    // Fixture members are destroyed after TearDown has run, so the files are still there while the
    // engine shuts down.
    bqtest::TempDir _dir;
    AudioEngineImpl* _impl = nullptr;
    bqtest::DecodingWorkersHold _workers;
};

struct SizeCase {
    long frames;
    bool streamed;
};

class AudioCacheSizeTest : public AudioCacheTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(AudioCacheSizeTest, AudioCacheDecodesUpToOneMebibyteWholeAndStreamsLarger)
{
    // A stereo frame of 16-bit samples takes 4 bytes, so 262144 frames are exactly 1048576 bytes,
    // the largest size still decoded whole. One frame more must switch to streaming.
    const SizeCase c = GetParam();
    const std::string path = _dir.file("stereo.wav");
    ASSERT_TRUE(bqtest::writeTone(path, bqtest::ToneFormat::WAV, 44100, 2, c.frames));
    AudioCache* cache = preloadAndWait(path);
    ASSERT_EQ(cache->getState(), AudioCache::State::READY);
    EXPECT_EQ(cache->getTotalFrames(), static_cast<uint32_t>(c.frames));
    EXPECT_EQ(cache->getFormat(), AL_FORMAT_STEREO16);
    if (c.streamed) {
        // 2205 frames are a twentieth of a second at 44100 Hz, and at 4 bytes a frame each queue
        // buffer holds 8820 bytes.
        EXPECT_EQ(cache->getQueueBufferFrames(), 2205u);
        for (int i = 0; i < AudioCache::kQueueBufferCount; ++i) EXPECT_EQ(cache->getQueueBufferSize(i), 8820);
        // A streamed sound owns no single buffer with all its samples, so the id must keep its
        // invalid value.
        EXPECT_EQ(cache->getBufferId(), AudioCache::INVALID_AL_BUFFER_ID);
    } else {
        // Zero queue frames is how a cache that was decoded whole shows that it does not stream.
        EXPECT_EQ(cache->getQueueBufferFrames(), 0u);
        ASSERT_TRUE(alIsBuffer(cache->getBufferId()));
        ALint size = 0;
        alGetBufferi(cache->getBufferId(), AL_SIZE, &size);
        // Asks OpenAL itself for the size, which proves that all the samples were uploaded and not
        // merely counted.
        EXPECT_EQ(size, c.frames * 4);
        EXPECT_EQ(cache->getFramesRead(), static_cast<uint32_t>(c.frames));
    }
}

// The two sizes sit on either side of the limit. The name function turns them into readable test
// names such as 262144Frames.
INSTANTIATE_TEST_SUITE_P(Audio, AudioCacheSizeTest,
                         ::testing::Values(SizeCase{262144, false}, SizeCase{262145, true}),
                         [](const auto& info) { return std::to_string(info.param.frames) + "Frames"; });

struct LengthCase {
    bqtest::ToneFormat format;
    int sampleRate;
    int channels;
    long frames;
    int alFormat;
    float duration;
};

class AudioCacheLengthTest : public AudioCacheTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(AudioCacheLengthTest, AudioCacheReportsDurationAndFormatOfKnownFile)
{
    const LengthCase c = GetParam();
    const std::string path = _dir.file(c.format == bqtest::ToneFormat::WAV ? "tone.wav" : "tone.caf");
    ASSERT_TRUE(bqtest::writeTone(path, c.format, c.sampleRate, c.channels, c.frames));
    AudioCache* cache = preloadAndWait(path);
    ASSERT_EQ(cache->getState(), AudioCache::State::READY);
    // Duration is frames divided by sample rate: 2000 / 8000 = 0.25 s, and 6615 / 22050 = 0.3 s.
    // The comparison allows for float rounding, as 0.3 has no exact binary form.
    EXPECT_FLOAT_EQ(cache->getDuration(), c.duration);
    EXPECT_EQ(cache->getFormat(), c.alFormat);
    EXPECT_EQ(cache->getSampleRate(), c.sampleRate);
}

INSTANTIATE_TEST_SUITE_P(
    Audio, AudioCacheLengthTest,
    ::testing::Values(LengthCase{bqtest::ToneFormat::WAV, 8000, 1, 2000, AL_FORMAT_MONO16, 0.25f},
                      LengthCase{bqtest::ToneFormat::CAF, 22050, 2, 6615, AL_FORMAT_STEREO16, 0.3f},
                      LengthCase{bqtest::ToneFormat::CAF, 44100, 1, 44100, AL_FORMAT_MONO16, 1.0f}),
    [](const auto& info) {
        // Builds names such as Wav8000Hz1Channels. Test names within a suite must be unique, so a
        // new case has to differ in container, rate or channel count.
        const LengthCase& c = info.param;
        return std::string(c.format == bqtest::ToneFormat::WAV ? "Wav" : "Caf") + std::to_string(c.sampleRate) +
               "Hz" + std::to_string(c.channels) + "Channels";
    });

// A way to produce a file that cannot be decoded, with the text its failure must print. The name
// doubles as the file name, so its extension matters too.
struct FailureCase {
    const char* name;
    std::function<bool(const std::string&)> write;
    const char* message;
};

class AudioCacheFailureTest : public AudioCacheTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AudioCacheFailureTest, AudioCacheFailsWithTheDecodersMessage)
{
    const FailureCase& c = GetParam();
    const std::string path = _dir.file(c.name);
    ASSERT_TRUE(c.write(path));
    // Capturing has to begin before the preload, because the message is printed while the decode
    // runs, and may end once the state is final.
    bqtest::CaptureStdout capture;
    AudioCache* cache = preloadAndWait(path);
    const std::string out = capture.finish();
    EXPECT_EQ(cache->getState(), AudioCache::State::FAILED);
    EXPECT_EQ(cache->getBufferId(), AudioCache::INVALID_AL_BUFFER_ID);
    // Looks for the text anywhere in the output, so an expected message may stop early, as the
    // second one does right before its error number.
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
}

// Both file names begin with "t", so the second letter tells them apart: "th" is the three-channel
// case. The file names cannot serve as test names because they contain a dot.
INSTANTIATE_TEST_SUITE_P(
    Audio, AudioCacheFailureTest,
    ::testing::Values(
        FailureCase{"three.wav",
                    [](const std::string& p) { return bqtest::writeTone(p, bqtest::ToneFormat::WAV, 8000, 3, 800); },
                    "E/AudioDecoder (73): (fileFormat.mChannelsPerFrame > 2) failed, message: Unsupported Format, "
                    "channel count is greater than stereo!\n"},
        FailureCase{"text.caf",
                    [](const std::string& p) {
                        // The temporary stream is destroyed at the end of this statement, which
                        // flushes and closes the file before the preload reads it.
                        std::ofstream(p) << "this is not a sound file at all, only words";
                        return true;
                    },
                    "E/AudioDecoder (65): (status != noErr) failed, message: ExtAudioFileOpenURL FAILED, Error = "}),
    [](const auto& info) { return info.param.name[0] == 't' && info.param.name[1] == 'h' ? "ThreeChannels" : "NotSound"; });

TEST_F(AudioCacheTest, AudioCacheHeaderClaimingHugeLengthIsStreamedNotWrappedToSmallSize)
{
    // A sparse file whose data size (4 GiB + 64 bytes) wraps to 64 in 32 bits.
    const std::string path = _dir.file("huge.caf");
    ASSERT_TRUE(bqtest::writeTone(path, bqtest::ToneFormat::CAF, 44100, 2, 100));
    std::ifstream in(path, std::ios::binary);
    const std::string head((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Finds the type field of the data chunk. In a CAF file it is followed by an 8-byte size and
    // then by the chunk's contents, which begin with a 4-byte edit count.
    const size_t dataAt = head.rfind("data");
    ASSERT_NE(dataAt, std::string::npos);
    // At 4 bytes a frame, 2^30 + 16 frames are 2^32 + 64 bytes. The frame count still fits in 32
    // bits, but the byte count does not.
    const uint64_t frames = (1ull << 30) + 16;
    const uint64_t chunkSize = 4 + frames * 4;
    unsigned char size[8];
    // CAF stores its numbers with the highest byte first: k = 0 takes the top byte with a shift of
    // 56, and k = 7 the lowest with a shift of 0.
    for (int k = 0; k < 8; ++k) size[k] = static_cast<unsigned char>(chunkSize >> (56 - 8 * k));
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, size, 8, static_cast<off_t>(dataAt + 4)), 8);
    // Makes the file as long as its header now claims: 4 bytes of type, 8 of size, then the chunk.
    // Extending it this way writes no sample data.
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(dataAt + 12 + chunkSize)), 0);
    ::close(fd);

    AudioCache* cache = preloadAndWait(path);
    ASSERT_EQ(cache->getState(), AudioCache::State::READY);
    // A size wrapped to 64 bytes would look like a tiny sound of 16 frames to be decoded whole.
    // The full frame count together with the streaming sizes rules that out.
    EXPECT_EQ(cache->getTotalFrames(), frames);
    EXPECT_EQ(cache->getQueueBufferFrames(), 2205u);
    EXPECT_EQ(cache->getBufferId(), AudioCache::INVALID_AL_BUFFER_ID);
}

TEST_F(AudioCacheTest, AudioCacheIsSharedByEveryRequestForThePath)
{
    const std::string path = _dir.file("tone.wav");
    ASSERT_TRUE(bqtest::writeTone(path, bqtest::ToneFormat::WAV, 8000, 1, 400));
    AudioCache* first = _impl->preload(path, nullptr);
    // The second request follows at once, without waiting for the decode, and must still find the
    // first one's cache instead of making another.
    EXPECT_EQ(_impl->preload(path, nullptr), first);
    EXPECT_EQ(AudioEngineTestAccess::cacheCount(), 1u);
}

TEST_F(AudioCacheTest, AudioCacheCallbacksOnFinishedCacheRunAtOnceOnCallersThread)
{
    const std::string good = _dir.file("tone.wav");
    const std::string bad = _dir.file("bad.wav");
    ASSERT_TRUE(bqtest::writeTone(good, bqtest::ToneFormat::WAV, 8000, 1, 400));
    std::ofstream(bad) << "noise";
    for (const auto& [path, ready] : {std::pair<std::string, bool>{good, true}, {bad, false}}) {
        AudioCache* cache = preloadAndWait(path);
        int loadCalls = 0;
        // Starts as the opposite of the expected result, so the later comparison holds only if the
        // callback really wrote it.
        bool reported = !ready;
        cache->addLoadCallback([&](bool ok) {
            ++loadCalls;
            reported = ok;
        });
        // No scheduler update is run between registering and checking, so the callback must have
        // been called inside addLoadCallback() itself.
        EXPECT_EQ(loadCalls, 1) << path;
        EXPECT_EQ(reported, ready) << path;
        int playCalls = 0;
        cache->addPlayCallback([&]() { ++playCalls; });
        // The play callback is expected once for the failed file too, so whoever waits for it is
        // not left waiting.
        EXPECT_EQ(playCalls, 1) << path;
    }
}

TEST_F(AudioCacheTest, AudioCacheLoadCallbacksRunOnceOnMainThreadInsideUpdate)
{
    const std::string path = _dir.file("tone.caf");
    ASSERT_TRUE(bqtest::writeTone(path, bqtest::ToneFormat::CAF, 44100, 2, 20000));
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<bool> results;
    bool onMainInUpdate = true;
    auto callback = [&](bool ok) {
        results.push_back(ok);
        // Combined with its earlier value, so a single call on the wrong thread or outside an
        // update leaves it false for good.
        onMainInUpdate = onMainInUpdate && std::this_thread::get_id() == mainThread && bqtest::isInsideSchedulerUpdate();
    };
    // With the workers held, the decode cannot finish between the two preloads. Both callbacks are
    // therefore waiting on an unfinished cache, not answered at once as on a finished one.
    holdWorkers();
    _impl->preload(path, callback);
    _impl->preload(path, callback);
    releaseWorkers();
    ASSERT_TRUE(bqtest::updateUntil([&]() { return results.size() == 2; }));
    // Two results are already in by now; further updates would expose a callback that is delivered
    // a second time.
    bqtest::updateFor(std::chrono::milliseconds(30));
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
    EXPECT_TRUE(onMainInUpdate);
}

TEST_F(AudioCacheTest, AudioCacheUncacheBeforeDecodeEndsNeverCallsLoadCallback)
{
    const std::string path = _dir.file("long.wav");
    ASSERT_TRUE(bqtest::writeTone(path, bqtest::ToneFormat::WAV, 44100, 2, 262144));
    // Every worker is held, so the decode of the file cannot have started when the cache is dropped.
    holdWorkers();
    int calls = 0;
    _impl->preload(path, [&](bool) { ++calls; });
    // Another thread lets the workers go after 30 ms, while this one is in or past uncache(). If
    // that call waits for the pending decode task, releasing afterwards on this same thread would
    // hang.
    std::thread release([this]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        releaseWorkers();
    });
    _impl->uncache(path);
    release.join();
    EXPECT_EQ(AudioEngineTestAccess::cacheCount(), 0u);
    // Gives a callback that was queued by mistake the chance to run before the count is checked.
    bqtest::updateFor(std::chrono::milliseconds(50));
    EXPECT_EQ(calls, 0);
}

} // namespace

// A file small enough to be read whole decodes from memory, a longer one from the file: both give the samples the
// file holds, from the start and after a seek, and the end of a file as the file's own end.
TEST(AudioDecoderTest, SmallAndLargeFilesDecodeToTheSamplesTheyHold)
{
    bqtest::TempDir dir;
    const struct {
        const char* name;
        bqtest::ToneFormat format;
        int channels;
        long frames;
    } cases[] = {
        {"mono.caf", bqtest::ToneFormat::CAF, 1, 1000},
        {"stereo.wav", bqtest::ToneFormat::WAV, 2, 777},
        // Past the size read whole: 4 bytes a frame.
        {"long.caf", bqtest::ToneFormat::CAF, 2, 1100000},
    };
    // A sample's value depends on its frame: frame 0 gives -10000 and frame 1 gives -9963. As 37
    // and 20000 share no factor, values repeat only after 20000 frames, so a read that starts a
    // few frames off is noticed.
    const auto sampleAt = [](long i) { return static_cast<short>((i * 37) % 20000 - 10000); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(bqtest::writeTone(path, c.format, 22050, c.channels, c.frames, sampleAt));
        engine::experimental::AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(path.c_str()));
        EXPECT_EQ(decoder.getTotalFrames(), static_cast<uint32_t>(c.frames));
        EXPECT_EQ(decoder.getChannelCount(), static_cast<uint32_t>(c.channels));
        // Has room for 10 frames more than the file holds and is filled with 1, so a zero at the
        // end must have been written by the decoder.
        std::vector<short> samples(static_cast<size_t>(c.frames + 10) * c.channels, 1);
        // Asks for more than there is. The result must count just the file's own frames, although
        // the rest of the buffer is filled as well.
        EXPECT_EQ(decoder.readFixedFrames(static_cast<uint32_t>(c.frames + 10), reinterpret_cast<char*>(samples.data())),
                  static_cast<uint32_t>(c.frames));
        bool same = true;
        // Samples of the channels alternate and share their frame's value, so sample 5 of a stereo
        // file belongs to frame 2. The loop stops at the first difference and leaves a single
        // expectation instead of millions.
        for (long i = 0; i < c.frames * c.channels && same; ++i) same = samples[static_cast<size_t>(i)] == sampleAt(i / c.channels);
        EXPECT_TRUE(same);
        EXPECT_EQ(samples.back(), 0) << "frames past the end are silence";
        ASSERT_TRUE(decoder.seek(static_cast<uint32_t>(c.frames / 2)));
        // Sized for two channels, the most any case here uses, since one stereo frame writes two
        // samples.
        short frame[2] = {0, 0};
        EXPECT_EQ(decoder.read(1, reinterpret_cast<char*>(frame)), 1u);
        // For the 777-frame file the seek goes to frame 388, whose value is 14356 - 10000 = 4356.
        EXPECT_EQ(frame[0], sampleAt(c.frames / 2));
        // Seeking to the position just after the last frame is allowed; the end shows up in the
        // next read, which returns 0 frames.
        EXPECT_TRUE(decoder.seek(static_cast<uint32_t>(c.frames)));
        EXPECT_EQ(decoder.read(1, reinterpret_cast<char*>(frame)), 0u);
    }
}
