#include "engine/platform/linux/AudioEngineImpl.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/linux/AudioCache.h"
#include "engine/platform/linux/AudioLog.h"
#include "engine/platform/linux/AudioPlayer.h"
#include "engine/platform/linux/AudioSession.h"

#include <new>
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

} // namespace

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
    if (s_ALContext != nullptr) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(s_ALContext);
        s_ALContext = nullptr;
    }
    if (alDevice != nullptr) {
        alcCloseDevice(alDevice);
        alDevice = nullptr;
    }
    if (sessionHandler != nullptr) sessionHandler->release();
    sessionHandler = nullptr;
    registeredImpl = nullptr;
}

bool AudioEngineImpl::init()
{
    sessionHandler = new (std::nothrow) AudioEngineSessionHandler();
    if (sessionHandler != nullptr) (void)sessionHandler->init();
    alDevice = alcOpenDevice(nullptr);
    if (alDevice == nullptr) return false;
    s_ALContext = alcCreateContext(alDevice, nullptr);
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
    // Held, not borrowed: the engine may end at exit, after the director and its scheduler are gone.
    _scheduler = Director::getInstance()->getScheduler();
    if (_scheduler != nullptr) _scheduler->retain();
    audioLog("I/AudioEngine-inl (373): OpenAL was initialized successfully!");
    return true;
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
    if (alDevice == nullptr || _unusedSources.empty()) return AudioEngine::INVALID_AUDIO_ID;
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
        AudioEngine::addTask([cache, cacheId, destroyed]() {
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
