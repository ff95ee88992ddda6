// The application's audio session on Linux: the category, activation and the notifications of interruptions and
// of the application turning active or inactive, which the shell or a test posts where a phone's system would.
#pragma once

#include "engine/foundation/Ref.h"

#include <string>

namespace engine {
namespace experimental {

class AudioEngineSessionHandler;

enum class AudioSessionNotification { INTERRUPTION, WILL_RESIGN_ACTIVE, DID_BECOME_ACTIVE, WILL_TERMINATE };

// Values of the interruption type carried by an INTERRUPTION notification.
constexpr int AUDIO_SESSION_INTERRUPTION_ENDED = 0;
constexpr int AUDIO_SESSION_INTERRUPTION_BEGAN = 1;

// How the application's sound mixes with other audio of the desktop.
enum class AudioSessionCategory { AMBIENT, SOLO_AMBIENT, PLAYBACK, PLAY_AND_RECORD };

// Hears the session's notifications; the interruption type is meaningful for INTERRUPTION only.
class AudioSessionObserver {
public:
    virtual ~AudioSessionObserver() = default;
    virtual void handleInterruption(AudioSessionNotification name, int interruptionType) = 0;
};

// The system side: what the platform's audio session and application state provide.
class AudioSession {
public:
    static bool setCategoryAmbient();
    static bool setCategory(AudioSessionCategory category);
    static AudioSessionCategory getCategory();
    // Returns 0 on success, else an error code.
    static int setActive(bool active);
    static bool isActive();
    // The next `count` activations fail, as while another application holds the audio device.
    static void refuseActivations(int count);
    static bool isApplicationActive();
    // Whether another program's sound is playing; the desktop does not tell, so it is whatever was last set.
    static bool isOtherAudioPlaying();
    static void setOtherAudioPlaying(bool playing);
    // The output the sound goes to: the default OpenAL device's name, empty when there is none.
    static std::string getAudioRoute();

    // An interruption silences the audio device while it lasts, then every handler hears of it.
    static void postInterruption(int interruptionType);
    static void postWillResignActive();
    static void postDidBecomeActive();
    static void postWillTerminate();

    static void addObserver(AudioSessionObserver* observer);
    static void removeObserver(AudioSessionObserver* observer);
};

// Reacts to the session's notifications by detaching and re-attaching the OpenAL context and by pausing or
// resuming the director.
class AudioEngineSessionHandler : public Ref, public AudioSessionObserver {
public:
    AudioEngineSessionHandler() = default;
    ~AudioEngineSessionHandler() override;

    // Registers for the notifications and sets the ambient category.
    bool init();
    void handleInterruption(AudioSessionNotification name, int interruptionType) override;

private:
    void interruptionBegan();
    void interruptionEnded();
    void willResignActive();
    void didBecomeActive();
};

} // namespace experimental
} // namespace engine
