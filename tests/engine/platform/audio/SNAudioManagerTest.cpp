/*
 * Drives the shared audio manager through its modes, transport calls, mute and enable switches,
 * session notifications and completion callback. A typical test configures a mode, fetches the
 * manager, posts a notification through the static AudioSession calls, then compares what the
 * manager reports with the session category, the channels and the current OpenAL context. The
 * manager, the session settings and the Director's scheduler and dispatcher are shared by the
 * whole process, so a test has to end its manager and remove its own listeners. Time passes in two
 * ways: step() feeds the scheduler a fixed number of seconds, while the bqtest update helpers wait
 * on real playback and worker threads.
 */
#include "engine/platform/audio/SNAudioManager.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/audio/SNSoundEngine.h"
#include "engine/platform/linux/AudioSession.h"
#include "tests/engine/platform/audio/LegacyAudioFixtures.h"
#include "tests/support/CaptureStdout.h"

#include <AL/alc.h>

#include <thread>

using namespace engine;
using experimental::AudioSession;
using experimental::AudioSessionCategory;

namespace {

// Each test starts with no manager and ends the one it made.
class SNAudioManagerTest : public bqtest::LegacyAudioTest {
protected:
    void TearDown() override
    {
        // The manager ends first, while whatever the base fixture set up is still in place. Left
        // alive, the singleton would carry its mode and loaded channels into the next test.
        SNAudioManager::end();
        bqtest::LegacyAudioTest::TearDown();
    }

    // Configures before asking for the manager, because the first sharedManager() call creates it;
    // unconfigured, it would start in mode 2. Callers assert that the result is not null before
    // using it.
    SNAudioManager* managerInMode(int mode)
    {
        SNAudioManager::configure(mode);
        return SNAudioManager::sharedManager();
    }

    // One scheduler step of the given length.
    static void step(float seconds) { Director::getInstance()->getScheduler()->update(seconds); }

    // Starts the long file looping, so the music cannot run out in the middle of a test. A failed
    // ASSERT in here records a fatal failure but leaves this helper alone; the calling test
    // carries on with its next line.
    void playMusic(SNAudioManager* manager)
    {
        manager->playBackgroundMusic(_longWav, true);
        ASSERT_TRUE(manager->isBackgroundMusicPlaying());
    }
};

TEST_F(SNAudioManagerTest, WithoutConfigurationItStartsInModeTwoAndOtherAudioKeepsTheMusicOff)
{
    // Set before the manager exists, because mode 2 looks at other audio when it picks its
    // category: AMBIENT without music if something else plays, SOLO_AMBIENT with music if not.
    AudioSession::setOtherAudioPlaying(true);
    // Asking for the state must not create the manager; the next line is the call that does.
    EXPECT_EQ(SNAudioManager::sharedManagerState(), SNAudioManager::STATE_UNINITIALISED);
    SNAudioManager* manager = SNAudioManager::sharedManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(SNAudioManager::sharedManager(), manager);
    EXPECT_EQ(SNAudioManager::sharedManagerState(), SNAudioManager::STATE_INITIALISED);
    EXPECT_EQ(manager->mode(), SNAudioManager::MODE_FX_PLUS_MUSIC_IF_NO_OTHER_AUDIO);
    EXPECT_EQ(manager->audioSessionCategory(), AudioSessionCategory::AMBIENT);
    EXPECT_EQ(AudioSession::getCategory(), AudioSessionCategory::AMBIENT);
    EXPECT_FALSE(manager->willPlayBackgroundMusic());
    // The request is dropped without an error. A caller learns that no music started from
    // isBackgroundMusicPlaying(), or beforehand from willPlayBackgroundMusic().
    manager->playBackgroundMusic(_longWav, true);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    ASSERT_NE(manager->soundEngine(), nullptr);
    EXPECT_TRUE(manager->soundEngine()->functioning());
    EXPECT_FALSE(manager->isDeviceMuted()) << "the null device is a route";
}

TEST_F(SNAudioManagerTest, ModesPickTheCategoryAndWhetherMusicPlays)
{
    // One row: the mode to set, whether other audio plays at that moment, and the category and
    // music permission expected from the two together.
    struct Case {
        int mode;
        bool otherAudio;
        AudioSessionCategory category;
        bool music;
    };
    // Numbers outside 0 to 4 give the results of mode 2. Mode 9 with other audio matches the row
    // {2, true}, AMBIENT without music, and mode -1 without other audio matches {2, false},
    // SOLO_AMBIENT with music.
    const Case cases[] = {
        {0, false, AudioSessionCategory::AMBIENT, false},
        {1, true, AudioSessionCategory::SOLO_AMBIENT, true},
        {2, false, AudioSessionCategory::SOLO_AMBIENT, true},
        {2, true, AudioSessionCategory::AMBIENT, false},
        {3, true, AudioSessionCategory::PLAYBACK, true},
        {4, true, AudioSessionCategory::PLAY_AND_RECORD, true},
        {9, true, AudioSessionCategory::AMBIENT, false},
        {-1, false, AudioSessionCategory::SOLO_AMBIENT, true},
    };
    SNAudioManager* manager = managerInMode(0);
    ASSERT_NE(manager, nullptr);
    for (const Case& c : cases) {
        // Other audio is set before the mode, since mode 2 reads it while it is being applied. One
        // manager passes through all rows, so each row after the first also tests the change from
        // the row before.
        AudioSession::setOtherAudioPlaying(c.otherAudio);
        manager->setMode(c.mode);
        EXPECT_EQ(manager->audioSessionCategory(), c.category) << c.mode << " " << c.otherAudio;
        // The session is checked as well as the manager's own record, so a category that was noted
        // but not applied would show.
        EXPECT_EQ(AudioSession::getCategory(), c.category) << c.mode;
        EXPECT_EQ(manager->willPlayBackgroundMusic(), c.music) << c.mode << " " << c.otherAudio;
    }
}

// The track already loaded is paused and rewound, not loaded again.
TEST_F(SNAudioManagerTest, PlayingTheLoadedTrackAgainRewindsIt)
{
    SNAudioManager* manager = managerInMode(SNAudioManager::MODE_FX_PLUS_MUSIC);
    ASSERT_NE(manager, nullptr);
    playMusic(manager);
    AudioFilePlayer* player = manager->backgroundMusic()->audioSourcePlayer();
    ASSERT_NE(player, nullptr);
    // Playback has to pass 0.3 s before the track is asked for again. Without this wait the later
    // check for a time below 0.3 s would also hold for a track that simply played on.
    ASSERT_TRUE(bqtest::updateUntil([&] { return player->getCurrentTime() > 0.3; }));
    manager->playBackgroundMusic(_longWav, true);
    EXPECT_EQ(manager->backgroundMusic()->audioSourcePlayer(), player);
    EXPECT_LT(player->getCurrentTime(), 0.3);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());

    // A different file replaces the player, so from here on the old pointer is compared but not
    // read through. Asking for no looping shows up as 0 loops.
    manager->playBackgroundMusic(_shortWav, false);
    EXPECT_NE(manager->backgroundMusic()->audioSourcePlayer(), player) << "another file, another player";
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), 0);
}

TEST_F(SNAudioManagerTest, MusicTransportFollowsTheSwitches)
{
    SNAudioManager* manager = managerInMode(SNAudioManager::MODE_FX_PLUS_MUSIC);
    ASSERT_NE(manager, nullptr);
    // Preloading leaves the track ready but neither playing nor paused, which is why the resume
    // that follows does nothing while the rewind does start it.
    manager->preloadBackgroundMusic(_longWav);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying()) << "only a paused track resumes";
    manager->rewindBackgroundMusic();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    manager->pauseBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    // Mute blocks the resume but does not lose the paused state: after unmuting, the same call
    // picks the track up again. A change that turned pause into stop under mute would break the
    // second resume.
    manager->setMute(true);
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying()) << "muted";
    manager->setMute(false);
    manager->resumeBackgroundMusic();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    manager->stopBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_TRUE(manager->backgroundMusic()->stopped());
}

TEST_F(SNAudioManagerTest, MuteAndEnabledReachTheEngineAndEveryChannel)
{
    SNAudioManager* manager = managerInMode(SNAudioManager::MODE_FX_PLUS_MUSIC);
    ASSERT_NE(manager, nullptr);
    // The gain is set before muting to a value other than 1, so that finding 0.7 after unmuting
    // proves it was kept and not reset to a default.
    manager->soundEngine()->setMasterGain(0.7f);
    manager->setMute(true);
    EXPECT_TRUE(manager->soundEngine()->mute());
    // Mute on the manager has to reach the channels as well as the sound engine, because the long
    // tracks keep a mute switch of their own.
    for (int channel = 0; channel < SNAudioManager::kChannelTotal; ++channel) {
        EXPECT_TRUE(manager->audioSourceForChannel(channel)->mute()) << channel;
    }
    // Valid channel ids start at 0 and end below kChannelTotal. Beyond either end the answer is
    // null, so a caller with a computed id must check it before use.
    EXPECT_EQ(manager->audioSourceForChannel(2), nullptr);
    EXPECT_EQ(manager->audioSourceForChannel(-1), nullptr);
    manager->setMute(false);
    EXPECT_FLOAT_EQ(manager->soundEngine()->masterGain(), 0.7f);

    playMusic(manager);
    // Loads a second track on channel 1, next to the background music, and gets back the channel
    // object itself. Both are playing when the manager is disabled, so both have something to
    // lose.
    SNLongAudioSource* effectsChannel = manager->audioSourceLoad(_longWav, 1);
    ASSERT_EQ(effectsChannel, manager->audioSourceForChannel(1));
    effectsChannel->play();
    manager->setEnabled(false);
    EXPECT_FALSE(manager->soundEngine()->enabled());
    // Switched off, the channels hold: they do not start again from the top.
    bqtest::updateFor(std::chrono::milliseconds(60));
    // The 60 ms of updates above give an unwanted restart time to show itself; a check straight
    // after setEnabled(false) could pass too early.
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_FALSE(effectsChannel->isPlaying());
    EXPECT_FALSE(effectsChannel->enabled());
    effectsChannel->play();
    EXPECT_FALSE(effectsChannel->isPlaying()) << "a disabled channel does not play";
    // Enabling lifts the block on the channel. The test then calls play() itself and does not
    // count on the switch to restart what was playing before.
    manager->setEnabled(true);
    effectsChannel->play();
    EXPECT_TRUE(effectsChannel->isPlaying());
}

// Pause-and-resume: a playing channel pauses while the application is inactive and plays on afterwards.
TEST_F(SNAudioManagerTest, ResignPausesPlayingChannelsAndActivationResumesThem)
{
    SNAudioManager* manager = managerInMode(SNAudioManager::MODE_FX_PLUS_MUSIC);
    ASSERT_NE(manager, nullptr);
    // The second argument makes the manager follow the application's notifications. With false
    // they pass without effect, as the next test shows.
    manager->setResignBehavior(SNAudioManager::RESIGN_PAUSE_RESUME, true);
    playMusic(manager);
    // Loaded but never played. It is the counterpart to the music: resigning must not mark it, and
    // activation must not start it.
    SNLongAudioSource* idle = manager->audioSourceLoad(_shortWav, 1);

    AudioSession::postWillResignActive();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    // The music is marked as paused by the system as well as paused, while the idle channel has
    // neither mark. After activation the music plays, its mark is cleared, and the idle channel
    // stays silent.
    EXPECT_TRUE(manager->backgroundMusic()->systemPaused());
    EXPECT_TRUE(manager->backgroundMusic()->paused());
    EXPECT_FALSE(idle->systemPaused());
    EXPECT_TRUE(idle->stopped());
    // While the application is inactive the category falls to AMBIENT; activation puts back
    // SOLO_AMBIENT, which this mode had before.
    EXPECT_EQ(manager->audioSessionCategory(), AudioSessionCategory::AMBIENT);

    AudioSession::postDidBecomeActive();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_FALSE(manager->backgroundMusic()->systemPaused());
    EXPECT_FALSE(idle->isPlaying());
    EXPECT_EQ(manager->audioSessionCategory(), AudioSessionCategory::SOLO_AMBIENT);
}

TEST_F(SNAudioManagerTest, ResignStopsChannelsOrLeavesThemAlone)
{
    SNAudioManager* manager = managerInMode(SNAudioManager::MODE_FX_PLUS_MUSIC);
    ASSERT_NE(manager, nullptr);
    playMusic(manager);
    // Not following the application yet: the notifications change nothing.
    manager->setResignBehavior(SNAudioManager::RESIGN_STOP, false);
    AudioSession::postWillResignActive();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    AudioSession::postDidBecomeActive();

    manager->setResignBehavior(SNAudioManager::RESIGN_STOP, true);
    AudioSession::postWillResignActive();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_TRUE(manager->backgroundMusic()->stopped());
    // With RESIGN_STOP the return of the application does not bring the music back, unlike the
    // pause-and-resume behaviour. That is why the test starts it again by hand below.
    AudioSession::postDidBecomeActive();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());

    playMusic(manager);
    manager->setResignBehavior(SNAudioManager::RESIGN_DO_NOTHING, true);
    AudioSession::postWillResignActive();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    AudioSession::postDidBecomeActive();
    // Termination is handled apart from the resign behaviour: the music that RESIGN_DO_NOTHING
    // left playing is stopped here all the same.
    AudioSession::postWillTerminate();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying()) << "terminating stops the music";
}

TEST_F(SNAudioManagerTest, InterruptionDetachesTheContextAndItsEndAttachesItAgain)
{
    SNAudioManager* manager = managerInMode(SNAudioManager::MODE_FX_ONLY);
    ASSERT_NE(manager, nullptr);
    ALCcontext* context = manager->soundEngine()->openALContext();
    // The engine's context must be current at the start, or finding none after the interruption
    // would prove nothing.
    ASSERT_EQ(alcGetCurrentContext(), context);
    AudioSession::postInterruption(experimental::AUDIO_SESSION_INTERRUPTION_BEGAN);
    EXPECT_TRUE(manager->interrupted());
    EXPECT_FALSE(manager->audioSessionActive());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    AudioSession::postInterruption(experimental::AUDIO_SESSION_INTERRUPTION_ENDED);
    EXPECT_FALSE(manager->interrupted());
    EXPECT_TRUE(manager->audioSessionActive());
    EXPECT_EQ(alcGetCurrentContext(), context);

    bqtest::CaptureStdout capture;
    // Calls the handler directly with 5, which is neither the began nor the ended value, so it
    // reaches the default branch. Standard output is compared whole, including the line break, so
    // any extra print in that branch would fail the test.
    manager->handleInterruption(experimental::AudioSessionNotification::INTERRUPTION, 5);
    EXPECT_EQ(capture.finish(), "Audio Session Interruption Notification case default.\n");
}

// How many activations the session turns down, and whether it should be active in the end. One
// attempt comes with the end of the interruption and ten follow from the scheduler, eleven in all:
// after 10 refusals the last attempt succeeds, after 11 none is left.
struct RetryCase {
    int refusals;
    bool active;
};

// Adds the RetryCase parameter to the manager fixture, so managerInMode(), step() and the teardown
// also serve the parameterised test.
class SNAudioManagerRetryTest : public SNAudioManagerTest, public ::testing::WithParamInterface<RetryCase> {};

// A refused activation is tried again from the scheduler, ten more times 0.5 s apart, never by waiting on the
// main thread; the context comes back either way.
TEST_P(SNAudioManagerRetryTest, RefusedActivationIsRetriedOnTheScheduler)
{
    const RetryCase c = GetParam();
    SNAudioManager* manager = managerInMode(SNAudioManager::MODE_FX_ONLY);
    ASSERT_NE(manager, nullptr);
    ALCcontext* context = manager->soundEngine()->openALContext();
    AudioSession::postInterruption(experimental::AUDIO_SESSION_INTERRUPTION_BEGAN);
    // Set between the beginning and the end of the interruption, so that the first refusal falls
    // on the attempt made when the interruption ends.
    AudioSession::refuseActivations(c.refusals);
    AudioSession::postInterruption(experimental::AUDIO_SESSION_INTERRUPTION_ENDED);
    EXPECT_FALSE(manager->audioSessionActive()) << "returned at once, to try again later";
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // Forty whole intervals are far more than ten retries need, so the retrying stops by the
    // manager's own limit and not because the loop ran out.
    for (int i = 0; i < 40; ++i) step(SNAudioManager::kReactivationInterval);
    EXPECT_EQ(manager->audioSessionActive(), c.active);
    EXPECT_EQ(alcGetCurrentContext(), context);
    // Once given up, nothing tries again.
    AudioSession::refuseActivations(0);
    // With the refusals lifted, a retry still pending would succeed and turn the session active.
    // In the case of 11 refusals the value staying false therefore shows that the timer has ended.
    for (int i = 0; i < 4; ++i) step(SNAudioManager::kReactivationInterval);
    EXPECT_EQ(manager->audioSessionActive(), c.active);
}

// The values sit on the limit: 1 recovers at the first retry, 10 at the last one, and 11 is one
// refusal too many.
INSTANTIATE_TEST_SUITE_P(Refusals, SNAudioManagerRetryTest,
                         ::testing::Values(RetryCase{1, true}, RetryCase{10, true}, RetryCase{11, false}),
                         [](const ::testing::TestParamInfo<RetryCase>& info) {
                             // GoogleTest wants parameter names that are unique and made of
                             // letters and digits, such as Refused10, so two rows with the same
                             // number of refusals would clash.
                             return "Refused" + std::to_string(info.param.refusals);
                         });

// The retries run one scheduler step each: with three refusals the session is active after the third retry.
TEST_F(SNAudioManagerTest, EachRetryIsOneSchedulerTimerHalfASecondApart)
{
    SNAudioManager* manager = managerInMode(SNAudioManager::MODE_FX_ONLY);
    ASSERT_NE(manager, nullptr);
    AudioSession::postInterruption(experimental::AUDIO_SESSION_INTERRUPTION_BEGAN);
    // The three refusals use up the attempt at the end of the interruption and the first two
    // retries; the third retry is the one that succeeds.
    AudioSession::refuseActivations(3);
    AudioSession::postInterruption(experimental::AUDIO_SESSION_INTERRUPTION_ENDED);
    int steps = 0;
    // The cap of 20 steps ends the loop if the session never becomes active, so the failure is
    // reported and the test does not hang.
    while (!manager->audioSessionActive() && steps < 20) {
        // Steps of half the retry interval let the count show the spacing. Retries that ran closer
        // together, or several in one step, would finish in fewer than six steps.
        step(0.25f);
        ++steps;
    }
    EXPECT_TRUE(manager->audioSessionActive());
    // The first step starts the timer's clock; then two quarter steps per half-second retry, three retries.
    EXPECT_GE(steps, 6);
    EXPECT_LE(steps, 7);
}

TEST_F(SNAudioManagerTest, BadContextWhileInterruptedResumesTheSession)
{
    SNAudioManager* manager = managerInMode(SNAudioManager::MODE_FX_ONLY);
    ASSERT_NE(manager, nullptr);
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // The event without an interruption must leave the manager as it was; it is a signal to
    // recover, not the start of an interruption.
    dispatcher->dispatchCustomEvent(kCDN_BadAlContext);
    EXPECT_FALSE(manager->interrupted()) << "nothing to resume";
    // Interrupts the manager by a direct call, with no session notification, and detaches the
    // context. No ended notification follows, so the recovery seen below comes from the event
    // alone.
    manager->audioSessionInterrupted();
    ASSERT_EQ(alcGetCurrentContext(), nullptr);
    dispatcher->dispatchCustomEvent(kCDN_BadAlContext);
    EXPECT_FALSE(manager->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), manager->soundEngine()->openALContext());
}

// Hears the end of the music.
class MusicListener : public Ref {
public:
    // Handed to the manager as a CompletionSelector through a static_cast, together with the
    // object to call it on. The two must match, since the cast checks nothing at run time.
    void musicDone() { ++calls; }
    int calls = 0;
};

TEST_F(SNAudioManagerTest, TheEndOfTheMusicCallsTheCompletionListener)
{
    SNAudioManager* manager = managerInMode(SNAudioManager::MODE_FX_PLUS_MUSIC);
    ASSERT_NE(manager, nullptr);
    MusicListener listener;
    manager->setBackgroundMusicCompletionListener(
        &listener, static_cast<SNAudioManager::CompletionSelector>(&MusicListener::musicDone));
    manager->playBackgroundMusic(_shortWav, false);
    ASSERT_TRUE(bqtest::updateUntil([&] { return listener.calls > 0; }));
    // Keeps updating after the first call so that a second one would be counted. Comparing at once
    // would miss a listener called again on a later update.
    bqtest::updateFor(std::chrono::milliseconds(60));
    EXPECT_EQ(listener.calls, 1);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

// After an interruption, background music plays again only while the manager's music will play.
TEST_F(SNAudioManagerTest, MusicPlaysAgainAfterAnInterruptionOnlyWhenMusicWillPlay)
{
    SNAudioManager* manager = managerInMode(SNAudioManager::MODE_FX_PLUS_MUSIC);
    ASSERT_NE(manager, nullptr);
    playMusic(manager);
    SNLongAudioSource* music = manager->backgroundMusic();
    // The same long file on another channel serves as the control: both channels get the same
    // treatment and differ just in one being the background music.
    SNLongAudioSource* other = manager->audioSourceLoad(_longWav, 1);
    manager->setMode(SNAudioManager::MODE_FX_ONLY);
    for (SNLongAudioSource* channel : {music, other}) {
        // Pausing the player underneath the channel imitates what an interruption does to it; the
        // callback then reports the end of that interruption.
        channel->audioSourcePlayer()->pause();
        channel->audioPlayerEndInterruption(channel->audioSourcePlayer());
    }
    EXPECT_FALSE(music->isPlaying());
    EXPECT_TRUE(other->isPlaying()) << "not background music";
    manager->setMode(SNAudioManager::MODE_FX_PLUS_MUSIC);
    // The same call that left the music silent in the effects-only mode now starts it. The mode is
    // the one thing changed in between.
    music->audioPlayerEndInterruption(music->audioSourcePlayer());
    EXPECT_TRUE(music->isPlaying());
}

TEST_F(SNAudioManagerTest, AsynchronousStartMakesTheManagerOnAWorkerAndAnnouncesIt)
{
    int announced = 0;
    bool inUpdate = false;
    auto* listener = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        kCDN_AudioManagerInitialised, [&](EventCustom*) {
            ++announced;
            inUpdate = bqtest::isInsideSchedulerUpdate();
        });
    SNAudioManager::initAsynchronously(SNAudioManager::MODE_MEDIA_PLAYBACK);
    // The worker may be under way or already finished at this point, so the one thing that can be
    // relied on is that the state is no longer uninitialised.
    EXPECT_NE(SNAudioManager::sharedManagerState(), SNAudioManager::STATE_UNINITIALISED);
    // A second request with another mode, made while the first is running or done. It must neither
    // make another manager nor change the mode, which is checked further down.
    SNAudioManager::initAsynchronously(SNAudioManager::MODE_FX_ONLY);
    // The announcement arrives in a scheduler update, so the main thread has to keep updating;
    // waiting without updates would never see it.
    ASSERT_TRUE(bqtest::updateUntil([&] { return announced > 0; }));
    EXPECT_EQ(SNAudioManager::sharedManagerState(), SNAudioManager::STATE_INITIALISED);
    EXPECT_TRUE(inUpdate);
    // existingSharedManager() does not create anything, so a pointer here proves that the worker
    // made the manager. sharedManager() would hide a failure by making one itself.
    SNAudioManager* manager = SNAudioManager::existingSharedManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->mode(), SNAudioManager::MODE_MEDIA_PLAYBACK) << "the second call changed nothing";

    // Made on the worker, it still hears the session on the main thread.
    AudioSession::postInterruption(experimental::AUDIO_SESSION_INTERRUPTION_BEGAN);
    EXPECT_TRUE(manager->interrupted());
    AudioSession::postInterruption(experimental::AUDIO_SESSION_INTERRUPTION_ENDED);
    EXPECT_FALSE(manager->interrupted());
    // The listener's lambda refers to announced and inUpdate on this stack frame, so it has to go
    // before the test returns.
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(SNAudioManagerTest, EndForgetsTheManagerAndTheNextUseMakesANewOne)
{
    SNAudioManager* first = managerInMode(SNAudioManager::MODE_FX_ONLY);
    ASSERT_NE(first, nullptr);
    SNAudioManager::end();
    EXPECT_EQ(SNAudioManager::existingSharedManager(), nullptr);
    EXPECT_EQ(SNAudioManager::sharedManagerState(), SNAudioManager::STATE_UNINITIALISED);
    // Posted while no manager exists. A subscription left over from the ended one would be called
    // here on an object that is gone.
    AudioSession::postInterruption(experimental::AUDIO_SESSION_INTERRUPTION_BEGAN);
    AudioSession::postInterruption(experimental::AUDIO_SESSION_INTERRUPTION_ENDED);
    SNAudioManager* second = SNAudioManager::sharedManager();
    ASSERT_NE(second, nullptr);
    // The new manager has a working sound engine of its own, so ending the first one must leave
    // OpenAL in a state where it can be opened again.
    EXPECT_TRUE(second->soundEngine()->functioning());
}

} // namespace
