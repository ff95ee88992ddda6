// engine::SNSoundEngine: the legacy sound-effect engine: a numbered table of OpenAL buffers (one per sound id),
// up to 32 sources divided into source groups that pick a source round-robin, and a master gain.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/platform/audio/SNAudioInterruptTarget.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class SNSoundSource;

// Returned instead of a source when a sound is not played: the engine is disabled or not working, the buffer is
// not loaded, or the group is switched off.
constexpr ALuint SN_MUTE = 0xFEEDBAB;
// Returned when no source could be had, or playing failed.
constexpr ALuint SN_NO_SOURCE = 0xFEEDFAC;

// Custom events of the legacy audio classes, dispatched on the main thread with no user data.
extern const char* const kCDN_BadAlContext;
extern const char* const kCDN_AsynchLoadComplete;

// One sound file to load into the buffer of a sound id.
struct SNBufferLoadRequest {
    std::string filePath;
    int soundId = 0;
};

class SNSoundEngine : public SNAudioInterruptTarget {
public:
    static constexpr int kMaxSources = 32;
    static constexpr int kInitialBufferTotal = 64;
    static constexpr int kBufferGrowth = 16;

    enum BufferState : int { BUFFER_EMPTY = 0, BUFFER_LOADED = 1, BUFFER_FAILED = 2 };

    struct BufferInfo {
        ALuint bufferId = 0;
        int bufferState = BUFFER_EMPTY;
        ALenum format = 0;
        ALsizei sizeInBytes = 0;
        ALsizei frequencyInHertz = 0;
    };

    struct SourceInfo {
        bool usable = false;
        ALuint sourceId = 0;
        ALuint attachedBufferId = 0;
    };

    struct SourceGroup {
        int startIndex = 0;
        int currentIndex = 0;
        int totalSources = 0;
        bool switchedOff = false;
        bool nonInterruptible = false;
        // Source index × 2, plus 1 while a SNSoundSource holds the source.
        std::vector<int> sourceStatuses;
    };

    // Opens the default device; an engine whose OpenAL could not start is still made, not functioning, and
    // tries again on each buffer load. Autoreleased.
    static SNSoundEngine* create();
    // Stops everything, deletes sources and buffers, and closes its context and device.
    ~SNSoundEngine() override;

    // Opens the device engines play on; the default device unless replaced (tests). Null restores it.
    using DeviceOpener = std::function<ALCdevice*()>;
    static void setDeviceOpener(DeviceOpener opener);

    // Kept for the mixer; OpenAL here mixes at the device's own rate.
    static void setMixerSampleRate(double sampleRate);
    static double getMixerSampleRate();

    // Replaces the groups: one per entry, of that many sources (an entry that is not a number counts as 0).
    // The sizes must add up to at most sourceTotal(); larger or negative definitions are refused (false).
    bool defineSourceGroups(const ValueVector& sourceGroupDefinitions);
    bool defineSourceGroups(const int* sourceGroupDefinitions, int total);

    // Loads a sound file into the sound id's buffer, growing the table when the id lies past it.
    bool loadBuffer(int soundId, const std::string& filePath);
    // PCM that OpenAL copies; null data marks the buffer failed.
    bool loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size, ALsizei freq);
    // Loads the requests in order on a worker thread; progress runs from 0 to 1, then kCDN_AsynchLoadComplete.
    void loadBuffersAsynchronously(const std::vector<SNBufferLoadRequest>& loadRequests);
    // Detaches the buffer from every source and replaces it with a fresh, empty one.
    bool unloadBuffer(int soundId);
    // True for an id inside the table whose buffer is loaded.
    bool validateBufferId(int soundId) const;

    // -1 for an id that is not valid.
    float bufferDurationInSeconds(int soundId) const;
    ALsizei bufferSizeInBytes(int soundId) const;
    ALsizei bufferFrequencyInHertz(int soundId) const;

    // Plays the sound on a source of the group; the source's OpenAL name, SN_MUTE or SN_NO_SOURCE. Pan is the
    // source's x position, -1 left to 1 right.
    ALuint playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    // A source of the group reserved for the caller with the sound attached, skipped by playSound until the
    // SNSoundSource goes; null when not functioning or none is free. Autoreleased.
    SNSoundSource* soundSourceForSound(int soundId, int sourceGroupId);

    // These take OpenAL source names and act only while functioning.
    void stopSound(ALuint sourceId);
    void pauseSound(ALuint sourceId);
    // Plays again a source that is paused.
    void resumeSound(ALuint sourceId);
    void stopSourceGroup(int sourceGroupId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();

    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    // Disabling switches the group off and stops its sources; enabling lets it play again.
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId) const;

    // The listener's gain; while muted, the gain that unmuting brings back.
    float masterGain() const;
    void setMasterGain(float gain);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    // Disabling stops all sounds; nothing plays while disabled.
    void setEnabled(bool enabled) override;

    ALCcontext* openALContext() const { return _context; }
    ALenum lastErrorCode() const { return _lastErrorCode; }
    bool functioning() const { return _functioning; }
    float asynchLoadProgress() const { return _asynchLoadProgress; }
    void setAsynchLoadProgress(float progress) { _asynchLoadProgress = progress; }
    bool getGainWorks() const { return _getGainWorks; }
    int sourceTotal() const { return _sourceTotal; }
    int sourceGroupTotal() const { return static_cast<int>(_sourceGroups.size()); }
    int bufferTotal() const { return _bufferTotal; }

private:
    friend class SNSoundSource;
    // The manager may be made on a worker thread, where nothing may be autoreleased.
    friend class SNAudioManager;
    friend class SNSoundEngineTestAccess;

    SNSoundEngine() = default;
    bool init();

    bool _initOpenAL();
    void _lazyInitOpenAL();
    void _generateSources();
    void _generateBuffers(int startIndex, int endIndex);
    bool _resizeBuffers(int newTotal);
    void _setUpSourceGroups(const int* definitions, int total);
    bool _redefineSourceGroups(const int* definitions, int total);
    void _freeSourceGroups();
    int _getSourceIndexForSourceGroup(int sourceGroupId);
    void _lockSource(int sourceIndex, bool lock);
    bool _soundSourceAttachToBuffer(SNSoundSource* soundSource, int soundId);
    void _soundSourcePreRelease(SNSoundSource* soundSource);
    void _testGetGain();
    bool isSourcePlaying(ALuint sourceId) const;
    bool isValidGroup(int sourceGroupId) const;
    void postBadContextIfLost();

    std::vector<BufferInfo> _buffers;
    SourceInfo _sources[kMaxSources];
    std::vector<SourceGroup> _sourceGroups;
    ALCcontext* _context = nullptr;
    ALCdevice* _device = nullptr;
    float _preMuteGain = 1.0f;
    // Guards the buffer table: a worker thread may load (and grow it) while the main thread plays. Reentrant, as
    // unloading a buffer that is being replaced happens inside a load.
    mutable std::recursive_mutex _mutexBufferLoad;
    std::mutex _engineMutex;
    bool _mute = false;
    bool _enabled = true;
    ALenum _lastErrorCode = AL_NO_ERROR;
    std::atomic<bool> _functioning{false};
    std::atomic<float> _asynchLoadProgress{0.0f};
    bool _getGainWorks = false;
    int _sourceTotal = 0;
    int _bufferTotal = 0;
};

} // namespace engine
