/*
 * Keeps the application's audio session as file-level state and answers its changes by detaching
 * and re-attaching the OpenAL context. A post call hands its notification to the registered
 * observers one after another, on the caller's thread. The handler joins that list in init and
 * leaves it in its destructor; in between it turns notifications into reactions. These pass work
 * to each other through flags on AudioEngineImpl, because an interruption and a change of
 * application state can come in either order.
 */
#include "engine/platform/linux/AudioSession.h"

#include "engine/foundation/Director.h"
#include "engine/platform/linux/AudioEngineImpl.h"
#include "engine/platform/linux/AudioLog.h"

#include <AL/alc.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace engine {
namespace experimental {

namespace {

// Unlike the atomics below, the plain variables here are unsynchronised, so the calls that touch
// them have to stay on one thread.
bool s_applicationActive = true;
// The category and the other-audio flag are also set and read where an audio manager is made on a worker.
std::atomic<bool> s_otherAudioPlaying{false};
bool s_sessionActive = false;
int s_activationRefusals = 0;
std::atomic<AudioSessionCategory> s_category{AudioSessionCategory::SOLO_AMBIENT};
// Borrowed pointers: nothing here deletes an observer, so each must be removed before it is
// destroyed.
std::vector<AudioSessionObserver*> s_observers;

// The system silences output during an interruption; here that is pausing the OpenAL output.
void setDeviceOutput(bool on)
{
    AudioEngineImpl::setOutputPaused(!on);
}

void post(AudioSessionNotification name, int interruptionType)
{
    // Copied: an observer may come or go while hearing of it; one that went is not told.
    const std::vector<AudioSessionObserver*> observers = s_observers;
    for (AudioSessionObserver* observer : observers) {
        // If A removes B while being told, B is still in the copy but gone from the live list, and
        // is skipped before its pointer is used. An observer that A adds is not in the copy and
        // first hears the next notification.
        if (std::find(s_observers.begin(), s_observers.end(), observer) == s_observers.end()) continue;
        observer->handleInterruption(name, interruptionType);
    }
}

} // namespace

// An activation the platform refuses (another application holds the audio).
constexpr int kActivationRefused = 560557684;

bool AudioSession::setCategoryAmbient()
{
    return setCategory(AudioSessionCategory::AMBIENT);
}

bool AudioSession::setCategory(AudioSessionCategory category)
{
    s_category = category;
    return true;
}

AudioSessionCategory AudioSession::getCategory()
{
    return s_category;
}

// Only an activation uses up a pending refusal, and a refused one leaves the session state as it
// was; deactivation succeeds regardless. After refuseActivations(2), two calls with true return
// 560557684 and the third returns 0.
int AudioSession::setActive(bool active)
{
    if (active && s_activationRefusals > 0) {
        --s_activationRefusals;
        return kActivationRefused;
    }
    s_sessionActive = active;
    return 0;
}

bool AudioSession::isActive()
{
    return s_sessionActive;
}

void AudioSession::refuseActivations(int count)
{
    s_activationRefusals = count;
}

bool AudioSession::isOtherAudioPlaying()
{
    return s_otherAudioPlaying;
}

void AudioSession::setOtherAudioPlaying(bool playing)
{
    s_otherAudioPlaying = playing;
}

std::string AudioSession::getAudioRoute()
{
    const ALCchar* name = alcGetString(nullptr, ALC_DEFAULT_ALL_DEVICES_SPECIFIER);
    // The first query depends on an OpenAL extension and may give null, so the basic default name
    // is the fallback. The null check that follows matters because a std::string cannot be built
    // from a null pointer.
    if (name == nullptr) name = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
    return name != nullptr ? std::string(name) : std::string();
}

bool AudioSession::isApplicationActive()
{
    return s_applicationActive;
}

void AudioSession::postInterruption(int interruptionType)
{
    // The output is switched before the observers hear of it. A type other than BEGAN turns it
    // back on, while the handler below reacts to BEGAN and ENDED only.
    setDeviceOutput(interruptionType != AUDIO_SESSION_INTERRUPTION_BEGAN);
    post(AudioSessionNotification::INTERRUPTION, interruptionType);
}

void AudioSession::postWillResignActive()
{
    // Told before the flag drops, so isApplicationActive still answers true inside the observers.
    // postDidBecomeActive raises the flag first, so it answers true there as well.
    post(AudioSessionNotification::WILL_RESIGN_ACTIVE, 0);
    s_applicationActive = false;
}

void AudioSession::postDidBecomeActive()
{
    s_applicationActive = true;
    post(AudioSessionNotification::DID_BECOME_ACTIVE, 0);
}

void AudioSession::postWillTerminate()
{
    post(AudioSessionNotification::WILL_TERMINATE, 0);
}

void AudioSession::addObserver(AudioSessionObserver* observer)
{
    // Duplicates are kept: an observer added twice is told twice, and a single removeObserver
    // drops both entries.
    s_observers.push_back(observer);
}

void AudioSession::removeObserver(AudioSessionObserver* observer)
{
    s_observers.erase(std::remove(s_observers.begin(), s_observers.end(), observer), s_observers.end());
}

bool AudioEngineSessionHandler::init()
{
    AudioSession::addObserver(this);
    // A failure here is only logged: init still returns true and the handler stays registered.
    if (!AudioSession::setCategoryAmbient()) audioLog("E/AudioEngine-inl (122): Fail to set audio session.");
    return true;
}

AudioEngineSessionHandler::~AudioEngineSessionHandler()
{
    AudioSession::removeObserver(this);
}

void AudioEngineSessionHandler::handleInterruption(AudioSessionNotification name, int interruptionType)
{
    // The context is attached and detached below: the device must be open, not still opening.
    (void)AudioEngineImpl::waitForDevice();
    switch (name) {
    case AudioSessionNotification::INTERRUPTION:
        if (interruptionType == AUDIO_SESSION_INTERRUPTION_BEGAN) interruptionBegan();
        else if (interruptionType == AUDIO_SESSION_INTERRUPTION_ENDED) interruptionEnded();
        break;
    case AudioSessionNotification::WILL_RESIGN_ACTIVE:
        willResignActive();
        break;
    case AudioSessionNotification::DID_BECOME_ACTIVE:
        didBecomeActive();
        break;
    case AudioSessionNotification::WILL_TERMINATE:
        break;
    }
}

// Detaches the context at once if the application is already inactive. If it is still active, only
// pauseOnResignActive is set, and willResignActive does the detaching later.
void AudioEngineSessionHandler::interruptionBegan()
{
    AudioEngineImpl::sessionInterrupted = true;
    if (!AudioSession::isApplicationActive()) {
        audioLog("D/AudioEngine-inl (142): AVAudioSessionInterruptionTypeBegan, application != "
                 "UIApplicationStateActive, alcMakeContextCurrent(nullptr)");
        alcMakeContextCurrent(nullptr);
        return;
    }
    audioLog("D/AudioEngine-inl (147): AVAudioSessionInterruptionTypeBegan, application == "
             "UIApplicationStateActive, pauseOnResignActive = true");
    AudioEngineImpl::pauseOnResignActive = true;
}

// The counterpart for the end: re-attaches now if the application is active, otherwise leaves
// resumeOnBecomingActive for didBecomeActive to act on.
void AudioEngineSessionHandler::interruptionEnded()
{
    AudioEngineImpl::sessionInterrupted = false;
    if (!AudioSession::isApplicationActive()) {
        audioLog("D/AudioEngine-inl (175): AVAudioSessionInterruptionTypeEnded, application != "
                 "UIApplicationStateActive, resumeOnBecomingActive = true");
        AudioEngineImpl::resumeOnBecomingActive = true;
        return;
    }
    audioLog("D/AudioEngine-inl (158): AVAudioSessionInterruptionTypeEnded, application == "
             "UIApplicationStateActive, alcMakeContextCurrent(s_ALContext)");
    // The session must be active before the context is attached; a refusal returns with the
    // context and the director left as they are.
    const int error = AudioSession::setActive(true);
    if (error != 0) {
        audioLog("E/AudioEngine-inl (162): AVAudioSessionInterruptionTypeEnded, AVAudioSession setActive fail, %d\n",
                 error);
        return;
    }
    alcMakeContextCurrent(AudioEngineImpl::s_ALContext);
    // Undoes the pause that didBecomeActive makes when the application returns during an
    // interruption.
    if (Director::getInstance()->isPaused()) {
        audioLog("D/AudioEngine-inl (169): AVAudioSessionInterruptionTypeEnded, director was paused, try to "
                 "resume it.");
        Director::getInstance()->resume();
    }
}

void AudioEngineSessionHandler::willResignActive()
{
    audioLog("D/AudioEngine-inl (182): UIApplicationWillResignActiveNotification");
    if (!AudioEngineImpl::pauseOnResignActive) return;
    // Cleared as it is used, so a later resign without a new interruption leaves the context
    // attached.
    AudioEngineImpl::pauseOnResignActive = false;
    audioLog("D/AudioEngine-inl (186): UIApplicationWillResignActiveNotification, alcMakeContextCurrent(nullptr)");
    alcMakeContextCurrent(nullptr);
}

void AudioEngineSessionHandler::didBecomeActive()
{
    audioLog("D/AudioEngine-inl (192): UIApplicationDidBecomeActiveNotification");
    // An interruption that ended while inactive is finished here, in the same order as in
    // interruptionEnded: session first, then context.
    if (AudioEngineImpl::resumeOnBecomingActive) {
        AudioEngineImpl::resumeOnBecomingActive = false;
        audioLog("D/AudioEngine-inl (196): UIApplicationDidBecomeActiveNotification, "
                 "alcMakeContextCurrent(s_ALContext)");
        if (!AudioSession::setCategoryAmbient()) {
            audioLog("E/AudioEngine-inl (200): Fail to set audio session.");
            return;
        }
        const int error = AudioSession::setActive(true);
        if (error != 0) {
            audioLog("E/AudioEngine-inl (205): UIApplicationDidBecomeActiveNotification, AVAudioSession setActive "
                     "fail, %d\n",
                     error);
            return;
        }
        alcMakeContextCurrent(AudioEngineImpl::s_ALContext);
    } else if (AudioEngineImpl::sessionInterrupted) {
        audioLog("D/AudioEngine-inl (212): Audio session is still interrupted, pause director!");
        // Reached when, for example, an interruption begins while inactive and the application
        // returns before it ends. The director then waits until interruptionEnded resumes it.
        Director::getInstance()->pause();
    }
}

} // namespace experimental
} // namespace engine
