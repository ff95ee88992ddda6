/*
 * Plays sounds through the back end and keeps the books on them: one record per instance id, plus
 * lists of ids by file and by profile. play2d checks the file, the overall limit and the profile's
 * limits in that order, and records an instance once the back end has given it an id. Records
 * leave through remove, which the back end calls too, or in bulk through uncache and end. The maps
 * have no lock, so they must stay on one thread; the worker pool guards its own queue.
 */
#include "engine/platform/AudioEngine.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/StringUtils.h"
#include "engine/platform/linux/AudioEngineImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace engine {
namespace experimental {

// Worker threads fed from one FIFO queue; once started they run for the life of the pool.
class AudioWorkerPool {
public:
    // One thread is started with the pool and more as tasks find none free, up to the limit: most of the time a
    // sound or two is decoded at once, and four threads made up front cost a level run's start-up more than its
    // decoding. The first is made here so that a first sound does not make it in a step.
    explicit AudioWorkerPool(std::size_t threads) : _limit(threads)
    {
        // Started in the body, once the members declared after _workers exist too: the new thread
        // locks the mutex at once.
        if (_limit > 0) _workers.emplace_back([this]() { work(); });
    }

    ~AudioWorkerPool()
    {
        {
            // Set under the lock, so a worker cannot test the flag, miss the notification and then
            // wait for good. Tasks still queued are run before the joins return.
            std::lock_guard<std::mutex> lock(_queueMutex);
            _stopping = true;
        }
        _taskCondition.notify_all();
        for (std::thread& worker : _workers) worker.join();
    }

    void addTask(const std::function<void()>& task)
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _taskQueue.push_back(task);
        // A notified worker counts as idle until it wakes, but its task is still queued too, so
        // the two counts stay comparable. With one idle worker, a first queued task needs no new
        // thread; a second one queued before it wakes makes 1 < 2 and starts one.
        if (_idle < _taskQueue.size() && _workers.size() < _limit) _workers.emplace_back([this]() { work(); });
        _taskCondition.notify_one();
    }

private:
    void work()
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(_queueMutex);
            if (_taskQueue.empty() && _stopping) return;
            if (_taskQueue.empty()) {
                ++_idle;
                _taskCondition.wait(lock);
                --_idle;
                // Looks at the queue again after a wake-up, which may be spurious or come after
                // another worker took the task.
                continue;
            }
            std::function<void()> task = std::move(_taskQueue.front());
            _taskQueue.pop_front();
            // Without the lock, tasks run side by side, and a task may itself call addTask, which
            // takes the same mutex.
            lock.unlock();
            task();
        }
    }

    const std::size_t _limit;
    // Workers waiting for a task.
    std::size_t _idle = 0;
    std::vector<std::thread> _workers;
    std::deque<std::function<void()>> _taskQueue;
    std::mutex _queueMutex;
    std::condition_variable _taskCondition;
    bool _stopping = false;
};

// Each record points at a key of _fileInstances and perhaps at a value of _profileUsages;
// unordered_map keeps such addresses valid through a rehash, until the entry is erased.
std::unordered_map<int, AudioEngine::AudioInstanceInfo> AudioEngine::_instanceInfos;
// An entry stays, with an empty list, after remove takes out its last id; uncache and end erase
// it.
std::unordered_map<std::string, std::list<int>> AudioEngine::_fileInstances;
std::unordered_map<std::string, AudioEngine::AudioProfileUsage> AudioEngine::_profileUsages;
unsigned int AudioEngine::_maxInstances = AudioEngine::MAX_INSTANCES;
AudioEngineImpl* AudioEngine::_audioEngineImpl = nullptr;
AudioWorkerPool* AudioEngine::_workerPool = nullptr;
std::function<double()> AudioEngine::_clock;

bool AudioEngine::lazyInit()
{
    if (_audioEngineImpl == nullptr) {
        _audioEngineImpl = new (std::nothrow) AudioEngineImpl();
        if (_audioEngineImpl == nullptr || !_audioEngineImpl->init()) {
            delete _audioEngineImpl;
            _audioEngineImpl = nullptr;
            return false;
        }
    }
    if (_workerPool == nullptr) _workerPool = new (std::nothrow) AudioWorkerPool(4);
    // The local static registers end once, however often the engine is restarted. Exit handlers
    // run in reverse order, so end comes before those registered while the back end was starting.
    static const bool endAtExit = std::atexit(&AudioEngine::end) == 0;
    (void)endAtExit;
    return true;
}

void AudioEngine::end()
{
    // The back end first: its caches wait for the decoding tasks the workers still hold.
    if (_audioEngineImpl != nullptr) _audioEngineImpl->release();
    _audioEngineImpl = nullptr;
    delete _workerPool;
    _workerPool = nullptr;
    _instanceInfos.clear();
    _fileInstances.clear();
    _profileUsages.clear();
}

void AudioEngine::setClock(std::function<double()> clock)
{
    _clock = std::move(clock);
}

double AudioEngine::now()
{
    return _clock ? _clock() : utils::gettime();
}

float AudioEngine::clampVolume(float volume)
{
    // Without this test NaN would come out of std::max as 0 and mute the sound.
    if (std::isnan(volume)) return 1.0f;
    return std::min(1.0f, std::max(0.0f, volume));
}

bool AudioEngine::refusedByProfile(const std::string& filePath, const AudioProfileUsage& usage)
{
    const AudioProfile& profile = usage.profile;
    if (profile.maxInstances != 0 && usage.audioIDs.size() >= profile.maxInstances) {
        log("Fail to play %s cause by limited max instance of AudioProfile", filePath.c_str());
        return true;
    }
    // A lastPlayTime of 0 means no start yet. The exact gap is still refused: with a minDelay of
    // 0.5 and a start at 10.0, 10.5 is too early and 10.6 passes.
    if (profile.minDelay > 0.0001 && usage.lastPlayTime > 0.0001 &&
        now() - usage.lastPlayTime <= profile.minDelay) {
        log("Fail to play %s cause by limited minimum delay", filePath.c_str());
        return true;
    }
    return false;
}

int AudioEngine::play2d(const std::string& filePath, bool loop, float volume, const AudioProfile* profile)
{
    if (!lazyInit()) return INVALID_AUDIO_ID;
    if (!FileUtils::getInstance()->isFileExist(filePath)) return INVALID_AUDIO_ID;
    AudioProfileUsage* usage = nullptr;
    if (profile != nullptr) {
        usage = &_profileUsages[profile->name];
        // The usage is shared by name, so the limits passed last also count the instances begun
        // under earlier ones.
        usage->profile.name = profile->name;
        usage->profile.maxInstances = profile->maxInstances;
        usage->profile.minDelay = profile->minDelay;
    }
    if (_instanceInfos.size() >= _maxInstances) {
        log("Fail to play %s cause by limited max instance of AudioEngine", filePath.c_str());
        return INVALID_AUDIO_ID;
    }
    if (usage != nullptr && refusedByProfile(filePath, *usage)) return INVALID_AUDIO_ID;

    volume = clampVolume(volume);
    const int audioID = _audioEngineImpl->play2d(filePath, loop, volume);
    if (audioID == INVALID_AUDIO_ID) return INVALID_AUDIO_ID;

    auto file = _fileInstances.emplace(filePath, std::list<int>()).first;
    file->second.push_back(audioID);
    AudioInstanceInfo& info = _instanceInfos[audioID];
    info.volume = volume;
    info.loop = loop;
    // Points at the map's own key, since the caller's string may not outlive the call.
    info.filePath = &file->first;
    if (usage != nullptr) {
        // Only a successful start moves the time, so refused attempts do not lengthen the wait.
        usage->lastPlayTime = now();
        usage->audioIDs.push_back(audioID);
    }
    info.profileUsage = usage;
    return audioID;
}

void AudioEngine::setVolume(int audioID, float volume)
{
    // Records exist only while the back end does, so finding one also shows that the pointer is
    // set.
    auto it = _instanceInfos.find(audioID);
    if (it == _instanceInfos.end()) return;
    volume = clampVolume(volume);
    // Compared after clamping, so asking for 1.5 on an instance at 1.0 makes no back-end call.
    if (it->second.volume == volume) return;
    _audioEngineImpl->setVolume(audioID, volume);
    it->second.volume = volume;
}

float AudioEngine::getVolume(int audioID)
{
    auto it = _instanceInfos.find(audioID);
    if (it == _instanceInfos.end()) {
        log("AudioEngine::getVolume-->The audio instance %d is non-existent", audioID);
        return 0.0f;
    }
    return it->second.volume;
}

// An instance still starting is paused too: the back end starts its source paused.
void AudioEngine::pause(int audioID)
{
    auto it = _instanceInfos.find(audioID);
    if (it == _instanceInfos.end() || it->second.state == AudioInstanceState::PAUSED) return;
    (void)_audioEngineImpl->pause(audioID);
    it->second.state = AudioInstanceState::PAUSED;
}

void AudioEngine::resume(int audioID)
{
    auto it = _instanceInfos.find(audioID);
    if (it == _instanceInfos.end() || it->second.state != AudioInstanceState::PAUSED) return;
    (void)_audioEngineImpl->resume(audioID);
    it->second.state = AudioInstanceState::PLAYING;
}

void AudioEngine::pauseAll()
{
    for (auto& entry : _instanceInfos) {
        if (entry.second.state == AudioInstanceState::PAUSED) continue;
        (void)_audioEngineImpl->pause(entry.first);
        entry.second.state = AudioInstanceState::PAUSED;
    }
}

void AudioEngine::resumeAll()
{
    for (auto& entry : _instanceInfos) {
        if (entry.second.state != AudioInstanceState::PAUSED) continue;
        (void)_audioEngineImpl->resume(entry.first);
        entry.second.state = AudioInstanceState::PLAYING;
    }
}

void AudioEngine::stop(int audioID)
{
    if (_instanceInfos.find(audioID) == _instanceInfos.end()) return;
    _audioEngineImpl->stop(audioID);
    // The back end may already have removed this id while stopping it; this call then finds
    // nothing and returns.
    remove(audioID);
}

void AudioEngine::forgetInProfile(int audioID, AudioInstanceInfo& info)
{
    if (info.profileUsage != nullptr) info.profileUsage->audioIDs.remove(audioID);
}

void AudioEngine::remove(int audioID)
{
    auto it = _instanceInfos.find(audioID);
    if (it == _instanceInfos.end()) return;
    // The record is erased last, because its profile and path are needed to find the lists that
    // name the id.
    forgetInProfile(audioID, it->second);
    auto file = _fileInstances.find(*it->second.filePath);
    if (file != _fileInstances.end()) file->second.remove(audioID);
    _instanceInfos.erase(it);
}

void AudioEngine::uncache(const std::string& filePath)
{
    if (_audioEngineImpl == nullptr) return;
    auto file = _fileInstances.find(filePath);
    if (file != _fileInstances.end()) {
        // A copy: stopping reaps at once and edits the list.
        const std::list<int> ids = file->second;
        for (int audioID : ids) {
            _audioEngineImpl->stop(audioID);
            auto info = _instanceInfos.find(audioID);
            // Stopping has already reaped this one through remove.
            if (info == _instanceInfos.end()) continue;
            forgetInProfile(audioID, info->second);
            _instanceInfos.erase(info);
        }
        // Goes after the records, which point at its key.
        _fileInstances.erase(filePath);
    }
    _audioEngineImpl->uncache(filePath);
}

void AudioEngine::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback)
{
    if (_instanceInfos.find(audioID) == _instanceInfos.end()) return;
    _audioEngineImpl->setFinishCallback(audioID, callback);
}

void AudioEngine::preload(const std::string& filePath, std::function<void(bool)> callback)
{
    (void)lazyInit();
    if (_audioEngineImpl == nullptr) return;
    if (!FileUtils::getInstance()->isFileExist(filePath)) {
        if (callback) callback(false);
        return;
    }
    _audioEngineImpl->preload(filePath, callback);
}

void AudioEngine::emptyBackendCall(int flag)
{
    if (_audioEngineImpl != nullptr) _audioEngineImpl->emptyHook(flag);
}

void AudioEngine::addTask(const std::function<void()>& task)
{
    // lazyInit succeeds even when the pool could not be allocated, so the pool is tested as well;
    // the task is then dropped.
    if (!lazyInit() || _workerPool == nullptr) return;
    _workerPool->addTask(task);
}

} // namespace experimental
} // namespace engine
