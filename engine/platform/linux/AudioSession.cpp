#include "engine/platform/linux/AudioSession.h"

#include "engine/foundation/Director.h"
#include "engine/platform/linux/AudioEngineImpl.h"
#include "engine/platform/linux/AudioLog.h"

#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <vector>

namespace engine {
namespace experimental {

namespace {

bool s_applicationActive = true;
std::vector<AudioEngineSessionHandler*> s_observers;

// The system silences output during an interruption; here that is pausing the OpenAL device.
void setDeviceOutput(bool on)
{
    ALCdevice* device = AudioEngineImpl::alDevice;
    if (device == nullptr || !alcIsExtensionPresent(device, "ALC_SOFT_pause_device")) return;
    const char* name = on ? "alcDeviceResumeSOFT" : "alcDevicePauseSOFT";
    auto function = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device, name));
    if (function != nullptr) function(device);
}

void post(AudioSessionNotification name, int interruptionType)
{
    // Copied: a handler may go away while hearing of it.
    const std::vector<AudioEngineSessionHandler*> observers = s_observers;
    for (AudioEngineSessionHandler* handler : observers) handler->handleInterruption(name, interruptionType);
}

} // namespace

bool AudioSession::setCategoryAmbient()
{
    return true;
}

int AudioSession::setActive(bool /*active*/)
{
    return 0;
}

bool AudioSession::isApplicationActive()
{
    return s_applicationActive;
}

void AudioSession::postInterruption(int interruptionType)
{
    setDeviceOutput(interruptionType != AUDIO_SESSION_INTERRUPTION_BEGAN);
    post(AudioSessionNotification::INTERRUPTION, interruptionType);
}

void AudioSession::postWillResignActive()
{
    post(AudioSessionNotification::WILL_RESIGN_ACTIVE, 0);
    s_applicationActive = false;
}

void AudioSession::postDidBecomeActive()
{
    s_applicationActive = true;
    post(AudioSessionNotification::DID_BECOME_ACTIVE, 0);
}

void AudioSession::addObserver(AudioEngineSessionHandler* handler)
{
    s_observers.push_back(handler);
}

void AudioSession::removeObserver(AudioEngineSessionHandler* handler)
{
    s_observers.erase(std::remove(s_observers.begin(), s_observers.end(), handler), s_observers.end());
}

bool AudioEngineSessionHandler::init()
{
    AudioSession::addObserver(this);
    if (!AudioSession::setCategoryAmbient()) audioLog("E/AudioEngine-inl (122): Fail to set audio session.");
    return true;
}

AudioEngineSessionHandler::~AudioEngineSessionHandler()
{
    AudioSession::removeObserver(this);
}

void AudioEngineSessionHandler::handleInterruption(AudioSessionNotification name, int interruptionType)
{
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
    }
}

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
    const int error = AudioSession::setActive(true);
    if (error != 0) {
        audioLog("E/AudioEngine-inl (162): AVAudioSessionInterruptionTypeEnded, AVAudioSession setActive fail, %d\n",
                 error);
        return;
    }
    alcMakeContextCurrent(AudioEngineImpl::s_ALContext);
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
    AudioEngineImpl::pauseOnResignActive = false;
    audioLog("D/AudioEngine-inl (186): UIApplicationWillResignActiveNotification, alcMakeContextCurrent(nullptr)");
    alcMakeContextCurrent(nullptr);
}

void AudioEngineSessionHandler::didBecomeActive()
{
    audioLog("D/AudioEngine-inl (192): UIApplicationDidBecomeActiveNotification");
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
        Director::getInstance()->pause();
    }
}

} // namespace experimental
} // namespace engine
