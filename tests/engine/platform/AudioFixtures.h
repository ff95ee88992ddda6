// Helpers for the audio tests: tone files written with libsndfile, scheduler stepping and access to internals.
#pragma once

#include "engine/platform/AudioEngine.h"
#include "engine/platform/linux/AudioCache.h"
#include "engine/platform/linux/AudioEngineImpl.h"
#include "engine/platform/linux/AudioPlayer.h"
#include "tests/support/Frames.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace bqtest {

enum class ToneFormat { WAV, CAF };

// Writes a 16-bit PCM tone (sample i of every channel from the generator); false when libsndfile refuses.
bool writeTone(const std::string& path, ToneFormat format, int sampleRate, int channels, long frames,
               const std::function<short(long)>& sample = {});

// Updates (sleeping 5 ms between) until the condition holds; false when it never held. The patience only
// turns a hang into a failure: it is far beyond what a loaded or instrumented machine needs.
bool updateUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience = std::chrono::seconds(30));
// Updates for the given real time.
void updateFor(std::chrono::milliseconds time);

// One integer the open device reports, such as ALC_MAX_AUXILIARY_SENDS; -1 when it reports none.
inline ALCint deviceInteger(ALCenum name)
{
    // The engine loads OpenAL itself and forwards only what it calls.
    using GetIntegers = void(ALC_APIENTRY*)(ALCdevice*, ALCenum, ALCsizei, ALCint*);
    const auto get = reinterpret_cast<GetIntegers>(alcGetProcAddress(nullptr, "alcGetIntegerv"));
    ALCint value = -1;
    if (get != nullptr) get(engine::experimental::AudioEngineImpl::alDevice, name, 1, &value);
    return value;
}

// Occupies all four decoding workers from hold until release, so no decode starts meanwhile.
class DecodingWorkersHold {
public:
    void hold();
    void release() { _gate.set_value(); }

private:
    std::promise<void> _gate;
};

} // namespace bqtest

namespace engine {
namespace experimental {

// Reads the internals the public interface does not show.
class AudioEngineTestAccess {
public:
    static bool hasInstance(int audioID) { return AudioEngine::_instanceInfos.count(audioID) != 0; }
    static int state(int audioID) { return static_cast<int>(AudioEngine::_instanceInfos.at(audioID).state); }
    static std::size_t instanceCount() { return AudioEngine::_instanceInfos.size(); }
    static AudioEngineImpl* impl() { return AudioEngine::_audioEngineImpl; }
    static AudioPlayer* player(int audioID)
    {
        auto it = impl()->_players.find(audioID);
        return it == impl()->_players.end() ? nullptr : it->second;
    }
    static ALuint source(int audioID) { return player(audioID)->_source; }
    // True while the player's streaming thread runs, so more buffers may still be refilled.
    static bool isStreaming(const AudioPlayer& player)
    {
        return player._streamThread != nullptr && !player._threadExited;
    }
    static std::size_t cacheCount() { return impl()->_caches.size(); }
    static AudioCache& cache(const std::string& filePath) { return impl()->_caches.at(filePath); }
    static const std::list<ALuint>& unusedSources() { return impl()->_unusedSources; }

    static void setFullPath(AudioCache& cache, const std::string& path) { cache._fileFullPath = path; }
    static void setLoading(AudioCache& cache) { cache._state = AudioCache::State::LOADING; }
    // True once the decode and everything it queues are done.
    static bool decodeEnded(const AudioCache& cache) { return cache._loadingFinished; }
    static void setUp(AudioPlayer& player, AudioCache* cache, ALuint source, bool loop, float volume)
    {
        player.setCache(cache);
        player._source = source;
        player._loop = loop;
        player._volume = volume;
    }
};

} // namespace experimental
} // namespace engine
