#include "engine/platform/linux/AudioEngineImpl.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/linux/AudioCache.h"
#include "engine/platform/linux/AudioLog.h"
#include "engine/platform/linux/AudioPlayer.h"
#include "engine/platform/linux/AudioSession.h"

#include <AL/alext.h>
#include <AL/efx.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <new>
#include <thread>
#include <tuple>
#include <vector>

namespace engine {
namespace experimental {

ALCcontext* AudioEngineImpl::s_ALContext = nullptr;
ALCdevice* AudioEngineImpl::alDevice = nullptr;
AudioEngineSessionHandler* AudioEngineImpl::sessionHandler = nullptr;
AudioEngineImpl* AudioEngineImpl::registeredImpl = nullptr;
bool AudioEngineImpl::sessionInterrupted = false;
bool AudioEngineImpl::pauseOnResignActive = false;
bool AudioEngineImpl::resumeOnBecomingActive = false;
int AudioEngineImpl::_nextAudioID = 0;

namespace {

using SourceNotificationProc = ALvoid (*)(ALuint source, ALuint notification, ALvoid* userData);
using SourceAddNotificationProc = ALenum (*)(ALuint source, ALuint notification, SourceNotificationProc proc,
                                             ALvoid* userData);

// Looked up once; absent on most OpenAL implementations, where the streaming threads poll instead.
SourceAddNotificationProc sourceAddNotificationProc()
{
    static bool looked = false;
    static SourceAddNotificationProc proc = nullptr;
    if (!looked) {
        looked = true;
        proc = reinterpret_cast<SourceAddNotificationProc>(
            alcGetProcAddress(AudioEngineImpl::alDevice, "alSourceAddNotification"));
    }
    return proc;
}

// libasound prints every step of a failed open to the standard error, several lines per attempt; OpenAL's own
// line says the same. Its lines are held back while the device opens, and the previous handler comes back.
class QuietAlsa {
public:
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);

    QuietAlsa()
    {
        // Only when OpenAL's sound-system probe has loaded it: nothing is loaded for this alone.
        _library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (_library == nullptr) return;
        _setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(_library, "snd_lib_error_set_handler"));
        auto* current = reinterpret_cast<Handler*>(dlsym(_library, "snd_lib_error"));
        if (_setHandler == nullptr || current == nullptr) {
            _setHandler = nullptr;
            return;
        }
        _previous = *current;
        _setHandler(&silent);
    }
    ~QuietAlsa()
    {
        if (_setHandler != nullptr) _setHandler(_previous);
        if (_library != nullptr) dlclose(_library);
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    static void silent(const char*, int, const char*, int, const char*, ...) {}

    void* _library = nullptr;
    int (*_setHandler)(Handler) = nullptr;
    Handler _previous = nullptr;
};

} // namespace

// Stands in for a missing sound card: OpenAL's loopback device, mixed in real time into nothing, so sources
// play, pause and finish on the clock as they would on a device.
class AudioEngineImpl::SilentOutput {
public:
    static constexpr ALCint kRate = 44100;

    // Null when OpenAL has no loopback device.
    static std::unique_ptr<SilentOutput> open()
    {
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (openLoopback == nullptr || render == nullptr) return nullptr;
        ALCdevice* device = openLoopback(nullptr);
        if (device == nullptr) return nullptr;
        return std::unique_ptr<SilentOutput>(new SilentOutput(device, render));
    }

    ~SilentOutput()
    {
        stop();
        alcCloseDevice(_device);
    }

    ALCdevice* device() const { return _device; }
    // The attributes a loopback context needs: the format the mixer renders.
    static const ALCint* contextAttributes()
    {
        static const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                            ALC_SHORT_SOFT, ALC_FREQUENCY, kRate, 0};
        return attributes;
    }

    // Once the context exists: mixing may start.
    void start()
    {
        _last = std::chrono::steady_clock::now();
        _thread = std::thread([this] { run(); });
    }
    // Stops mixing before the context goes.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        if (_thread.joinable()) _thread.join();
    }
    void setPaused(bool paused) { _paused = paused; }
    // Mixes the time owed so far and holds the mixer while the caller starts a source: a mixer woken late
    // would otherwise play the new sound through time that passed before it started, ending it early.
    std::unique_lock<std::mutex> settle()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        if (!_stopping) mixOwed();
        return lock;
    }

private:
    SilentOutput(ALCdevice* device, LPALCRENDERSAMPLESSOFT render) : _device(device), _render(render) {}

    // Mixes as many frames as real time has passed, every 10 ms; a late wake-up never makes up more than 0.25 s.
    void run()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        while (!_stopping) {
            _wake.wait_for(lock, std::chrono::milliseconds(10));
            mixOwed();
        }
    }

    // With the mutex held.
    void mixOwed()
    {
        constexpr ALCsizei kChunkFrames = 1024;
        const auto now = std::chrono::steady_clock::now();
        _owed = std::min(_owed + std::chrono::duration<double>(now - _last).count() * kRate, kRate / 4.0);
        _last = now;
        if (_paused) {
            _owed = 0.0;
            return;
        }
        _samples.resize(static_cast<size_t>(kChunkFrames) * 2);
        while (_owed >= 1.0) {
            const ALCsizei frames = std::min(kChunkFrames, static_cast<ALCsizei>(_owed));
            _render(_device, _samples.data(), frames);
            _owed -= frames;
        }
    }

    ALCdevice* _device;
    LPALCRENDERSAMPLESSOFT _render;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
    std::atomic<bool> _paused{false};
    std::chrono::steady_clock::time_point _last;
    double _owed = 0.0;
    std::vector<int16_t> _samples;
};

// An instance taken out of the players' table, handled once the walk is over.
struct AudioEngineImpl::Reaped {
    int id;
    AudioPlayer* player;
    bool finished;
    std::string path;
    std::function<void(int, const std::string&)> callback;
};

AudioEngineImpl::AudioEngineImpl()
{
    registeredImpl = this;
}

AudioEngineImpl::~AudioEngineImpl()
{
    // Nothing of OpenAL is touched while the device is still being opened.
    if (_deviceOpened.valid()) _deviceOpened.wait();
    if (_scheduler != nullptr) _scheduler->unschedule(scheduleSelector(&AudioEngineImpl::update), this);
    // Players hold the caches and their streaming threads call OpenAL: both go before the context. They leave the
    // table before they are deleted: a decode that ends meanwhile starts whatever it still finds there.
    std::unordered_map<int, AudioPlayer*> players;
    {
        std::lock_guard<std::mutex> lock(_playersMutex);
        players.swap(_players);
    }
    for (auto& entry : players) delete entry.second;
    if (s_ALContext != nullptr) alDeleteSources(MAX_AUDIOINSTANCES, _sources);
    // Dropping a cache waits for its decode, whose play callbacks may still reach the scheduler.
    _caches.clear();
    if (_scheduler != nullptr) _scheduler->release();
    _scheduler = nullptr;
    if (_silentOutput != nullptr) _silentOutput->stop();
    if (s_ALContext != nullptr) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(s_ALContext);
        s_ALContext = nullptr;
    }
    if (_silentOutput != nullptr) {
        _silentOutput.reset();
    } else if (alDevice != nullptr) {
        alcCloseDevice(alDevice);
    }
    alDevice = nullptr;
    if (sessionHandler != nullptr) sessionHandler->release();
    sessionHandler = nullptr;
    registeredImpl = nullptr;
}

bool AudioEngineImpl::init()
{
    sessionHandler = new (std::nothrow) AudioEngineSessionHandler();
    if (sessionHandler != nullptr) (void)sessionHandler->init();
    // Held, not borrowed: the engine may end at exit, after the director and its scheduler are gone.
    _scheduler = Director::getInstance()->getScheduler();
    if (_scheduler != nullptr) _scheduler->retain();
    try {
        _deviceOpened = std::async(std::launch::async, [this] { return openDevice(); }).share();
    } catch (const std::system_error&) {
        // No thread to spare: open it here.
        std::promise<bool> opened;
        opened.set_value(openDevice());
        _deviceOpened = opened.get_future().share();
    }
    return true;
}

bool AudioEngineImpl::waitForDevice()
{
    AudioEngineImpl* impl = registeredImpl;
    if (impl == nullptr || !impl->_deviceOpened.valid()) return alDevice != nullptr;
    return impl->_deviceOpened.get();
}

bool AudioEngineImpl::openDevice()
{
    {
        // The first call starts OpenAL's probe of the sound systems, so the quieting can find libasound.
        (void)alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback");
        QuietAlsa quiet;
        alDevice = alcOpenDevice(nullptr);
    }
    if (alDevice == nullptr) {
        _silentOutput = SilentOutput::open();
        if (_silentOutput == nullptr) {
            audioLog("E/AudioEngine-inl (275): no audio device could be opened and no silent output made: "
                     "sounds are refused");
            return false;
        }
        alDevice = _silentOutput->device();
        audioLog("W/AudioEngine-inl (275): no audio device could be opened: sounds play silently");
    }
    if (!createContextAndSources()) return false;
    if (_silentOutput != nullptr) _silentOutput->start();
    audioLog("I/AudioEngine-inl (373): OpenAL was initialized successfully!");
    return true;
}

bool AudioEngineImpl::createContextAndSources()
{
    // No more sources than the engine plays at once, any of them mono or stereo, and no effect sends (the
    // engine has no effects): OpenAL's defaults, 256 sources with two sends each, give its mixer a table of
    // some megabytes, all written when the context is made.
    std::vector<ALCint> attributes = {ALC_MONO_SOURCES, MAX_AUDIOINSTANCES, ALC_STEREO_SOURCES, MAX_AUDIOINSTANCES,
                                      ALC_MAX_AUXILIARY_SENDS, 0};
    if (_silentOutput != nullptr) {
        for (const ALCint* format = SilentOutput::contextAttributes(); *format != 0; ++format) {
            attributes.push_back(*format);
        }
    }
    attributes.push_back(0);
    s_ALContext = alcCreateContext(alDevice, attributes.data());
    if (s_ALContext == nullptr) return false;
    alcMakeContextCurrent(s_ALContext);
    alGetError();
    alGenSources(MAX_AUDIOINSTANCES, _sources);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        audioLog("E/AudioEngine-inl (301): %s:generating sources failed! error = %x\n",
                 "bool engine::experimental::AudioEngineImpl::init()", error);
        return false;
    }
    registerSourceNotifications();
    // One buffer made and dropped here, before any decoding thread generates buffers.
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alDeleteBuffers(1, &buffer);
    return true;
}

void AudioEngineImpl::setOutputPaused(bool paused)
{
    if (!waitForDevice()) return;
    if (registeredImpl != nullptr && registeredImpl->_silentOutput != nullptr) {
        registeredImpl->_silentOutput->setPaused(paused);
        return;
    }
    if (!alcIsExtensionPresent(alDevice, "ALC_SOFT_pause_device")) return;
    const char* name = paused ? "alcDevicePauseSOFT" : "alcDeviceResumeSOFT";
    auto function = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(alDevice, name));
    if (function != nullptr) function(alDevice);
}

bool AudioEngineImpl::isOutputSilent()
{
    return waitForDevice() && registeredImpl != nullptr && registeredImpl->_silentOutput != nullptr;
}

void AudioEngineImpl::registerSourceNotifications()
{
    for (ALuint source : _sources) {
        _unusedSources.push_back(source);
        if (SourceAddNotificationProc add = sourceAddNotificationProc()) {
            add(source, AL_BUFFERS_PROCESSED, &AudioEngineImpl::sourceNotification, nullptr);
        }
    }
}

void AudioEngineImpl::sourceNotification(ALuint source, ALuint notification, ALvoid* /*userData*/)
{
    if (notification != AL_BUFFERS_PROCESSED || registeredImpl == nullptr) return;
    std::lock_guard<std::mutex> lock(registeredImpl->_playersMutex);
    for (auto& entry : registeredImpl->_players) {
        AudioPlayer* player = entry.second;
        if (player->_source == source && player->_streaming) player->wakeupStreamingThread();
    }
}

int AudioEngineImpl::play2d(const std::string& filePath, bool loop, float volume)
{
    if (!waitForDevice() || _unusedSources.empty()) return AudioEngine::INVALID_AUDIO_ID;
    AudioPlayer* player = new (std::nothrow) AudioPlayer();
    if (player == nullptr) return AudioEngine::INVALID_AUDIO_ID;
    player->_source = _unusedSources.front();
    _unusedSources.pop_front();
    player->_loop = loop;
    player->_volume = volume;

    AudioCache* cache = preload(filePath, nullptr);
    player->setCache(cache);
    const int audioID = _nextAudioID++;
    {
        std::lock_guard<std::mutex> lock(_playersMutex);
        _players[audioID] = player;
    }
    std::shared_ptr<std::atomic<bool>> cacheDestroyed = cache->_destroyed;
    cache->addPlayCallback([this, cache, audioID, cacheDestroyed]() { _play2d(cache, audioID, cacheDestroyed); });

    if (_updateUnscheduled) {
        _updateUnscheduled = false;
        _scheduler->schedule(scheduleSelector(&AudioEngineImpl::update), this, 0.05f, REPEAT_FOREVER, 0.0f, false);
    }
    return audioID;
}

void AudioEngineImpl::_play2d(AudioCache* cache, int audioID, const std::shared_ptr<std::atomic<bool>>& cacheDestroyed)
{
    if (*cacheDestroyed || cache->getState() != AudioCache::State::READY) {
        audioLog("D/AudioEngine-inl (487): AudioEngineImpl::_play2d, cache was destroyed or not ready!");
        std::lock_guard<std::mutex> lock(_playersMutex);
        auto it = _players.find(audioID);
        if (it != _players.end()) it->second->_removeByEngine = true;
        return;
    }
    std::unique_lock<std::mutex> mixerHeld;
    if (_silentOutput != nullptr) mixerHeld = _silentOutput->settle();
    std::lock_guard<std::mutex> lock(_playersMutex);
    auto it = _players.find(audioID);
    if (it == _players.end() || !it->second->play2d()) return;
    _scheduler->performFunctionInMainThread([audioID]() {
        // An instance paused before it started stays paused.
        auto info = AudioEngine::_instanceInfos.find(audioID);
        if (info != AudioEngine::_instanceInfos.end() &&
            info->second.state == AudioEngine::AudioInstanceState::INITIALIZING) {
            info->second.state = AudioEngine::AudioInstanceState::PLAYING;
        }
    });
}

AudioPlayer* AudioEngineImpl::findPlayer(int audioID) const
{
    auto it = _players.find(audioID);
    return it == _players.end() ? nullptr : it->second;
}

void AudioEngineImpl::update(float /*dt*/)
{
    std::vector<Reaped> reaped;
    for (auto it = _players.begin(); it != _players.end();) {
        const int audioID = it->first;
        AudioPlayer* player = it->second;
        ALint sourceState = 0;
        alGetSourcei(player->_source, AL_SOURCE_STATE, &sourceState);
        const bool finished = !player->_removeByEngine && player->_ready && sourceState == AL_STOPPED;
        if (!player->_removeByEngine && !finished) {
            ++it;
            continue;
        }
        std::string path;
        if (finished && player->_finishCallback) {
            auto info = AudioEngine::_instanceInfos.find(audioID);
            if (info != AudioEngine::_instanceInfos.end() && info->second.filePath != nullptr) {
                path = *info->second.filePath;
            }
        }
        AudioEngine::remove(audioID);
        {
            std::lock_guard<std::mutex> lock(_playersMutex);
            it = _players.erase(it);
        }
        reaped.push_back({audioID, player, finished, std::move(path), {}});
    }
    // Players go before any callback runs: a callback may stop, play or uncache, which must not meet
    // a half-walked table or a player whose cache it has just dropped.
    std::vector<Reaped> withCallback;
    for (Reaped& entry : reaped) {
        AudioPlayer* player = entry.player;
        if (entry.finished && player->_finishCallback) {
            entry.callback = std::move(player->_finishCallback);
            withCallback.push_back(std::move(entry));
        }
        const ALuint source = player->_source;
        delete player;
        _unusedSources.push_back(source);
    }
    for (Reaped& entry : withCallback) entry.callback(entry.id, entry.path);
    if (_players.empty() && !_updateUnscheduled) {
        _updateUnscheduled = true;
        _scheduler->unschedule(scheduleSelector(&AudioEngineImpl::update), this);
    }
}

void AudioEngineImpl::setVolume(int audioID, float volume)
{
    AudioPlayer* player = findPlayer(audioID);
    if (player == nullptr) return;
    player->_volume = volume;
    if (!player->_ready) return;
    alGetError();
    alSourcef(player->_source, AL_GAIN, volume);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        audioLog("E/AudioEngine-inl (518): %s: audio id = %d, error = %x\n",
                 "void engine::experimental::AudioEngineImpl::setVolume(int, float)", audioID, error);
    }
}

bool AudioEngineImpl::pause(int audioID)
{
    AudioPlayer* player = findPlayer(audioID);
    if (player == nullptr) return false;
    if (player->deferPauseUntilStart()) return true;
    alGetError();
    alSourcePause(player->_source);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        audioLog("E/AudioEngine-inl (556): %s: audio id = %d, error = %x\n",
                 "bool engine::experimental::AudioEngineImpl::pause(int)", audioID, error);
    }
    return error == AL_NO_ERROR;
}

bool AudioEngineImpl::resume(int audioID)
{
    AudioPlayer* player = findPlayer(audioID);
    if (player == nullptr) return false;
    if (player->cancelPendingPause()) return true;
    alGetError();
    alSourcePlay(player->_source);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        audioLog("E/AudioEngine-inl (570): %s: audio id = %d, error = %x\n",
                 "bool engine::experimental::AudioEngineImpl::resume(int)", audioID, error);
    }
    return error == AL_NO_ERROR;
}

void AudioEngineImpl::stop(int audioID)
{
    AudioPlayer* player = findPlayer(audioID);
    if (player == nullptr) {
        audioLog("E/AudioEngine-inl (579): %s: audioID=%d not found, skipping stop\n",
                 "void engine::experimental::AudioEngineImpl::stop(int)", audioID);
        return;
    }
    player->destroy();
    update(0.0f);
}

void AudioEngineImpl::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback)
{
    if (AudioPlayer* player = findPlayer(audioID)) player->_finishCallback = callback;
}

AudioCache* AudioEngineImpl::preload(const std::string& filePath, std::function<void(bool)> callback)
{
    AudioCache* cache = nullptr;
    auto it = _caches.find(filePath);
    if (it != _caches.end()) {
        cache = &it->second;
    } else {
        cache = &_caches
                     .emplace(std::piecewise_construct, std::forward_as_tuple(filePath),
                              std::forward_as_tuple(_scheduler))
                     .first->second;
        cache->_fileFullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
        const unsigned int cacheId = cache->_id;
        std::shared_ptr<std::atomic<bool>> destroyed = cache->_destroyed;
        std::shared_future<bool> deviceOpened = _deviceOpened;
        AudioEngine::addTask([cache, cacheId, destroyed, deviceOpened]() {
            // The decoded data goes into an OpenAL buffer, which needs the device.
            if (deviceOpened.valid()) deviceOpened.wait();
            // The destructor waits for one of these two flags, so the cache is still there to mark.
            if (*destroyed) {
                cache->_skipReadDataTask = true;
                return;
            }
            cache->readDataTask(cacheId);
        });
    }
    if (callback) cache->addLoadCallback(callback);
    return cache;
}

void AudioEngineImpl::uncache(const std::string& filePath)
{
    _caches.erase(filePath);
}

} // namespace experimental
} // namespace engine
