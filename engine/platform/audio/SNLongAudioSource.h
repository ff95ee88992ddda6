// engine::SNLongAudioSource: one long sound file (music) played through the platform's file audio player, with its
// own volume, loop count and mute and enable switches.
#pragma once

#include "engine/platform/audio/AudioFilePlayer.h"
#include "engine/platform/audio/SNAudioInterruptTarget.h"

#include <string>

namespace engine {

class SNLongAudioSource;

// Told of the end of playback and of a change of file; both optional.
class SNLongAudioSourceDelegate {
public:
    virtual ~SNLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(SNLongAudioSource* /*audioSource*/) {}
    virtual void cdAudioSourceFileDidChange(SNLongAudioSource* /*audioSource*/) {}
};

class SNLongAudioSource : public SNAudioInterruptTarget, public AudioFilePlayerDelegate {
public:
    enum State : int { STATE_INITIAL = 0, STATE_LOADED = 1 };

    // Autoreleased.
    static SNLongAudioSource* create();
    ~SNLongAudioSource() override;

    // The file loaded again is paused and rewound; another file gets a new player (none when it cannot be read,
    // and the transport then does nothing).
    void load(const std::string& filePath);
    // Only while enabled.
    void play();
    void stop();
    void pause();
    // Back to the start, playing.
    void rewind();
    // Plays on unless stopped.
    void resume();
    bool isPlaying() const;

    float volume() const { return _volume; }
    // Stored; a loaded, unmuted player takes it.
    void setVolume(float volume);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    // Disabling pauses and rewinds.
    void setEnabled(bool enabled) override;
    long numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(long loops);

    AudioFilePlayer* audioSourcePlayer() const { return _audioSourcePlayer; }
    const std::string& audioSourceFilePath() const { return _audioSourceFilePath; }
    SNLongAudioSourceDelegate* delegate() const { return _delegate; }
    // Not retained.
    void setDelegate(SNLongAudioSourceDelegate* delegate) { _delegate = delegate; }
    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }
    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    bool systemPaused() const { return _systemPaused; }
    void setSystemPaused(bool systemPaused) { _systemPaused = systemPaused; }
    int state() const { return _state; }

    // From the player.
    void audioPlayerDidFinishPlaying(AudioFilePlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(AudioFilePlayer* player) override;
    // Plays again, except background music while the shared manager's music will not play.
    void audioPlayerEndInterruption(AudioFilePlayer* player) override;

private:
    // The manager may be made on a worker thread, where nothing may be autoreleased.
    friend class SNAudioManager;
    SNLongAudioSource() = default;
    void dropPlayer();

    AudioFilePlayer* _audioSourcePlayer = nullptr;
    std::string _audioSourceFilePath;
    long _numberOfLoops = 0;
    float _volume = 1.0f;
    SNLongAudioSourceDelegate* _delegate = nullptr;
    bool _mute = false;
    bool _enabled = true;
    bool _backgroundMusic = false;
    bool _paused = false;
    bool _stopped = false;
    bool _systemPaused = false;
    int _state = STATE_INITIAL;
};

} // namespace engine
