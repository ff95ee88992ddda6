// Plays one audio instance on one OpenAL source, from the cache's shared buffer or by streaming the file.
#pragma once

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace engine {
namespace experimental {

class AudioCache;
class AudioDecoder;
class AudioEngineImpl;

class AudioPlayer {
public:
    static constexpr int kQueueBufferCount = 3;

    AudioPlayer();
    // Stops playback, then frees the streaming buffers.
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    void setCache(AudioCache* cache) { _cache = cache; }
    // Starts the source once the cache is ready; on failure marks the player for removal.
    bool play2d();
    // Stops playback for good and waits for the threads that may still be starting or streaming it.
    void destroy();
    // Wakes the streaming thread without taking its mutex (safe from OpenAL's notification thread).
    void wakeupStreamingThread();
    // Before the source has started: it will start paused (true). False once it has started.
    bool deferPauseUntilStart();
    // Before the source has started: it will start playing after all (true). False once it has started.
    bool cancelPendingPause();

    bool isReady() const { return _ready; }
    bool isStreaming() const { return _streaming; }
    bool isRemovedByEngine() const { return _removeByEngine; }
    float getCurrentTime() const { return _currentTime; }
    unsigned int getId() const { return _id; }

private:
    friend class AudioEngineImpl;
    friend class AudioEngineTestAccess;

    bool fail();
    bool fillStreamBuffers();
    void streamingThread(unsigned int offsetFrame);
    bool refillProcessedBuffers(AudioDecoder& decoder, char* area, unsigned int queueFrames);
    void stopStreamingThread();

    AudioCache* _cache = nullptr;
    std::atomic<float> _volume{0.0f};
    bool _loop = false;
    std::function<void(int, const std::string&)> _finishCallback;
    std::atomic<bool> _destroyed{false};
    std::atomic<bool> _removeByEngine{false};
    std::atomic<bool> _ready{false};
    ALuint _source = 0;
    std::atomic<float> _currentTime{0.0f};
    bool _streaming = false;
    ALuint _streamBuffers[kQueueBufferCount] = {0, 0, 0};
    std::thread* _streamThread = nullptr;
    std::condition_variable _sleepCondition;
    std::mutex _sleepMutex;
    std::atomic<bool> _threadExited{false};
    std::atomic<bool> _needWakeup{false};
    std::mutex _play2dMutex;
    // Guarded by _play2dMutex, as the start that reads it.
    bool _pausePending = false;
    unsigned int _id;
};

} // namespace experimental
} // namespace engine
