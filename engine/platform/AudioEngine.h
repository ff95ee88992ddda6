// The game's one audio interface: audio ids, instance limits and profiles over the OpenAL back end.
#pragma once

#include <functional>
#include <list>
#include <string>
#include <unordered_map>

namespace engine {
namespace experimental {

class AudioEngineImpl;
class AudioWorkerPool;

// Limits that a group of sounds shares; filled by the caller.
struct AudioProfile {
    std::string name;
    // Most instances alive at once under this profile; 0 means no limit.
    unsigned int maxInstances = 0;
    // Shortest gap in seconds between two starts; 0.0001 or less means none.
    double minDelay = 0.0;
};

// Static members only; every call comes from the main thread.
class AudioEngine {
public:
    enum class AudioInstanceState : int { INITIALIZING = 0, PLAYING = 1, PAUSED = 2 };

    static constexpr int INVALID_AUDIO_ID = -1;
    static constexpr unsigned int MAX_INSTANCES = 24;

    AudioEngine() = delete;

    // Starts one instance; its id, or -1 when refused (no instance is left behind then).
    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f,
                      const AudioProfile* profile = nullptr);
    static void stop(int audioID);
    // Pauses an instance; one still starting starts paused.
    static void pause(int audioID);
    static void resume(int audioID);
    // Pauses every instance that is not paused yet, those still starting included.
    static void pauseAll();
    static void resumeAll();
    static void setVolume(int audioID, float volume);
    static float getVolume(int audioID);
    // Called once on the main thread, with the id and the path as passed to play2d, when the sound plays out.
    static void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);
    // Stops every instance of the file and drops its decoded data.
    static void uncache(const std::string& filePath);
    // Decodes ahead; the callback hears once, on the main thread, whether that worked.
    static void preload(const std::string& filePath, std::function<void(bool)> callback);
    static void emptyBackendCall(int flag);
    // Forgets an id; the back end calls it for finished and dropped instances.
    static void remove(int audioID);
    // Creates the back end and the worker pool; false (and retried next time) when the back end fails.
    static bool lazyInit();
    // Queues a task on the decoding workers.
    static void addTask(const std::function<void()>& task);
    // Stops every instance and tears down the back end and the workers; runs at exit, so no thread is left
    // calling OpenAL after the library has shut down. A later call starts afresh (ids keep counting).
    static void end();
    // Replaces the clock (seconds) that spaces the starts of a profile with a minimum delay; null restores the
    // wall clock. A run that must not depend on how fast it goes sets its own time.
    static void setClock(std::function<double()> clock);

private:
    friend class AudioEngineImpl;
    friend class AudioEngineTestAccess;

    struct AudioProfileUsage {
        AudioProfile profile;
        std::list<int> audioIDs;
        double lastPlayTime = 0.0;
    };

    struct AudioInstanceInfo {
        const std::string* filePath = nullptr;
        AudioProfileUsage* profileUsage = nullptr;
        float volume = 1.0f;
        bool loop = false;
        AudioInstanceState state = AudioInstanceState::INITIALIZING;
    };

    static bool refusedByProfile(const std::string& filePath, const AudioProfileUsage& usage);
    static void forgetInProfile(int audioID, AudioInstanceInfo& info);
    static float clampVolume(float volume);
    static double now();

    static std::unordered_map<int, AudioInstanceInfo> _instanceInfos;
    static std::unordered_map<std::string, std::list<int>> _fileInstances;
    static std::unordered_map<std::string, AudioProfileUsage> _profileUsages;
    static unsigned int _maxInstances;
    static AudioEngineImpl* _audioEngineImpl;
    static AudioWorkerPool* _workerPool;
    static std::function<double()> _clock;
};

} // namespace experimental
} // namespace engine
