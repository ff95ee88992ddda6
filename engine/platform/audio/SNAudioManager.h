// engine::SNAudioManager: the legacy audio stack's one manager: a sound engine for effects and two long-audio
// channels (channel 0 plays the background music), the audio-session category chosen from a mode, and the
// reactions to session interruptions and to the application resigning and becoming active.
#pragma once

#include "engine/platform/audio/SNAudioInterruptTarget.h"
#include "engine/platform/audio/SNLongAudioSource.h"
#include "engine/platform/linux/AudioSession.h"

#include <string>

namespace engine {

class EventListenerCustom;
class SNSoundEngine;

// Custom event dispatched on the main thread once the shared manager exists.
extern const char* const kCDN_AudioManagerInitialised;

class SNAudioManager : public SNAudioInterruptTarget,
                       public SNLongAudioSourceDelegate,
                       public experimental::AudioSessionObserver {
public:
    // Which audio-session category, and whether background music plays.
    enum Mode : int {
        MODE_FX_ONLY = 0,
        MODE_FX_PLUS_MUSIC = 1,
        // Music only when no other audio plays; the default, and what any unknown mode means.
        MODE_FX_PLUS_MUSIC_IF_NO_OTHER_AUDIO = 2,
        MODE_MEDIA_PLAYBACK = 3,
        MODE_PLAY_AND_RECORD = 4,
    };
    enum State : int { STATE_UNINITIALISED = 0, STATE_INITIALISING = 1, STATE_INITIALISED = 2 };
    // What resigning active does to the channels.
    enum ResignBehavior : int {
        RESIGN_DO_NOTHING = 0,
        // Playing channels pause and play on when the application is active again.
        RESIGN_PAUSE_RESUME = 1,
        RESIGN_STOP = 2,
    };
    static constexpr int kChannelTotal = 2;
    static constexpr int kBackgroundMusicChannel = 0;
    // Tries to activate the session again after an interruption, and the wait before each.
    static constexpr int kReactivationRetries = 10;
    static constexpr float kReactivationInterval = 0.5f;

    using CompletionSelector = void (Ref::*)();

    // The one manager, made on first use in the configured mode (2 when none was configured); kCDN_AudioManager-
    // Initialised follows on the main thread.
    static SNAudioManager* sharedManager();
    // The manager when there is one; never makes it.
    static SNAudioManager* existingSharedManager();
    static int sharedManagerState();
    // The mode the manager starts in.
    static void configure(int mode);
    // Makes the manager on a worker thread, only when none was made or started; check sharedManagerState or wait
    // for kCDN_AudioManagerInitialised before using it. Main thread.
    static void initAsynchronously(int mode);
    // Releases the manager; the next sharedManager makes a new one.
    static void end();

    // Loads the file on channel 0 (loop: for ever, else once) and plays it when music will play and not muted.
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void preloadBackgroundMusic(const std::string& filePath);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    // Plays on a paused channel 0 when music will play and not muted.
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    // Called (listener not retained) when channel 0 plays to its end.
    void setBackgroundMusicCompletionListener(Ref* listener, CompletionSelector selector);

    // Null for a channel outside 0..1.
    SNLongAudioSource* audioSourceForChannel(int channel) const;
    SNLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);

    bool mute() const override { return _mute; }
    // On a change: to the sound engine, then to each channel.
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;
    // Picks the category and whether music plays, and sets the category on the session.
    void setMode(int mode);
    int mode() const { return _mode; }
    // With autoHandle, the manager starts (once) following the application's resign, activate and terminate.
    void setResignBehavior(int resignBehavior, bool autoHandle);
    int resignBehavior() const { return _resignBehavior; }

    bool isOtherAudioPlaying() const;
    // No route (no output device) counts as muted.
    bool isDeviceMuted() const;
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }
    SNSoundEngine* soundEngine() const { return _soundEngine; }
    SNLongAudioSource* backgroundMusic() const { return _backgroundMusic; }
    experimental::AudioSessionCategory audioSessionCategory() const { return _audioSessionCategory; }
    bool audioSessionActive() const { return _audioSessionActive; }
    bool interrupted() const { return _interrupted; }

    // Sets the session's category; true.
    bool audioSessionSetCategory(experimental::AudioSessionCategory category);
    // Activates or deactivates the session; false when the session refused.
    bool audioSessionSetActive(bool active);
    // Interruptions, and the application's notifications once it follows them.
    void handleInterruption(experimental::AudioSessionNotification name, int interruptionType) override;
    // Once: deactivates the session and detaches the OpenAL context.
    void audioSessionInterrupted();
    // Once: activates the session again (retried on the scheduler, 0.5 s apart, when refused), then attaches the
    // sound engine's context when none is current.
    void audioSessionResumed();
    // On kCDN_BadAlContext: resumes when interrupted and no context is current.
    void badAlContextHandler();

    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    // Channel 0 played to its end.
    void cdAudioSourceDidFinishPlaying(SNLongAudioSource* audioSource) override;

private:
    SNAudioManager() = default;
    ~SNAudioManager() override;
    bool init(int mode);
    void retryActivation();
    void finishResume();

    SNSoundEngine* _soundEngine = nullptr;
    SNLongAudioSource* _backgroundMusic = nullptr;
    SNLongAudioSource* _audioSourceChannels[kChannelTotal] = {};
    experimental::AudioSessionCategory _audioSessionCategory = experimental::AudioSessionCategory::SOLO_AMBIENT;
    int _mode = MODE_FX_PLUS_MUSIC_IF_NO_OTHER_AUDIO;
    CompletionSelector _backgroundMusicCompletionSelector = nullptr;
    Ref* _backgroundMusicCompletionListener = nullptr;
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool _enabled = true;
    bool _isObservingAppEvents = false;
    int _resignBehavior = RESIGN_DO_NOTHING;
    int _reactivationTriesLeft = 0;
    EventListenerCustom* _badContextListener = nullptr;
};

} // namespace engine
