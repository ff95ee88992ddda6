#include "tests/engine/platform/AudioFixtures.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/linux/AudioSession.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/TempDir.h"

#include <AL/alc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using engine::Director;
using engine::experimental::AudioCache;
using engine::experimental::AudioEngine;
using engine::experimental::AudioEngineImpl;
using engine::experimental::AudioEngineTestAccess;
using engine::experimental::AudioProfile;
using engine::experimental::AudioSession;

namespace {

constexpr int kInitializing = 0;
constexpr int kPlaying = 1;
constexpr int kPaused = 2;

// The facade over the null OpenAL device, which plays in real time; files are found through a search path.
class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Director::getInstance();
        _searchPaths = engine::FileUtils::getInstance()->getSearchPaths();
        engine::FileUtils::getInstance()->addSearchPath(_dir.path(), true);
        ASSERT_TRUE(bqtest::writeTone(_dir.file("short.wav"), bqtest::ToneFormat::WAV, 44100, 1, 4410));
        ASSERT_TRUE(bqtest::writeTone(_dir.file("blip.caf"), bqtest::ToneFormat::CAF, 44100, 2, 2205));
        std::ofstream(_dir.file("bad.wav")) << "not a sound";
    }
    // The engine, its clock, the director and the search paths are the process's: the next case starts as in
    // a fresh one (ids from 0, no instance, cache or profile use of this one's, a running director).
    void TearDown() override
    {
        AudioEngine::end();
        AudioEngine::setClock(nullptr);
        engine::FileUtils::getInstance()->setSearchPaths(_searchPaths);
        Director* director = Director::getInstance();
        director->end();
        director->mainLoop(1.0f / 60);
    }

    // Plays and waits until the instance has started.
    int playStarted(const std::string& file, bool loop = false)
    {
        const int id = AudioEngine::play2d(file, loop, 1.0f, nullptr);
        EXPECT_NE(id, AudioEngine::INVALID_AUDIO_ID);
        EXPECT_TRUE(bqtest::updateUntil(
            [id]() { return AudioEngineTestAccess::hasInstance(id) && AudioEngineTestAccess::state(id) == kPlaying; }));
        return id;
    }

    static bool gone(int id) { return !AudioEngineTestAccess::hasInstance(id); }

    bqtest::TempDir _dir;
    std::vector<std::string> _searchPaths;
};

// The decoding threads are started as tasks find none free, up to four: tasks that wait on each other still get
// four threads at once, and no more.
TEST_F(AudioEngineTest, UpToFourDecodingTasksRunAtOnceOnThreadsStartedForThem)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::thread::id> threads;
    int done = 0;
    int running = 0;
    int mostAtOnce = 0;
    bool release = false;
    for (int i = 0; i < 6; ++i) {
        AudioEngine::addTask([&] {
            std::unique_lock<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
            mostAtOnce = std::max(mostAtOnce, ++running);
            changed.notify_all();
            changed.wait(lock, [&] { return release || running == 4; });
            release = true;
            --running;
            ++done;
            changed.notify_all();
        });
    }
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return done == 6; }))
        << "four tasks never ran at once";
    // The tasks use this frame's locals: all of them end before it does.
    release = true;
    changed.notify_all();
    changed.wait(lock, [&] { return done == 6; });
    EXPECT_EQ(mostAtOnce, 4);
    EXPECT_EQ(threads.size(), 4u);
}

TEST_F(AudioEngineTest, AudioEngineIssuesIdsInStartOrderAndPlaysAfterDecoding)
{
    const int first = AudioEngine::play2d("short.wav", false, 1.0f, nullptr);
    const int second = AudioEngine::play2d("blip.caf", false, 1.0f, nullptr);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(AudioEngineTestAccess::state(first), kInitializing);
    EXPECT_TRUE(bqtest::updateUntil([&]() {
        return AudioEngineTestAccess::state(first) == kPlaying && AudioEngineTestAccess::state(second) == kPlaying;
    }));
}

ALint sourceState(ALuint source)
{
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

ALint sampleOffset(ALuint source)
{
    ALint offset = -1;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    return offset;
}

// A pause in the frame of play2d (the source already started from decoded data) is not lost.
TEST_F(AudioEngineTest, AudioEnginePauseInTheFrameOfPlayStartsTheSoundPaused)
{
    bool loaded = false;
    AudioEngine::preload("short.wav", [&](bool ok) { loaded = ok; });
    ASSERT_TRUE(bqtest::updateUntil([&]() { return loaded; }));
    const int id = AudioEngine::play2d("short.wav", true, 1.0f, nullptr);
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngineTestAccess::state(id), kPaused);
    bqtest::updateFor(std::chrono::milliseconds(60));
    EXPECT_EQ(AudioEngineTestAccess::state(id), kPaused) << "the start does not turn it back to playing";
    const ALuint source = AudioEngineTestAccess::source(id);
    EXPECT_EQ(sourceState(source), AL_PAUSED);
    const ALint held = sampleOffset(source);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(sampleOffset(source), held);
    AudioEngine::resume(id);
    EXPECT_EQ(AudioEngineTestAccess::state(id), kPlaying);
    EXPECT_EQ(sourceState(source), AL_PLAYING);
}

TEST_F(AudioEngineTest, AudioEngineFinishCallbackRunsOnceOnMainThreadWithPathAsPassed)
{
    const int id = AudioEngine::play2d("short.wav", false, 1.0f, nullptr);
    AudioEngine::setFinishCallback(AudioEngine::INVALID_AUDIO_ID, [](int, const std::string&) { FAIL(); });
    const std::thread::id mainThread = std::this_thread::get_id();
    int calls = 0;
    int reportedId = -1;
    std::string reportedPath;
    bool onMainInUpdate = false;
    bool knownInside = true;
    AudioEngine::setFinishCallback(id, [&](int audioID, const std::string& path) {
        ++calls;
        reportedId = audioID;
        reportedPath = path;
        onMainInUpdate = std::this_thread::get_id() == mainThread && bqtest::isInsideSchedulerUpdate();
        knownInside = AudioEngineTestAccess::hasInstance(audioID);
    });
    ASSERT_TRUE(bqtest::updateUntil([&]() { return calls > 0; }));
    bqtest::updateFor(std::chrono::milliseconds(60));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reportedId, id);
    EXPECT_EQ(reportedPath, "short.wav");
    EXPECT_TRUE(onMainInUpdate);
    EXPECT_FALSE(knownInside);
}

TEST_F(AudioEngineTest, AudioEngineLoopKeepsPlayingUntilStoppedAndStopGivesNoCallback)
{
    const int id = playStarted("blip.caf", true);
    bool finished = false;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = true; });
    const ALuint source = AudioEngineTestAccess::source(id);
    bqtest::updateFor(std::chrono::milliseconds(200));
    ASSERT_FALSE(gone(id));
    EXPECT_EQ(AudioEngineTestAccess::state(id), kPlaying);
    AudioEngine::stop(id);
    EXPECT_TRUE(gone(id));
    EXPECT_EQ(AudioEngineTestAccess::unusedSources().back(), source);
    bqtest::updateFor(std::chrono::milliseconds(60));
    EXPECT_FALSE(finished);
    bqtest::CaptureStdout capture;
    EXPECT_EQ(AudioEngine::getVolume(id), 0.0f);
    EXPECT_NE(capture.finish().find("AudioEngine::getVolume-->The audio instance " + std::to_string(id) +
                                    " is non-existent\n"),
              std::string::npos);
}

TEST_F(AudioEngineTest, AudioEnginePausedSoundHoldsAndFinishesAfterResume)
{
    const int id = playStarted("short.wav");
    bool finished = false;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = true; });
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngineTestAccess::state(id), kPaused);
    bqtest::updateFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(finished);
    AudioEngine::resume(id);
    EXPECT_EQ(AudioEngineTestAccess::state(id), kPlaying);
    EXPECT_TRUE(bqtest::updateUntil([&]() { return finished; }));
}

// Instances still starting are paused too, whether their source has started or their file is still decoding.
TEST_F(AudioEngineTest, AudioEnginePauseAllInTheFrameOfPlayStartsTheSoundsPaused)
{
    ASSERT_TRUE(bqtest::writeTone(_dir.file("long.wav"), bqtest::ToneFormat::WAV, 44100, 1, 44100 * 2));
    const int a = playStarted("blip.caf", true);
    const int b = playStarted("short.wav", true);
    AudioEngine::pause(b);
    const int decoded = AudioEngine::play2d("blip.caf", true, 1.0f, nullptr);
    const int decoding = AudioEngine::play2d("long.wav", false, 1.0f, nullptr);
    AudioEngine::pauseAll();
    for (int id : {a, b, decoded, decoding}) EXPECT_EQ(AudioEngineTestAccess::state(id), kPaused) << id;
    ASSERT_TRUE(bqtest::updateUntil([&]() { return AudioEngineTestAccess::player(decoding)->isReady(); }));
    bqtest::updateFor(std::chrono::milliseconds(60));
    for (int id : {a, b, decoded, decoding}) {
        EXPECT_EQ(AudioEngineTestAccess::state(id), kPaused) << id;
        EXPECT_EQ(sourceState(AudioEngineTestAccess::source(id)), AL_PAUSED) << id;
    }
    AudioEngine::resume(b);
    AudioEngine::resumeAll();
    for (int id : {a, b, decoded, decoding}) {
        EXPECT_EQ(AudioEngineTestAccess::state(id), kPlaying) << id;
        EXPECT_EQ(sourceState(AudioEngineTestAccess::source(id)), AL_PLAYING) << id;
    }
}

// Resumed before its data arrived, an instance starts playing as if it had never been paused.
TEST_F(AudioEngineTest, AudioEngineResumeBeforeTheStartCancelsThePendingPause)
{
    ASSERT_TRUE(bqtest::writeTone(_dir.file("long.wav"), bqtest::ToneFormat::WAV, 44100, 1, 44100 * 2));
    const int id = AudioEngine::play2d("long.wav", false, 1.0f, nullptr);
    AudioEngine::pause(id);
    AudioEngine::resume(id);
    EXPECT_EQ(AudioEngineTestAccess::state(id), kPlaying);
    ASSERT_TRUE(bqtest::updateUntil([&]() { return AudioEngineTestAccess::player(id)->isReady(); }));
    EXPECT_EQ(sourceState(AudioEngineTestAccess::source(id)), AL_PLAYING);
}

struct VolumeCase {
    float given;
    float stored;
};

std::string volumeCaseName(const ::testing::TestParamInfo<VolumeCase>& info)
{
    static const char* const names[] = {"Negative", "AboveOne", "NaN", "InRange"};
    return names[info.index];
}

class AudioEngineVolumeTest : public AudioEngineTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(AudioEngineVolumeTest, AudioEngineClampsVolumeOfPlayAndSetVolume)
{
    const VolumeCase c = GetParam();
    const int id = AudioEngine::play2d("blip.caf", true, c.given, nullptr);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), c.stored);
    const int other = playStarted("short.wav", true);
    AudioEngine::setVolume(other, c.given);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(other), c.stored);
    ALfloat gain = -1.0f;
    alGetSourcef(AudioEngineTestAccess::source(other), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, c.stored);
}

INSTANTIATE_TEST_SUITE_P(Audio, AudioEngineVolumeTest,
                         ::testing::Values(VolumeCase{-0.5f, 0.0f}, VolumeCase{3.0f, 1.0f},
                                           VolumeCase{std::numeric_limits<float>::quiet_NaN(), 1.0f},
                                           VolumeCase{0.4f, 0.4f}),
                         volumeCaseName);

TEST_F(AudioEngineTest, AudioEngineUnknownIdIsIgnoredAndGetVolumeLogsIt)
{
    AudioEngine::stop(12345);
    AudioEngine::pause(12345);
    AudioEngine::resume(12345);
    AudioEngine::setVolume(12345, 0.5f);
    bqtest::CaptureStdout capture;
    EXPECT_EQ(AudioEngine::getVolume(12345), 0.0f);
    EXPECT_EQ(capture.finish(), "AudioEngine::getVolume-->The audio instance 12345 is non-existent\n");
    EXPECT_EQ(AudioEngineTestAccess::instanceCount(), 0u);
}

TEST_F(AudioEngineTest, AudioEngineProfileMaxInstancesRefusesExtraStartUntilOneIsGone)
{
    AudioProfile profile{"fx", 2, 0.0};
    const int a = AudioEngine::play2d("blip.caf", true, 1.0f, &profile);
    const int b = AudioEngine::play2d("blip.caf", true, 1.0f, &profile);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    bqtest::CaptureStdout capture;
    EXPECT_EQ(AudioEngine::play2d("blip.caf", true, 1.0f, &profile), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(capture.finish(), "Fail to play blip.caf cause by limited max instance of AudioProfile\n");
    EXPECT_EQ(AudioEngineTestAccess::instanceCount(), 2u);
    EXPECT_GE(AudioEngine::play2d("blip.caf", true, 1.0f, nullptr), 0);

    AudioEngine::stop(a);
    const int c = AudioEngine::play2d("blip.caf", true, 1.0f, &profile);
    EXPECT_GE(c, 0);
    EXPECT_EQ(AudioEngine::play2d("blip.caf", true, 1.0f, &profile), AudioEngine::INVALID_AUDIO_ID);
    // A new limit under the same name applies from that call on; counted instances stay counted.
    profile.maxInstances = 3;
    EXPECT_GE(AudioEngine::play2d("blip.caf", true, 1.0f, &profile), 0);
    EXPECT_EQ(AudioEngine::play2d("blip.caf", true, 1.0f, &profile), AudioEngine::INVALID_AUDIO_ID);
}

TEST_F(AudioEngineTest, AudioEngineProfileMinDelayRefusesStartsTooCloseAndRefusalsDoNotCount)
{
    // The delay leaves the refusal 0.4 s of slack on a busy machine.
    const AudioProfile profile{"ui", 0, 0.5};
    ASSERT_GE(AudioEngine::play2d("blip.caf", false, 1.0f, &profile), 0);
    // Taken after the start, whose time was read just before it returned.
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(start + std::chrono::milliseconds(100));
    bqtest::CaptureStdout capture;
    EXPECT_EQ(AudioEngine::play2d("blip.caf", false, 1.0f, &profile), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(capture.finish(), "Fail to play blip.caf cause by limited minimum delay\n");
    // 0.55 s after the first start but at most 0.45 s after the refusal: allowed, the refusal set no time.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(550));
    EXPECT_GE(AudioEngine::play2d("blip.caf", false, 1.0f, &profile), 0);
}

TEST_F(AudioEngineTest, AudioEngineProfileMinDelayFollowsTheClockItIsGiven)
{
    double seconds = 100.0;
    AudioEngine::setClock([&seconds] { return seconds; });
    const AudioProfile profile{"ui", 0, 0.5};
    ASSERT_GE(AudioEngine::play2d("blip.caf", false, 1.0f, &profile), 0);
    seconds = 100.4;
    EXPECT_EQ(AudioEngine::play2d("blip.caf", false, 1.0f, &profile), AudioEngine::INVALID_AUDIO_ID);
    // Well within the delay on the wall clock, past it on the given one.
    seconds = 100.6;
    EXPECT_GE(AudioEngine::play2d("blip.caf", false, 1.0f, &profile), 0);
    EXPECT_EQ(AudioEngine::play2d("blip.caf", false, 1.0f, &profile), AudioEngine::INVALID_AUDIO_ID);
    AudioEngine::setClock(nullptr);
    // Back on the wall clock, the last start lies far in the past.
    EXPECT_GE(AudioEngine::play2d("blip.caf", false, 1.0f, &profile), 0);
}

TEST_F(AudioEngineTest, AudioEngineRefusesTwentyFifthInstanceWhateverTheProfile)
{
    for (unsigned int i = 0; i < AudioEngine::MAX_INSTANCES; ++i) {
        ASSERT_GE(AudioEngine::play2d("blip.caf", true, 1.0f, nullptr), 0) << i;
    }
    const AudioProfile unlimited{"free", 0, 0.0};
    bqtest::CaptureStdout capture;
    EXPECT_EQ(AudioEngine::play2d("short.wav", false, 1.0f, &unlimited), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(capture.finish(), "Fail to play short.wav cause by limited max instance of AudioEngine\n");
    EXPECT_TRUE(AudioEngineTestAccess::unusedSources().empty());
}

// The context is made for the sources the engine plays at most, mono or stereo, and no effect sends: OpenAL's
// defaults give its mixer room for 256 sources with two sends each.
TEST_F(AudioEngineTest, AudioEngineContextAsksForItsOwnSourcesAndNoEffectSends)
{
    playStarted("short.wav");
    EXPECT_EQ(bqtest::deviceInteger(ALC_MAX_AUXILIARY_SENDS), 0);
    // OpenAL may give more than asked, never fewer.
    EXPECT_GE(bqtest::deviceInteger(ALC_MONO_SOURCES), AudioEngineImpl::MAX_AUDIOINSTANCES);
    EXPECT_GE(bqtest::deviceInteger(ALC_STEREO_SOURCES), AudioEngineImpl::MAX_AUDIOINSTANCES);
}

TEST_F(AudioEngineTest, AudioEngineMissingFileIsRefusedSilentlyAndPreloadReportsFalseAtOnce)
{
    bqtest::CaptureStdout capture;
    EXPECT_EQ(AudioEngine::play2d("missing.wav", false, 1.0f, nullptr), AudioEngine::INVALID_AUDIO_ID);
    std::vector<bool> results;
    AudioEngine::preload("missing.wav", [&](bool ok) { results.push_back(ok); });
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(capture.finish().find("missing.wav"), std::string::npos);
    EXPECT_EQ(AudioEngineTestAccess::instanceCount(), 0u);
}

TEST_F(AudioEngineTest, AudioEnginePreloadReportsOnceWhetherTheFileDecoded)
{
    std::vector<std::pair<std::string, bool>> results;
    for (const char* file : {"short.wav", "bad.wav"}) {
        AudioEngine::preload(file, [&results, file](bool ok) { results.emplace_back(file, ok); });
    }
    ASSERT_TRUE(bqtest::updateUntil([&]() { return results.size() == 2; }));
    bqtest::updateFor(std::chrono::milliseconds(30));
    ASSERT_EQ(results.size(), 2u);
    for (const auto& [file, ok] : results) EXPECT_EQ(ok, file == "short.wav") << file;
}

TEST_F(AudioEngineTest, AudioEngineUndecodableFileGetsAnIdThatIsDroppedWithoutCallback)
{
    const int id = AudioEngine::play2d("bad.wav", false, 1.0f, nullptr);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    bool finished = false;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = true; });
    EXPECT_TRUE(bqtest::updateUntil([id]() { return gone(id); }));
    EXPECT_FALSE(finished);
    EXPECT_EQ(AudioEngineTestAccess::unusedSources().size(), 24u);
}

TEST_F(AudioEngineTest, AudioEngineUncacheStopsInstancesAndDropsData)
{
    const AudioProfile profile{"fx", 1, 0.0};
    const int id = playStarted("blip.caf", true);
    const int counted = AudioEngine::play2d("blip.caf", true, 1.0f, &profile);
    bool finished = false;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = true; });
    bool preloaded = false;
    AudioEngine::preload("short.wav", [&](bool ok) { preloaded = ok; });
    ASSERT_TRUE(bqtest::updateUntil([&]() { return preloaded; }));
    ASSERT_EQ(AudioEngineTestAccess::cacheCount(), 2u);

    AudioEngine::uncache("blip.caf");
    EXPECT_TRUE(gone(id));
    EXPECT_TRUE(gone(counted));
    EXPECT_EQ(AudioEngineTestAccess::cacheCount(), 1u);
    EXPECT_GE(AudioEngine::play2d("short.wav", false, 1.0f, &profile), 0) << "the profile forgot the instance";
    AudioEngine::uncache("short.wav");
    EXPECT_EQ(AudioEngineTestAccess::cacheCount(), 0u);
    bqtest::updateFor(std::chrono::milliseconds(60));
    EXPECT_FALSE(finished);
    EXPECT_EQ(AudioEngineTestAccess::instanceCount(), 0u);
}

// A preload dropped before a decoding thread took it up lost nothing: the log is the same however far the
// threads had got, as a run's log must be.
TEST_F(AudioEngineTest, AudioEngineUncacheBeforeTheDecodeBeganLogsNothing)
{
    bool preloaded = false;
    AudioEngine::preload("blip.caf", [&](bool ok) { preloaded = ok; });
    ASSERT_TRUE(bqtest::updateUntil([&]() { return preloaded; }));
    bqtest::DecodingWorkersHold workers;
    workers.hold();
    AudioEngine::preload("short.wav", nullptr);
    ASSERT_EQ(AudioEngineTestAccess::cacheCount(), 2u);
    std::thread release([&workers]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        workers.release();
    });
    bqtest::CaptureStdout capture;
    AudioEngine::uncache("short.wav");
    AudioEngine::uncache("blip.caf");
    const std::string log = capture.finish();
    release.join();
    EXPECT_EQ(AudioEngineTestAccess::cacheCount(), 0u);
    EXPECT_EQ(log.find("isn't ready"), std::string::npos) << log;
}

TEST_F(AudioEngineTest, AudioEngineStreamedFilePlaysToItsEndWithFinishCallback)
{
    // Just over 1 MiB of PCM at a high rate, so it plays out in about 0.7 s.
    ASSERT_TRUE(bqtest::writeTone(_dir.file("music.wav"), bqtest::ToneFormat::WAV, 384000, 2, 262145));
    const auto start = std::chrono::steady_clock::now();
    const int id = AudioEngine::play2d("music.wav", false, 1.0f, nullptr);
    bool finished = false;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = true; });
    ASSERT_TRUE(bqtest::updateUntil([&]() { return finished; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
}

// An interruption detaches the context when the application is inactive, and ends with it attached again.
TEST_F(AudioEngineTest, AudioEngineInterruptionWhileInactiveDetachesUntilActiveAgain)
{
    ASSERT_TRUE(AudioEngine::lazyInit());
    AudioSession::postWillResignActive();
    bqtest::CaptureStdout capture;
    AudioSession::postInterruption(engine::experimental::AUDIO_SESSION_INTERRUPTION_BEGAN);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    AudioSession::postInterruption(engine::experimental::AUDIO_SESSION_INTERRUPTION_ENDED);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    AudioSession::postDidBecomeActive();
    EXPECT_EQ(alcGetCurrentContext(), AudioEngineImpl::s_ALContext);
    const std::string out = capture.finish();
    EXPECT_NE(out.find("D/AudioEngine-inl (142): AVAudioSessionInterruptionTypeBegan, application != "
                       "UIApplicationStateActive, alcMakeContextCurrent(nullptr)\n"),
              std::string::npos);
    EXPECT_NE(out.find("D/AudioEngine-inl (196): UIApplicationDidBecomeActiveNotification, "
                       "alcMakeContextCurrent(s_ALContext)\n"),
              std::string::npos);
}

TEST_F(AudioEngineTest, AudioEngineInterruptionWhileActivePausesPlaybackAndDirectorThenResumes)
{
    const int id = playStarted("blip.caf", true);
    const ALuint source = AudioEngineTestAccess::source(id);
    auto offset = [source]() {
        ALint value = -1;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &value);
        return value;
    };
    AudioSession::postInterruption(engine::experimental::AUDIO_SESSION_INTERRUPTION_BEGAN);
    EXPECT_EQ(alcGetCurrentContext(), AudioEngineImpl::s_ALContext) << "detached only at resign-active";
    const ALint held = offset();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(offset(), held);

    AudioSession::postWillResignActive();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    AudioSession::postDidBecomeActive();
    EXPECT_TRUE(Director::getInstance()->isPaused()) << "still interrupted";
    AudioSession::postInterruption(engine::experimental::AUDIO_SESSION_INTERRUPTION_ENDED);
    EXPECT_EQ(alcGetCurrentContext(), AudioEngineImpl::s_ALContext);
    EXPECT_FALSE(Director::getInstance()->isPaused());
    const ALint before = offset();
    EXPECT_TRUE(bqtest::updateUntil([&]() { return offset() != before; })) << "playback never went on";
}

TEST_F(AudioEngineTest, AudioEngineProcessExitsCleanlyWhileStreamingAndDecoding)
{
    ASSERT_TRUE(bqtest::writeTone(_dir.file("music.wav"), bqtest::ToneFormat::WAV, 44100, 2, 300000));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            AudioEngine::play2d("music.wav", true, 1.0f, nullptr);
            bqtest::updateFor(std::chrono::milliseconds(100));
            AudioEngine::preload("short.wav", nullptr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

// Ending waits for a running decode, whose play callbacks then run on a worker while players are being deleted:
// they must find none left to start, neither of that file nor of a file whose decode had not begun.
TEST_F(AudioEngineTest, AudioEngineEndingWhileDecodesEndStartsNoneOfItsSounds)
{
    bqtest::DecodingWorkersHold workers;
    workers.hold();
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(AudioEngine::play2d("blip.caf", false, 1.0f, nullptr));
        ids.push_back(AudioEngine::play2d("short.wav", false, 1.0f, nullptr));
    }
    ASSERT_EQ(std::count(ids.begin(), ids.end(), AudioEngine::INVALID_AUDIO_ID), 0);
    // As if its decode had begun: deleting a player of it waits until the held workers have decoded both files.
    AudioEngineTestAccess::setLoading(AudioEngineTestAccess::cache("blip.caf"));
    std::thread release([&workers]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        workers.release();
    });
    AudioEngine::end();
    release.join();
    EXPECT_EQ(AudioEngineTestAccess::impl(), nullptr);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    bqtest::updateFor(std::chrono::milliseconds(30));
    EXPECT_EQ(AudioEngineTestAccess::instanceCount(), 0u);
}

TEST_F(AudioEngineTest, AudioEngineEndStopsEverythingAndALaterPlayStartsAfreshWithNewIds)
{
    ASSERT_TRUE(bqtest::writeTone(_dir.file("music.wav"), bqtest::ToneFormat::WAV, 44100, 2, 300000));
    const int music = playStarted("music.wav", true);
    const int blip = playStarted("blip.caf", true);
    bool finished = false;
    AudioEngine::setFinishCallback(blip, [&](int, const std::string&) { finished = true; });
    AudioEngine::end();
    EXPECT_EQ(AudioEngineTestAccess::impl(), nullptr);
    EXPECT_EQ(AudioEngineTestAccess::instanceCount(), 0u);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    bqtest::updateFor(std::chrono::milliseconds(60));
    EXPECT_FALSE(finished);

    const int again = playStarted("blip.caf");
    EXPECT_GT(again, std::max(music, blip));
}

} // namespace

namespace {

// Callbacks run after the reaper's walk and after the players are gone, so a callback may stop, play or uncache.
TEST_F(AudioEngineTest, AudioEngineFinishCallbackMayUncacheItsFileAndStopOtherSounds)
{
    const int looping = playStarted("blip.caf", true);
    const int first = AudioEngine::play2d("short.wav", false, 1.0f, nullptr);
    const int second = AudioEngine::play2d("short.wav", false, 1.0f, nullptr);
    int calls = 0;
    int replay = AudioEngine::INVALID_AUDIO_ID;
    auto callback = [&](int, const std::string& path) {
        ++calls;
        AudioEngine::uncache(path);
        AudioEngine::stop(looping);
        replay = AudioEngine::play2d("blip.caf", false, 1.0f, nullptr);
    };
    AudioEngine::setFinishCallback(first, callback);
    AudioEngine::setFinishCallback(second, callback);
    ASSERT_TRUE(bqtest::updateUntil([&]() { return calls > 0; }));
    EXPECT_TRUE(gone(first));
    EXPECT_TRUE(gone(second));
    EXPECT_TRUE(gone(looping));
    EXPECT_GE(replay, 0);
    EXPECT_TRUE(bqtest::updateUntil([&]() { return gone(replay); }));
    EXPECT_EQ(AudioEngineTestAccess::unusedSources().size(), 24u);
}

} // namespace

// The engine ends at exit, after the application has ended the director: the scheduler it updates on must still be
// there when it unschedules itself.
TEST_F(AudioEngineTest, AudioEngineEndingAfterTheDirectorIsGoneStillHasItsScheduler)
{
    playStarted("short.wav", true);
    engine::Scheduler* scheduler = Director::getInstance()->getScheduler();
    const unsigned int withTheEngine = scheduler->getReferenceCount();
    ASSERT_GE(withTheEngine, 2u);  // the director's and the audio engine's
    Director::getInstance()->end();
    Director::getInstance()->mainLoop(1.0f / 60);
    // Only the audio engine holds it now; ending the engine lets go of it.
    EXPECT_EQ(scheduler->getReferenceCount(), withTheEngine - 1);
    AudioEngine::end();
}

// A decode that ends after the director is gone reports on the scheduler the engine holds, instead of making a new
// director on a decoding worker.
TEST_F(AudioEngineTest, AudioEngineDecodeEndingAfterTheDirectorIsGoneReportsOnTheEnginesScheduler)
{
    ASSERT_TRUE(AudioEngine::lazyInit());
    engine::Scheduler* scheduler = Director::getInstance()->getScheduler();
    bqtest::DecodingWorkersHold workers;
    workers.hold();
    int reports = 0;
    AudioEngine::preload("blip.caf", [&reports](bool ready) { reports += ready ? 1 : 100; });
    Director::getInstance()->end();
    Director::getInstance()->mainLoop(1.0f / 60);
    workers.release();
    const AudioCache& cache = AudioEngineTestAccess::cache("blip.caf");
    // Only turns a hang into a failure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!AudioEngineTestAccess::decodeEnded(cache) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The report was queued before the decode counted as ended.
    scheduler->update(0.016f);
    EXPECT_EQ(reports, 1);
    AudioEngine::end();
}
