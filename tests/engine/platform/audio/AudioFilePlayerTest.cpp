/*
 * Plays generated tone files through AudioFilePlayer and checks its timing, looping, position,
 * interruptions and refusal of bad files. The fixture keeps one sound engine alive for the length
 * of a case, because the players need its audio context. Playback runs in real time while the
 * cases pump scheduler updates, and the end of a file is expected to reach the delegate inside
 * such an update. Interruptions are checked straight after posting, with no update between. The
 * cases never release a player themselves; the pool is drained in teardown.
 */
#include "engine/platform/audio/AudioFilePlayer.h"

#include "engine/platform/audio/SNLongAudioSource.h"
#include "engine/platform/audio/SNSoundEngine.h"
#include "engine/platform/linux/AudioSession.h"
#include "tests/engine/platform/audio/LegacyAudioFixtures.h"

#include <thread>

using namespace engine;

namespace {

// Records the player's calls.
class RecordingDelegate : public AudioFilePlayerDelegate {
public:
    void audioPlayerDidFinishPlaying(AudioFilePlayer* /*player*/, bool successfully) override
    {
        // Counted rather than flagged, so that a second notification for the same playback would
        // show.
        ++finished;
        // Sampled during the call: once the callback has returned, nothing tells whether it came
        // from inside a scheduler update.
        finishedInUpdate = bqtest::isInsideSchedulerUpdate();
        lastSuccess = successfully;
    }
    void audioPlayerBeginInterruption(AudioFilePlayer* /*player*/) override { ++began; }
    void audioPlayerEndInterruption(AudioFilePlayer* /*player*/) override { ++ended; }
    int finished = 0;
    bool finishedInUpdate = false;
    bool lastSuccess = false;
    int began = 0;
    int ended = 0;
};

// The players play on the context of a sound engine, as the manager's channels do.
class AudioFilePlayerTest : public bqtest::LegacyAudioTest {
protected:
    void SetUp() override
    {
        bqtest::LegacyAudioTest::SetUp();
        _soundEngine = SNSoundEngine::create();
        ASSERT_NE(_soundEngine, nullptr);
        // The base teardown drains the autorelease pool; this reference carries the engine past
        // that point.
        _soundEngine->retain();
    }
    void TearDown() override
    {
        // The pool is drained first, while the engine is still held, so players released by it
        // still have their context. Only then does the engine go.
        bqtest::LegacyAudioTest::TearDown();
        _soundEngine->release();
    }
    SNSoundEngine* _soundEngine = nullptr;
};

TEST_F(AudioFilePlayerTest, PlaysToItsEndAndTellsTheDelegateOnceOnTheMainThread)
{
    AudioFilePlayer* player = AudioFilePlayer::create(_shortWav);
    ASSERT_NE(player, nullptr);
    RecordingDelegate delegate;
    player->setDelegate(&delegate);
    // 4410 frames at 44100 Hz are 0.1 s.
    EXPECT_NEAR(player->getDuration(), 0.1, 1e-9);
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(bqtest::updateUntil([&] { return delegate.finished > 0; }));
    // Updates go on for 60 ms after the first notification, giving a repeated one time to arrive
    // before the count is checked.
    bqtest::updateFor(std::chrono::milliseconds(60));
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_TRUE(delegate.finishedInUpdate);
    EXPECT_TRUE(delegate.lastSuccess);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->getCurrentTime(), 0.0) << "back at the start";
}

// One loop more plays the file twice: the end comes only after the second round.
TEST_F(AudioFilePlayerTest, LoopsPlayTheFileAgainBeforeTheEnd)
{
    AudioFilePlayer* player = AudioFilePlayer::create(_shortWav);
    ASSERT_NE(player, nullptr);
    RecordingDelegate delegate;
    player->setDelegate(&delegate);
    player->setNumberOfLoops(1);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(bqtest::updateUntil([&] { return delegate.finished > 0; }));
    // Two rounds are 200 ms; the output mixes ahead by a period or two, so the end may come a little early,
    // but a single round would end near 100 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

TEST_F(AudioFilePlayerTest, PauseHoldsStopKeepsTheTimeAndSetCurrentTimeMoves)
{
    AudioFilePlayer* player = AudioFilePlayer::create(_longWav);
    ASSERT_NE(player, nullptr);
    // Looping without end keeps the 2 s file from finishing on a slow machine, which would put the
    // position back to 0.
    player->setNumberOfLoops(-1);
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(bqtest::updateUntil([&] { return player->getCurrentTime() > 0.05; }));
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    const double held = player->getCurrentTime();
    // A player still running would move on by about 60 ms here, so the exact comparison below
    // shows that the position is frozen.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_DOUBLE_EQ(player->getCurrentTime(), held);

    // 1.5 s lies inside the 2 s file and is exactly frame 66150 at 44100 Hz, so rounding to whole
    // frames costs nothing against the tolerance.
    player->setCurrentTime(1.5);
    EXPECT_NEAR(player->getCurrentTime(), 1.5, 1e-6);
    EXPECT_FALSE(player->isPlaying()) << "moving does not play";
    player->stop();
    // Stopping leaves the position alone, unlike reaching the end of the file, which returns it to
    // 0.
    EXPECT_NEAR(player->getCurrentTime(), 1.5, 1e-6);
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(bqtest::updateUntil([&] { return player->getCurrentTime() > 1.55; }));
    player->setVolume(0.25f);
    EXPECT_FLOAT_EQ(player->getVolume(), 0.25f);
    player->setCurrentTime(0.0);
    EXPECT_TRUE(player->isPlaying());
    // The position was past 1.55 before the move. The bound of 1.0 proves the jump back and leaves
    // room for the playback that has gone on since.
    EXPECT_LT(player->getCurrentTime(), 1.0);
}

TEST_F(AudioFilePlayerTest, InterruptionPausesAPlayingPlayerAndTellsTheDelegate)
{
    AudioFilePlayer* playing = AudioFilePlayer::create(_longWav);
    AudioFilePlayer* idle = AudioFilePlayer::create(_longWav);
    ASSERT_NE(playing, nullptr);
    ASSERT_NE(idle, nullptr);
    RecordingDelegate playingDelegate;
    RecordingDelegate idleDelegate;
    playing->setDelegate(&playingDelegate);
    idle->setDelegate(&idleDelegate);
    ASSERT_TRUE(playing->play());
    experimental::AudioSession::postInterruption(experimental::AUDIO_SESSION_INTERRUPTION_BEGAN);
    EXPECT_FALSE(playing->isPlaying());
    EXPECT_EQ(playingDelegate.began, 1);
    experimental::AudioSession::postInterruption(experimental::AUDIO_SESSION_INTERRUPTION_ENDED);
    EXPECT_EQ(playingDelegate.ended, 1);
    // The idle player was never started, so it hears of neither the beginning nor the end. Neither
    // count can be negative, so a sum of 0 covers both.
    EXPECT_EQ(idleDelegate.began + idleDelegate.ended, 0);
}

TEST_F(AudioFilePlayerTest, FilesThatCannotBeDecodedMakeNoPlayer)
{
    // One file exists with contents that are no sound, the other does not exist. Both show up as
    // null at creation, not later in play().
    EXPECT_EQ(AudioFilePlayer::create(_dir.write("bad.wav", "not a sound")), nullptr);
    EXPECT_EQ(AudioFilePlayer::create(_dir.path() + "missing.caf"), nullptr);
}

} // namespace
