// The application's audio session on Linux: the category, activation and the notifications of interruptions and
// of the application turning active or inactive, which the shell or a test posts where a phone's system would.
#pragma once

#include "engine/foundation/Ref.h"

namespace engine {
namespace experimental {

class AudioEngineSessionHandler;

enum class AudioSessionNotification { INTERRUPTION, WILL_RESIGN_ACTIVE, DID_BECOME_ACTIVE };

// Values of the interruption type carried by an INTERRUPTION notification.
constexpr int AUDIO_SESSION_INTERRUPTION_ENDED = 0;
constexpr int AUDIO_SESSION_INTERRUPTION_BEGAN = 1;

// The system side: what the platform's audio session and application state provide.
class AudioSession {
public:
    static bool setCategoryAmbient();
    // Returns 0 on success, else an error code.
    static int setActive(bool active);
    static bool isApplicationActive();

    // An interruption silences the audio device while it lasts, then every handler hears of it.
    static void postInterruption(int interruptionType);
    static void postWillResignActive();
    static void postDidBecomeActive();

    static void addObserver(AudioEngineSessionHandler* handler);
    static void removeObserver(AudioEngineSessionHandler* handler);
};

// Reacts to the session's notifications by detaching and re-attaching the OpenAL context and by pausing or
// resuming the director.
class AudioEngineSessionHandler : public Ref {
public:
    AudioEngineSessionHandler() = default;
    ~AudioEngineSessionHandler() override;

    // Registers for the notifications and sets the ambient category.
    bool init();
    void handleInterruption(AudioSessionNotification name, int interruptionType);

private:
    void interruptionBegan();
    void interruptionEnded();
    void willResignActive();
    void didBecomeActive();
};

} // namespace experimental
} // namespace engine
