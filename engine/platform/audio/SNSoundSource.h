// engine::SNSoundSource: one OpenAL source of the legacy sound engine reserved for its holder, with its own
// pitch, pan, gain and looping.
#pragma once

#include "engine/platform/audio/SNAudioInterruptTarget.h"

#include <AL/al.h>

namespace engine {

class SNSoundEngine;

class SNSoundSource : public SNAudioInterruptTarget {
public:
    // The source of that name at that index of the engine's table; the source keeps the engine alive.
    // Autoreleased.
    static SNSoundSource* create(ALuint sourceId, int sourceIndex, SNSoundEngine* soundEngine);
    // Hands the source back to the engine's groups.
    ~SNSoundSource() override;

    // False while disabled or on an OpenAL error (a lost context is announced with kCDN_BadAlContext).
    bool play();
    // These three are true when OpenAL reported no error.
    bool stop();
    bool pause();
    bool rewind();

    void setPitch(float pitch);
    float pitch();
    // The source's x position, -1 left to 1 right.
    void setPan(float pan);
    float pan();
    // While muted the gain is kept for unmuting; the source stays silent.
    void setGain(float gain);
    float gain();
    void setLooping(bool looping);
    bool looping();
    bool isPlaying();

    // Attaches that sound's buffer through the engine.
    void setSoundId(int soundId);
    int soundId() const { return _soundId; }
    float durationInSeconds() const;

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    // Disabling stops the source.
    void setEnabled(bool enabled) override;
    ALenum lastError() const { return _lastError; }

    ALuint getSourceId() const { return _sourceId; }
    int getSourceIndex() const { return _sourceIndex; }

private:
    friend class SNSoundEngine;

    SNSoundSource() = default;
    bool init(ALuint sourceId, int sourceIndex, SNSoundEngine* soundEngine);
    bool recordError();

    ALenum _lastError = AL_NO_ERROR;
    ALuint _sourceId = 0;
    int _sourceIndex = 0;
    SNSoundEngine* _engine = nullptr;
    int _soundId = 0;
    float _preMuteGain = 1.0f;
    bool _enabled = true;
    bool _mute = false;
};

} // namespace engine
