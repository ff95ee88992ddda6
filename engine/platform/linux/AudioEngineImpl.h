// The OpenAL back end of the audio facade: device, context and sources, one cache per file, one player per instance.
#pragma once

#include "engine/foundation/Ref.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace engine {

class Scheduler;

namespace experimental {

class AudioCache;
class AudioEngineSessionHandler;
class AudioPlayer;

class AudioEngineImpl : public Ref {
public:
    static constexpr int MAX_AUDIOINSTANCES = 24;

    // Becomes the one registered back end.
    AudioEngineImpl();
    // Stops every instance without callbacks, drops the caches and closes the device.
    ~AudioEngineImpl() override;

    // Starts opening the default device on a thread of its own, so that start-up does not wait for the sound
    // system; everything that reaches OpenAL waits for it first (waitForDevice). A device that cannot be opened
    // is replaced once, with one line logged, by a silent output that keeps the clock, so the game plays on.
    bool init();
    // Waits until the device is open; false when there is no output at all (every play is then refused).
    // Any thread; cheap once the device is open.
    static bool waitForDevice();
    // Stops or restarts the output (the platform silences it during an interruption).
    static void setOutputPaused(bool paused);
    // Whether the output is the silent stand-in for a missing device.
    static bool isOutputSilent();
    // Issues an id and starts the instance once its file's data is ready; -1 without a device or a free source.
    int play2d(const std::string& filePath, bool loop, float volume);
    void setVolume(int audioID, float volume);
    bool pause(int audioID);
    bool resume(int audioID);
    // Stops the instance and reaps it (and any other finished instance) at once.
    void stop(int audioID);
    void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);
    // The file's cache, made and queued for decoding on first use; the callback reports on the main thread.
    AudioCache* preload(const std::string& filePath, std::function<void(bool)> callback);
    // Drops the file's cache, waiting for a decode that is running.
    void uncache(const std::string& filePath);
    void emptyHook(int) {}

    // The reaper: frees finished and dropped instances and fires finish callbacks, on the main thread.
    void update(float dt);

    static ALCcontext* s_ALContext;
    static ALCdevice* alDevice;
    static AudioEngineSessionHandler* sessionHandler;
    static AudioEngineImpl* registeredImpl;
    static bool sessionInterrupted;
    static bool pauseOnResignActive;
    static bool resumeOnBecomingActive;

private:
    friend class AudioEngineTestAccess;
    struct Reaped;
    class SilentOutput;

    // Runs on the opening thread: the device, the context and the sources.
    bool openDevice();
    bool createContextAndSources();
    void _play2d(AudioCache* cache, int audioID, const std::shared_ptr<std::atomic<bool>>& cacheDestroyed);
    AudioPlayer* findPlayer(int audioID) const;
    void registerSourceNotifications();
    static void sourceNotification(ALuint source, ALuint notification, ALvoid* userData);

    ALuint _sources[MAX_AUDIOINSTANCES] = {};
    std::list<ALuint> _unusedSources;
    std::unordered_map<std::string, AudioCache> _caches;
    std::unordered_map<int, AudioPlayer*> _players;
    mutable std::mutex _playersMutex;
    bool _updateUnscheduled = true;
    // Per process, not per back end: an id is never reused, even after the back end was torn down.
    static int _nextAudioID;
    Scheduler* _scheduler = nullptr;
    std::shared_future<bool> _deviceOpened;
    std::unique_ptr<SilentOutput> _silentOutput;
};

} // namespace experimental
} // namespace engine
