// BQGameSoundEngine: plays the game's named sounds and sound groups from "sounds.plist" on the engine's
// audio engine, with per-file instance limits, profiles, group delays, one music channel and two mutes.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/platform/AudioEngine.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BQGameSoundEngine {
public:
    // The first call reads the sound table.
    static BQGameSoundEngine* getInstance();
    // Stops what it started and drops the engine; the next getInstance reads the table again.
    static void destroyInstance();

    // The started effect's audio id; -1 for music, unknown names, muted effects and refused plays.
    virtual int playSound(const std::string& name);
    // playSound without a result, for callbacks.
    void playSoundForCallback(const std::string& name);
    // Stops a live effect; other ids are ignored.
    virtual void stopSound(int audioID);
    // Every live effect; the music plays on.
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    // The engine's volume of a live effect; 0 for any other id.
    float getSoundVolume(int audioID);
    virtual void setSoundVolume(int audioID, float volume);

    virtual void stopMusic();
    float getMusicVolume() const { return _currentMusicVolume; }
    // Records the volume; the engine follows unless the music is muted (then it stays silent).
    void setMusicVolume(float volume);

    void toggleEffectsMute();
    bool isEffectsMuted() const { return _effectsMuted; }
    void toggleMusicMute();
    bool isMusicMuted() const { return _musicMuted; }

    // Preloads (or releases) the sounds whose names are the keys of a property-list file.
    void preloadSoundList(const std::string& file);
    void unloadSoundList(const std::string& file);

    virtual bool isPreloadRequested() const { return _preloadRequested; }
    virtual void setPreloadRequested(bool requested) { _preloadRequested = requested; }

    // Effects play by the game's clock (seconds) instead of the audio device's: an effect counts as playing
    // until its file's length (seconds, from the second function) has passed on that clock, and the instance
    // limits of its profile and of the audio engine are kept by that count. A run faster or slower than real
    // time (the level runner) then plays and refuses the sounds a player would hear, the same on every run.
    // Empty functions put the device's own ends back. Kept across instances.
    static void setGameClock(std::function<double()> now, std::function<double(const std::string& path)> length);
    // Whether preloading a list decodes its sounds ahead of their first play (the default). A run that no one
    // hears (the level runner, on OpenAL's null output) turns it off: the lists are still read and checked and
    // count as preloaded, the audio engine is started, and a sound is decoded when it is first played. Kept across
    // instances.
    static void setDecodingAhead(bool decode);

protected:
    // Puts an engine of a derived kind in place (a test's recording engine); the one before is dropped.
    static void setInstance(BQGameSoundEngine* engine);

    BQGameSoundEngine();
    virtual ~BQGameSoundEngine();

private:
    friend class BQGameSoundEngineTestAccess;

    int playGroup(const std::string& name);
    int playEntry(const std::string& name, const std::string& profileOverride);
    int startEffect(const std::string& path, bool loop, float volume, const engine::experimental::AudioProfile* profile);
    void startMusic(const std::string& path, bool loop, float volume, const engine::experimental::AudioProfile* profile);
    void keepWithinInstanceLimit(const std::string& path, int limit, int audioID);
    // On the game's clock: effects whose length has passed are stopped and forgotten.
    void reapPlayedOut();
    // On the game's clock: the profile or the audio engine already plays as many effects as it may (logged).
    bool isFullOnGameClock(const std::string& path, const engine::experimental::AudioProfile* profile) const;
    void forgetEffect(int audioID);
    void onFinish(int audioID, const std::string& path);
    void onPreloaded();
    const engine::experimental::AudioProfile* findProfile(const std::string& name) const;
    // The entry's path, or "" when it has no "file".
    std::string pathOf(const engine::ValueMap& entry) const;
    const engine::ValueMap* soundEntry(const std::string& name) const;
    float volumeOf(const engine::ValueMap& entry) const;

    engine::ValueMap _groups;
    engine::ValueMap _sounds;
    std::vector<engine::experimental::AudioProfile> _profiles;
    std::map<std::string, int> _nextSoundInGroup;
    std::map<std::string, std::int64_t> _lastPlayOfDelayKey;
    std::string _defaultExtension = ".caf";
    int _musicID = engine::experimental::AudioEngine::INVALID_AUDIO_ID;
    std::string _musicFile;
    std::vector<std::string> _preloadedNames;
    std::string _musicName;
    std::vector<int> _liveEffects;
    float _storedMusicVolume = 0.0f;
    float _currentMusicVolume = 0.0f;
    bool _musicMuted = false;
    bool _effectsMuted = false;
    int _preloadedCount = 0;
    bool _preloadRequested = false;
    std::map<std::string, std::vector<int>> _instancesPerFile;
    // On the game's clock: each live effect's end (infinity for a loop) and profile; the files' lengths; the
    // clock's reading when the effects were paused (negative while they play).
    std::map<int, double> _effectEnds;
    std::map<int, std::string> _effectProfiles;
    std::map<std::string, double> _fileLengths;
    double _pausedAt = -1.0;
    // Callbacks of the audio engine can outlive this object (destroyInstance): they hold it weakly.
    std::shared_ptr<BQGameSoundEngine*> _self;
};
