// The decoded form of one sound file: a shared OpenAL buffer, or the first streaming chunks of a long file.
#pragma once

#include <AL/al.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class Scheduler;

namespace experimental {

class AudioDecoder;
class AudioEngineImpl;
class AudioPlayer;

class AudioCache {
public:
    enum class State { INITIAL = 0, LOADING = 1, READY = 2, FAILED = 3 };

    static constexpr uint32_t kMaxWholeBytes = 0x100000;
    static constexpr int kQueueBufferCount = 3;
    static constexpr float kQueueBufferSeconds = 0.05f;
    static constexpr ALuint INVALID_AL_BUFFER_ID = 0xFFFFFFFFu;

    // Load callbacks are queued on the scheduler, which must outlive the cache.
    explicit AudioCache(Scheduler* scheduler);
    ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    // Decodes the file on a worker thread, then runs the play callbacks and queues the load callbacks.
    void readDataTask(unsigned int selfId);

    // Runs the callback when the data is ready or failed (at once, if it already is), on that thread.
    void addPlayCallback(const std::function<void()>& callback);
    // Main thread only: called back on the main thread with whether the data is ready.
    void addLoadCallback(const std::function<void(bool)>& callback);

    State getState() const { return _state.load(); }
    int getFormat() const { return _format; }
    int getSampleRate() const { return _sampleRate; }
    float getDuration() const { return _duration; }
    uint32_t getTotalFrames() const { return _totalFrames; }
    uint32_t getFramesRead() const { return _framesRead; }
    ALuint getBufferId() const { return _alBufferId; }
    uint32_t getQueueBufferFrames() const { return _queBufferFrames; }
    int32_t getQueueBufferSize(int index) const { return _queueBufferSizes[index]; }
    unsigned int getId() const { return _id; }
    const std::string& getFileFullPath() const { return _fileFullPath; }

private:
    friend class AudioEngineImpl;
    friend class AudioPlayer;
    friend class AudioEngineTestAccess;

    void readStreamingChunks(AudioDecoder& decoder);
    void readWholeFile(AudioDecoder& decoder);
    bool collectExtraFrames(AudioDecoder& decoder, uint32_t framesPerRead, std::vector<char>& extra);
    void finishFailed();
    void invokingPlayCallbacks();
    void invokingLoadCallbacks();

    int _format = -1;
    int _sampleRate = 0;
    float _duration = 0.0f;
    uint32_t _totalFrames = 0;
    uint32_t _framesRead = 0;
    ALuint _alBufferId = INVALID_AL_BUFFER_ID;
    char* _queueBuffers[kQueueBufferCount] = {nullptr, nullptr, nullptr};
    int32_t _queueBufferSizes[kQueueBufferCount] = {0, 0, 0};
    uint32_t _queBufferFrames = 0;

    std::mutex _playCallbacksMutex;
    std::vector<std::function<void()>> _playCallbacks;
    std::vector<std::function<void(bool)>> _loadCallbacks;
    std::mutex _readDataTaskMutex;
    std::atomic<State> _state{State::INITIAL};
    // Shared with queued tasks and main-thread functions, which may outlive the cache.
    std::shared_ptr<std::atomic<bool>> _destroyed;
    std::string _fileFullPath;
    // Not the director's at report time: the decode may end after the director is gone.
    Scheduler* _scheduler;
    unsigned int _id;
    std::atomic<bool> _loadingFinished{false};
    std::atomic<bool> _skipReadDataTask{false};
};

} // namespace experimental
} // namespace engine
