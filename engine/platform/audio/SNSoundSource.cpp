/*
 * Drives one OpenAL source, by name, for as long as its holder keeps the object. OpenAL calls
 * follow one pattern: clear the pending error, act, then store the outcome through recordError, so
 * an older error is not blamed on the new call. Attaching a sound and asking its duration go
 * through the engine, which is retained from init until the destructor has handed the source back.
 * While muted, OpenAL holds gain 0 and the wanted gain waits in _preMuteGain.
 */
#include "engine/platform/audio/SNSoundSource.h"

#include "engine/platform/audio/SNSoundEngine.h"

#include <new>

namespace engine {

SNSoundSource* SNSoundSource::create(ALuint sourceId, int sourceIndex, SNSoundEngine* soundEngine)
{
    auto* source = new (std::nothrow) SNSoundSource();
    if (source == nullptr) return nullptr;
    if (!source->init(sourceId, sourceIndex, soundEngine)) {
        delete source;
        return nullptr;
    }
    source->autorelease();
    return source;
}

// The engine is retained: a source that outlived it would hand its source back to a dead table.
bool SNSoundSource::init(ALuint sourceId, int sourceIndex, SNSoundEngine* soundEngine)
{
    if (soundEngine == nullptr) return false;
    _sourceId = sourceId;
    _sourceIndex = sourceIndex;
    _engine = soundEngine;
    _engine->retain();
    _enabled = true;
    alGetError();
    _preMuteGain = gain();
    return true;
}

SNSoundSource::~SNSoundSource()
{
    // Still null when init refused a null engine: nothing was taken, so nothing is handed back.
    if (_engine == nullptr) return;
    // Must come before release, which may drop the last reference and destroy the engine.
    _engine->_soundSourcePreRelease(this);
    _engine->release();
}

bool SNSoundSource::recordError()
{
    _lastError = alGetError();
    return _lastError == AL_NO_ERROR;
}

bool SNSoundSource::play()
{
    if (!_enabled) return false;
    alGetError();
    alSourcePlay(_sourceId);
    if (recordError()) return true;
    _engine->postBadContextIfLost();
    return false;
}

bool SNSoundSource::stop()
{
    alGetError();
    alSourceStop(_sourceId);
    return recordError();
}

bool SNSoundSource::pause()
{
    alGetError();
    alSourcePause(_sourceId);
    return recordError();
}

bool SNSoundSource::rewind()
{
    alGetError();
    alSourceRewind(_sourceId);
    return recordError();
}

void SNSoundSource::setPitch(float pitch)
{
    alGetError();
    alSourcef(_sourceId, AL_PITCH, pitch);
    recordError();
}

float SNSoundSource::pitch()
{
    ALfloat value = 0.0f;
    alGetError();
    alGetSourcef(_sourceId, AL_PITCH, &value);
    recordError();
    return value;
}

void SNSoundSource::setPan(float pan)
{
    alGetError();
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    recordError();
}

float SNSoundSource::pan()
{
    ALfloat x = 0.0f;
    ALfloat y = 0.0f;
    ALfloat z = 0.0f;
    alGetError();
    alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    recordError();
    return x;
}

void SNSoundSource::setGain(float gain)
{
    if (_mute) {
        _preMuteGain = gain;
        return;
    }
    alGetError();
    alSourcef(_sourceId, AL_GAIN, gain);
    recordError();
}

float SNSoundSource::gain()
{
    // Muted, this reports the gain that unmuting will restore, not the 0 OpenAL holds.
    if (_mute) return _preMuteGain;
    ALfloat value = 0.0f;
    alGetError();
    alGetSourcef(_sourceId, AL_GAIN, &value);
    recordError();
    return value;
}

void SNSoundSource::setLooping(bool looping)
{
    alGetError();
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    recordError();
}

bool SNSoundSource::looping()
{
    ALint value = AL_FALSE;
    alGetError();
    alGetSourcei(_sourceId, AL_LOOPING, &value);
    recordError();
    return value == AL_TRUE;
}

bool SNSoundSource::isPlaying()
{
    ALint state = 0;
    alGetError();
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    recordError();
    // Paused, stopped and failed queries all count as not playing.
    return state == AL_PLAYING;
}

void SNSoundSource::setSoundId(int soundId)
{
    (void)_engine->_soundSourceAttachToBuffer(this, soundId);
}

float SNSoundSource::durationInSeconds() const
{
    return _engine->bufferDurationInSeconds(_soundId);
}

void SNSoundSource::setMute(bool mute)
{
    // Without this, a second mute would run setGain(0) while muted and overwrite the saved gain
    // with 0.
    if (mute == _mute) return;
    if (mute) {
        _preMuteGain = gain();
        // Sent before _mute is set, because a muted setGain only stores. From gain 0.8: 0.8 is
        // saved, OpenAL gets 0, and unmuting clears the flag first so 0.8 reaches OpenAL again.
        setGain(0.0f);
        _mute = true;
    } else {
        _mute = false;
        setGain(_preMuteGain);
    }
}

void SNSoundSource::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    _enabled = enabled;
    // stop does not check _enabled, so it still works here; enabling later does not restart
    // playback.
    if (!enabled) stop();
}

} // namespace engine
