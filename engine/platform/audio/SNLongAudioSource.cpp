/*
 * Plays one long sound file at a time through an AudioFilePlayer that is replaced when another
 * file is loaded. Volume, mute and loop count are kept here as well as on the player, so they
 * carry over to the next one. The paused, stopped and system-paused flags record what was asked
 * for, and resume and the audio manager decide by them. The player reports back as delegate calls,
 * which are passed on to this source's own delegate.
 */
#include "engine/platform/audio/SNLongAudioSource.h"

#include "engine/platform/audio/SNAudioManager.h"
#include "engine/platform/audio/SNUtilities.h"

#include <new>

namespace engine {

SNLongAudioSource* SNLongAudioSource::create()
{
    auto* source = new (std::nothrow) SNLongAudioSource();
    if (source != nullptr) source->autorelease();
    return source;
}

SNLongAudioSource::~SNLongAudioSource()
{
    dropPlayer();
}

void SNLongAudioSource::dropPlayer()
{
    if (_audioSourcePlayer == nullptr) return;
    // Others may still hold the player after the release, so it must first forget this source.
    _audioSourcePlayer->setDelegate(nullptr);
    _audioSourcePlayer->release();
    _audioSourcePlayer = nullptr;
}

void SNLongAudioSource::load(const std::string& filePath)
{
    // The same file keeps its player and goes back to the start; another path gets a new player.
    if (_state == STATE_LOADED && filePath == _audioSourceFilePath) {
        pause();
        rewind();
    } else {
        if (_state == STATE_LOADED) {
            dropPlayer();
            _audioSourceFilePath.clear();
        }
        _audioSourceFilePath = filePath;
        _audioSourcePlayer = AudioFilePlayer::create(SNUtilities::fullPathFromRelativePath(filePath));
        if (_audioSourcePlayer != nullptr) {
            _audioSourcePlayer->retain();
            (void)_audioSourcePlayer->prepareToPlay();
            _audioSourcePlayer->setDelegate(this);
            if (_delegate != nullptr) _delegate->cdAudioSourceFileDidChange(this);
        }
    }
    if (_audioSourcePlayer != nullptr) {
        // A muted source stays silent with its new file too.
        _audioSourcePlayer->setVolume(_mute ? 0.0f : _volume);
        // A new player knows nothing of earlier settings, so a count set before load reaches it
        // here.
        _audioSourcePlayer->setNumberOfLoops(_numberOfLoops);
    }
    // Says that load has run, not that a player exists: creation may have given null, hence the
    // null checks in the other methods.
    _state = STATE_LOADED;
}

void SNLongAudioSource::play()
{
    if (!_enabled) return;
    // An explicit start cancels the system pause, so the application's return does not resume this
    // source a second time.
    _systemPaused = false;
    _paused = false;
    _stopped = false;
    if (_audioSourcePlayer != nullptr) (void)_audioSourcePlayer->play();
}

void SNLongAudioSource::stop()
{
    // Makes resume refuse until play or rewind clears it.
    _stopped = true;
    _paused = false;
    if (_audioSourcePlayer != nullptr) _audioSourcePlayer->stop();
}

void SNLongAudioSource::pause()
{
    _paused = true;
    if (_audioSourcePlayer != nullptr) _audioSourcePlayer->pause();
}

void SNLongAudioSource::rewind()
{
    // Rewinding ends in playing, so neither the paused nor the stopped flag may remain.
    _paused = false;
    if (_audioSourcePlayer != nullptr) {
        _audioSourcePlayer->setCurrentTime(0.0);
        (void)_audioSourcePlayer->play();
    }
    _stopped = false;
}

void SNLongAudioSource::resume()
{
    if (_stopped) return;
    _paused = false;
    if (_audioSourcePlayer != nullptr) (void)_audioSourcePlayer->play();
}

bool SNLongAudioSource::isPlaying() const
{
    return _state == STATE_LOADED && _audioSourcePlayer != nullptr && _audioSourcePlayer->isPlaying();
}

void SNLongAudioSource::setVolume(float volume)
{
    _volume = volume;
    // While muted the value is just stored: at 0.8, mute, then setVolume(0.5) leaves the player at
    // 0, and unmuting gives it 0.5.
    if (_audioSourcePlayer != nullptr && !_mute) _audioSourcePlayer->setVolume(volume);
}

void SNLongAudioSource::setMute(bool mute)
{
    if (mute == _mute) return;
    _mute = mute;
    if (_audioSourcePlayer != nullptr) _audioSourcePlayer->setVolume(mute ? 0.0f : _volume);
}

// Switched off, the source holds at its start; it must not start playing, as rewinding would have it.
void SNLongAudioSource::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    _enabled = enabled;
    // Enabling lifts the block in play but starts nothing by itself.
    if (enabled) return;
    pause();
    if (_audioSourcePlayer != nullptr) _audioSourcePlayer->setCurrentTime(0.0);
}

void SNLongAudioSource::setNumberOfLoops(long loops)
{
    if (_audioSourcePlayer != nullptr) _audioSourcePlayer->setNumberOfLoops(loops);
    // Kept for players made by later loads, and also when there is no player yet.
    _numberOfLoops = loops;
}

void SNLongAudioSource::audioPlayerDidFinishPlaying(AudioFilePlayer* /*player*/, bool /*successfully*/)
{
    // For the background channel this reaches the manager, which calls its completion listener.
    if (_delegate != nullptr) _delegate->cdAudioSourceDidFinishPlaying(this);
}

void SNLongAudioSource::audioPlayerBeginInterruption(AudioFilePlayer* /*player*/) {}

void SNLongAudioSource::audioPlayerEndInterruption(AudioFilePlayer* player)
{
    // Looks the manager up without making one, so the end of an interruption cannot create it as a
    // side effect.
    SNAudioManager* manager = SNAudioManager::existingSharedManager();
    // Holds back just the background music, and just when the manager's mode forbids it; other
    // sources, or any source without a manager, play on.
    if (_backgroundMusic && manager != nullptr && !manager->willPlayBackgroundMusic()) return;
    (void)player->play();
}

} // namespace engine
