/*
 * Makes the one audio manager under a mutex, on the caller's thread or on a task-pool worker, then
 * steers a sound engine and two long-audio channels by session and application notifications.
 * Registration and the ready event go through onMainThread whichever thread does the making.
 * Afterwards handleInterruption splits control two ways: interruptions detach and reattach the
 * OpenAL context, and application changes pause, stop or resume the channels. setMode ties these
 * together, since it decides both the session category and whether music may play.
 */
#include "engine/platform/audio/SNAudioManager.h"

#include "engine/foundation/AsyncTaskPool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/audio/SNSoundEngine.h"

#include <AL/alc.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <new>

namespace engine {

const char* const kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";

namespace {

using experimental::AudioSession;
using experimental::AudioSessionCategory;
using experimental::AudioSessionNotification;

// Together with the manager as target, this key names the retry timer, so schedule and unschedule
// must use the same one.
const char* const kReactivationKey = "SNAudioManager.reactivation";
const AsyncTaskPool::TaskType kInitialiserQueue = AsyncTaskPool::TaskType(1);

// Recursive because initAsynchronously calls configure with the lock held, and listeners of the
// ready event may call back into sharedManager.
std::recursive_mutex s_managerMutex;
SNAudioManager* s_sharedManager = nullptr;
int s_configuredMode = SNAudioManager::MODE_FX_PLUS_MUSIC_IF_NO_OTHER_AUDIO;
bool s_configured = false;
// Atomic because sharedManagerState reads it without the mutex, which a worker holds for as long
// as it makes the manager.
std::atomic<int> s_state{SNAudioManager::STATE_UNINITIALISED};
// Set on the thread that makes the manager asynchronously, with the main thread's scheduler to reach back.
thread_local bool t_onInitialiserThread = false;
Scheduler* s_mainScheduler = nullptr;

// Event listeners, the session's observers and posted events belong to the main thread: there at once, or
// queued for it when the manager is being made on the initialiser's thread.
void onMainThread(std::function<void()> work)
{
    if (t_onInitialiserThread && s_mainScheduler != nullptr) {
        s_mainScheduler->performFunctionInMainThread(std::move(work));
    } else {
        work();
    }
}

// Makes the shared manager on a worker of the task pool.
class SNAsynchInitialiser {
public:
    static void main()
    {
        t_onInitialiserThread = true;
        (void)SNAudioManager::sharedManager();
        // The pool may give this thread other tasks later, and their work must not be taken for
        // the initialiser's.
        t_onInitialiserThread = false;
    }
};

} // namespace

// ---- the shared manager

SNAudioManager* SNAudioManager::sharedManager()
{
    // Held through the whole making, so a second thread that asks meanwhile waits and then gets
    // the same object.
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    if (s_sharedManager != nullptr) return s_sharedManager;
    const int mode = s_configured ? s_configuredMode : MODE_FX_PLUS_MUSIC_IF_NO_OTHER_AUDIO;
    auto* manager = new (std::nothrow) SNAudioManager();
    if (manager == nullptr) return nullptr;
    // Released, not deleted: a registration queued for the main thread may still hold it.
    if (!manager->init(mode)) {
        manager->release();
        return nullptr;
    }
    // Published before the event goes out: on the main thread the listeners run inside this call,
    // and one that asks for sharedManager must find the finished object.
    s_sharedManager = manager;
    s_state = STATE_INITIALISED;
    onMainThread([]() {
        Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(kCDN_AudioManagerInitialised);
    });
    return s_sharedManager;
}

SNAudioManager* SNAudioManager::existingSharedManager()
{
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    return s_sharedManager;
}

int SNAudioManager::sharedManagerState()
{
    return s_state;
}

void SNAudioManager::configure(int mode)
{
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    // Read when a manager is made; an existing one keeps its mode until setMode. The value
    // outlives end, so the next manager starts in it too.
    s_configuredMode = mode;
    s_configured = true;
}

void SNAudioManager::initAsynchronously(int mode)
{
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    // A second call while the worker is busy, or once the manager exists, changes nothing, not
    // even the configured mode.
    if (s_state != STATE_UNINITIALISED) return;
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    if (pool == nullptr) return;
    s_state = STATE_INITIALISING;
    configure(mode);
    // Fetched before the task is queued, because onMainThread reads it on the worker.
    s_mainScheduler = Director::getInstance()->getScheduler();
    pool->enqueue(kInitialiserQueue, nullptr, nullptr, &SNAsynchInitialiser::main);
}

void SNAudioManager::end()
{
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    if (s_sharedManager != nullptr) s_sharedManager->release();
    s_sharedManager = nullptr;
    // Back to the first state, so that initAsynchronously can start again.
    s_state = STATE_UNINITIALISED;
}

// ---- life

bool SNAudioManager::init(int mode)
{
    // Held until the main thread has registered it, in case the manager ends before that.
    retain();
    onMainThread([this]() {
        AudioSession::addObserver(this);
        _badContextListener = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
            kCDN_BadAlContext, [this](EventCustom*) { badAlContextHandler(); });
        // An own reference keeps the pointer valid for the destructor, which removes the listener
        // and then releases it.
        _badContextListener->retain();
        release();
    });
    _mode = mode;
    // Needs just the audio session, so it can run before the engine and the channels are made.
    setMode(mode);

    _soundEngine = new (std::nothrow) SNSoundEngine();
    if (_soundEngine != nullptr) (void)_soundEngine->init();
    for (int channel = 0; channel < kChannelTotal; ++channel) {
        _audioSourceChannels[channel] = new (std::nothrow) SNLongAudioSource();
        // The remaining channels stay null, which the destructor allows for; sharedManager then
        // drops the manager without publishing it.
        if (_audioSourceChannels[channel] == nullptr) return false;
    }
    _backgroundMusic = _audioSourceChannels[kBackgroundMusicChannel];
    _backgroundMusic->setBackgroundMusic(true);
    _backgroundMusic->setDelegate(this);
    return _soundEngine != nullptr;
}

// Channels before the engine: their players' sources live in the engine's context.
SNAudioManager::~SNAudioManager()
{
    // Null when init failed before both channels were made.
    if (_backgroundMusic != nullptr) _backgroundMusic->stop();
    // The timer and the listener below capture this object's bare pointer, so both must go before
    // the object does.
    Director::getInstance()->getScheduler()->unschedule(kReactivationKey, this);
    AudioSession::removeObserver(this);
    if (_badContextListener != nullptr) {
        Director::getInstance()->getEventDispatcher()->removeEventListener(_badContextListener);
        _badContextListener->release();
    }
    (void)audioSessionSetActive(false);
    for (SNLongAudioSource*& channel : _audioSourceChannels) {
        if (channel != nullptr) channel->release();
        channel = nullptr;
    }
    if (_soundEngine != nullptr) _soundEngine->release();
}

// ---- music

void SNAudioManager::playBackgroundMusic(const std::string& filePath, bool loop)
{
    _backgroundMusic->load(filePath);
    // -1 repeats without end, 0 plays once. It must follow load, which has just given the player
    // the count stored for the previous music.
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    if (_willPlayBackgroundMusic && !_mute) _backgroundMusic->play();
}

void SNAudioManager::preloadBackgroundMusic(const std::string& filePath)
{
    _backgroundMusic->load(filePath);
}

void SNAudioManager::stopBackgroundMusic()
{
    _backgroundMusic->stop();
}

void SNAudioManager::pauseBackgroundMusic()
{
    _backgroundMusic->pause();
}

void SNAudioManager::resumeBackgroundMusic()
{
    // Stopping clears the paused flag, so a stopped channel is left alone here.
    if (!_willPlayBackgroundMusic || _mute || !_backgroundMusic->paused()) return;
    _backgroundMusic->resume();
}

void SNAudioManager::rewindBackgroundMusic()
{
    _backgroundMusic->rewind();
}

bool SNAudioManager::isBackgroundMusicPlaying() const
{
    return _backgroundMusic->isPlaying();
}

void SNAudioManager::setBackgroundMusicCompletionListener(Ref* listener, CompletionSelector selector)
{
    // A bare pointer: whoever sets it must replace it with null before the listener is destroyed.
    // The callback needs both values, so null for either switches it off.
    _backgroundMusicCompletionListener = listener;
    _backgroundMusicCompletionSelector = selector;
}

void SNAudioManager::cdAudioSourceDidFinishPlaying(SNLongAudioSource* /*audioSource*/)
{
    if (_backgroundMusicCompletionSelector != nullptr && _backgroundMusicCompletionListener != nullptr) {
        (_backgroundMusicCompletionListener->*_backgroundMusicCompletionSelector)();
    }
}

SNLongAudioSource* SNAudioManager::audioSourceForChannel(int channel) const
{
    // With two channels, -1 and 2 both give null, and audioSourceLoad then loads nothing.
    return channel >= 0 && channel < kChannelTotal ? _audioSourceChannels[channel] : nullptr;
}

SNLongAudioSource* SNAudioManager::audioSourceLoad(const std::string& filePath, int channel)
{
    SNLongAudioSource* source = audioSourceForChannel(channel);
    if (source != nullptr) source->load(filePath);
    return source;
}

// ---- switches

void SNAudioManager::setMute(bool mute)
{
    if (mute == _mute) return;
    _mute = mute;
    _soundEngine->setMute(mute);
    // The channels need no null check: init fails unless both were made, and a manager that failed
    // init is not published.
    for (SNLongAudioSource* channel : _audioSourceChannels) channel->setMute(mute);
}

void SNAudioManager::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    _enabled = enabled;
    _soundEngine->setEnabled(enabled);
    // Switching on again does not restart the music; it lifts the block that the source's play
    // checks.
    for (SNLongAudioSource* channel : _audioSourceChannels) channel->setEnabled(_enabled);
}

void SNAudioManager::setMode(int mode)
{
    _mode = mode;
    AudioSessionCategory category = AudioSessionCategory::SOLO_AMBIENT;
    switch (mode) {
    case MODE_FX_ONLY:
        category = AudioSessionCategory::AMBIENT;
        _willPlayBackgroundMusic = false;
        break;
    case MODE_FX_PLUS_MUSIC:
        category = AudioSessionCategory::SOLO_AMBIENT;
        _willPlayBackgroundMusic = true;
        break;
    case MODE_MEDIA_PLAYBACK:
        category = AudioSessionCategory::PLAYBACK;
        _willPlayBackgroundMusic = true;
        break;
    case MODE_PLAY_AND_RECORD:
        category = AudioSessionCategory::PLAY_AND_RECORD;
        _willPlayBackgroundMusic = true;
        break;
    default:
        // The answer is taken now and kept until setMode runs again. While other audio plays,
        // music is off and the category is AMBIENT; otherwise music is on and the category is
        // SOLO_AMBIENT.
        _willPlayBackgroundMusic = !isOtherAudioPlaying();
        category = _willPlayBackgroundMusic ? AudioSessionCategory::SOLO_AMBIENT : AudioSessionCategory::AMBIENT;
        break;
    }
    (void)audioSessionSetCategory(category);
}

void SNAudioManager::setResignBehavior(int resignBehavior, bool autoHandle)
{
    // One-way: a later call with autoHandle false changes the behaviour, but the manager goes on
    // following the application.
    if (autoHandle && !_isObservingAppEvents) _isObservingAppEvents = true;
    _resignBehavior = resignBehavior;
}

bool SNAudioManager::isOtherAudioPlaying() const
{
    return AudioSession::isOtherAudioPlaying();
}

bool SNAudioManager::isDeviceMuted() const
{
    return AudioSession::getAudioRoute().empty();
}

// ---- session

bool SNAudioManager::audioSessionSetCategory(AudioSessionCategory category)
{
    _audioSessionCategory = category;
    (void)AudioSession::setCategory(category);
    return true;
}

bool SNAudioManager::audioSessionSetActive(bool active)
{
    // Zero means success. On a refusal the recorded state stays as it was, and audioSessionResumed
    // turns to timed retries.
    if (AudioSession::setActive(active) != 0) return false;
    _audioSessionActive = active;
    return true;
}

void SNAudioManager::handleInterruption(AudioSessionNotification name, int interruptionType)
{
    switch (name) {
    case AudioSessionNotification::INTERRUPTION:
        if (interruptionType == experimental::AUDIO_SESSION_INTERRUPTION_ENDED) {
            audioSessionResumed();
        } else if (interruptionType == experimental::AUDIO_SESSION_INTERRUPTION_BEGAN) {
            audioSessionInterrupted();
        } else {
            log("Audio Session Interruption Notification case default.");
        }
        break;
    case AudioSessionNotification::WILL_RESIGN_ACTIVE:
        if (_isObservingAppEvents) applicationWillResignActive();
        break;
    case AudioSessionNotification::DID_BECOME_ACTIVE:
        if (_isObservingAppEvents) applicationDidBecomeActive();
        break;
    case AudioSessionNotification::WILL_TERMINATE:
        if (_isObservingAppEvents) applicationWillTerminate();
        break;
    }
}

void SNAudioManager::audioSessionInterrupted()
{
    // Repeated notices of the same interruption change nothing until audioSessionResumed clears
    // the flag.
    if (_interrupted) return;
    _interrupted = true;
    // A retry left over from an earlier resume would otherwise activate the session in the middle
    // of this interruption.
    Director::getInstance()->getScheduler()->unschedule(kReactivationKey, this);
    (void)audioSessionSetActive(false);
    if (alcGetCurrentContext() != nullptr) alcMakeContextCurrent(nullptr);
}

// A refused activation is tried again from the scheduler: waiting on the main thread would freeze the frames.
void SNAudioManager::audioSessionResumed()
{
    if (!_interrupted) return;
    // Cleared before activation has succeeded, so a new interruption during the retries is
    // accepted and cancels them, while a second end notice starts no further round.
    _interrupted = false;
    if (audioSessionSetActive(true)) {
        finishResume();
        return;
    }
    // Ten tries 0.5 s apart give the session about five seconds.
    _reactivationTriesLeft = kReactivationRetries;
    Director::getInstance()->getScheduler()->schedule([this](float) { retryActivation(); }, this,
                                                      kReactivationInterval, false, kReactivationKey);
}

void SNAudioManager::retryActivation()
{
    // Counting first makes the tenth refusal final: the counter has gone from 10 to 0, the test
    // below fails and the timer is removed.
    --_reactivationTriesLeft;
    if (!audioSessionSetActive(true) && _reactivationTriesLeft > 0) return;
    // Activated, or out of tries: the manager carries on either way.
    Director::getInstance()->getScheduler()->unschedule(kReactivationKey, this);
    finishResume();
}

void SNAudioManager::finishResume()
{
    // A context that is already current stays in place, and with none from the engine there is
    // nothing to attach.
    if (alcGetCurrentContext() == nullptr && _soundEngine->openALContext() != nullptr) {
        alcMakeContextCurrent(_soundEngine->openALContext());
    }
}

void SNAudioManager::badAlContextHandler()
{
    // Takes the same path as an end notice; outside an interruption the event is ignored.
    if (_interrupted && alcGetCurrentContext() == nullptr) audioSessionResumed();
}

// ---- application

void SNAudioManager::applicationWillResignActive()
{
    // _mode is left untouched while the category drops to AMBIENT, so applicationDidBecomeActive
    // can work the category out from it again.
    _resigned = true;
    (void)audioSessionSetCategory(AudioSessionCategory::AMBIENT);
    if (_resignBehavior == RESIGN_STOP) {
        for (SNLongAudioSource* channel : _audioSourceChannels) channel->stop();
    } else if (_resignBehavior == RESIGN_PAUSE_RESUME) {
        for (SNLongAudioSource* channel : _audioSourceChannels) {
            // Still marked from an earlier resign, because music was not allowed at the last
            // activation. It is not playing now, so the test below would stop it and it could no
            // longer resume.
            if (channel->systemPaused()) continue;
            if (channel->isPlaying()) {
                channel->setSystemPaused(true);
                channel->pause();
            } else {
                channel->setSystemPaused(false);
                // Stopping makes a later resume on this channel do nothing, so just the channels
                // that were playing come back.
                channel->stop();
            }
        }
    }
}

void SNAudioManager::applicationDidBecomeActive()
{
    if (!_resigned) return;
    _resigned = false;
    // In the default mode this asks again whether other audio plays, so music allowed before
    // resigning may now stay off.
    setMode(_mode);
    // Leaving here keeps the system-paused marks, so those channels can still resume at a later
    // activation.
    if (_resignBehavior != RESIGN_PAUSE_RESUME || !_willPlayBackgroundMusic) return;
    for (SNLongAudioSource* channel : _audioSourceChannels) {
        if (!channel->systemPaused()) continue;
        // resume rather than play, so that a channel stopped while the application was inactive
        // stays silent.
        channel->resume();
        channel->setSystemPaused(false);
    }
}

void SNAudioManager::applicationWillTerminate()
{
    stopBackgroundMusic();
}

} // namespace engine
