// engine::BasicAudioEngine: the simplest front of the legacy audio stack: background music and effects by file name.
#pragma once

#include "engine/foundation/Ref.h"

#include <AL/al.h>

#include <string>

namespace engine {

class SNSoundSource;

class BasicAudioEngine : public Ref {
public:
    // The one engine, over the shared audio manager; made on first use.
    static BasicAudioEngine* sharedEngine();
    // Ends the audio manager and forgets the engine.
    static void end();

    void preloadBackgroundMusic(const std::string& filePath);
    // Loops.
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const;
    // Channel 0's volume.
    float backgroundMusicVolume() const;
    void setBackgroundMusicVolume(float volume);

    // Plays the file (loaded on first use) in source group 0: the source id, SN_MUTE when the file cannot be
    // loaded, or what the sound engine answers.
    ALuint playEffect(const std::string& filePath, bool loop);
    ALuint playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(ALuint sourceId);
    void pauseEffect(ALuint sourceId);
    void pauseAllEffects();
    void resumeEffect(ALuint sourceId);
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& filePath);
    // Unloads the file and frees its sound id.
    void unloadEffect(const std::string& filePath);
    // A reserved source of group 0 with the file attached; null when it cannot be had. Autoreleased.
    SNSoundSource* soundSourceForFile(const std::string& filePath);
    // The sound engine's master gain.
    float effectsVolume() const;
    void setEffectsVolume(float volume);

    bool mute() const { return _mute; }
    // On a change, passed to the audio manager.
    void setMute(bool mute);
    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled);

private:
    BasicAudioEngine() = default;
    ~BasicAudioEngine() override;
    bool init();

    bool _mute = false;
    bool _enabled = true;
};

} // namespace engine
