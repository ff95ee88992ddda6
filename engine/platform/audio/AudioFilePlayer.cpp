/*
 * Streams one decoded file through an OpenAL source by keeping a short queue of buffers filled.
 * prepareLocked fills the queue from the saved position; a thread owned by the player then takes
 * back played buffers and refills them until the file and its loops are used up. _mutex guards the
 * queue and the transport state between that thread and the callers, and the methods ending in
 * Locked expect it to be held. _queueStarts mirrors the queue with the first frame of each buffer,
 * which gives the current time. The end of playback is posted to the main thread.
 */
#include "engine/platform/audio/AudioFilePlayer.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"

#include <algorithm>
#include <chrono>
#include <new>

namespace engine {

namespace {
// Each queued buffer holds this share of a second; three of them ride out a late refill.
constexpr uint32_t kChunksPerSecond = 10;
// Well under the tenth of a second a full chunk lasts, so a played buffer is noticed while the
// others still sound.
constexpr auto kServicePeriod = std::chrono::milliseconds(20);
} // namespace

AudioFilePlayer* AudioFilePlayer::create(const std::string& path)
{
    auto* player = new (std::nothrow) AudioFilePlayer();
    if (player == nullptr) return nullptr;
    if (!player->init(path)) {
        delete player;
        return nullptr;
    }
    player->autorelease();
    return player;
}

bool AudioFilePlayer::init(const std::string& path)
{
    if (!_decoder.open(path.c_str())) return false;
    // Clears any error left by earlier calls, so the checks below speak only for this player's
    // own.
    alGetError();
    alGenSources(1, &_source);
    if (alGetError() != AL_NO_ERROR) return false;
    // Set before the buffers are made, so the destructor frees the source even when that next step
    // fails.
    _haveSource = true;
    alGenBuffers(kQueueBufferCount, _buffers);
    if (alGetError() != AL_NO_ERROR) return false;
    // At 44100 Hz a chunk is 4410 frames, or 17640 bytes at 4 bytes a frame. The minimum of 1
    // keeps chunks from being empty at rates below 10.
    _chunkFrames = std::max<uint32_t>(1, _decoder.getSampleRate() / kChunksPerSecond);
    _chunk.resize(static_cast<size_t>(_chunkFrames) * _decoder.getBytesPerFrame());
    _scheduler = Director::getInstance()->getScheduler();
    _self = std::make_shared<std::atomic<AudioFilePlayer*>>(this);
    // Started once the source, chunk, scheduler and _self are in place, because the thread uses
    // them without further checks.
    _thread = std::thread(&AudioFilePlayer::streamingThread, this);
    experimental::AudioSession::addObserver(this);
    return true;
}

AudioFilePlayer::~AudioFilePlayer()
{
    experimental::AudioSession::removeObserver(this);
    // From here on a finish already posted to the main thread finds null and does nothing. The
    // thread is joined next, before the source and buffers it uses are deleted.
    if (_self != nullptr) *_self = nullptr;
    if (_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // Changed under the lock, so the thread cannot test the flag, miss the notify and then
            // go to sleep.
            _quit = true;
        }
        _wakeup.notify_all();
        _thread.join();
    }
    if (_haveSource) {
        alSourceStop(_source);
        // OpenAL refuses to delete a buffer that is still attached to a source, so the queue is
        // detached first.
        alSourcei(_source, AL_BUFFER, 0);
        alDeleteSources(1, &_source);
        alDeleteBuffers(kQueueBufferCount, _buffers);
        alGetError();
    }
}

// ---- transport

bool AudioFilePlayer::prepareToPlay()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return prepareLocked();
}

bool AudioFilePlayer::play()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Returns at once when a queue exists, so play after pause resumes from the held place.
        if (!prepareLocked()) return false;
        alSourcePlay(_source);
        _playing = true;
    }
    _wakeup.notify_all();
    return true;
}

void AudioFilePlayer::pause()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_playing) return;
    alSourcePause(_source);
    // The queue stays, ready for play. Clearing the flag also keeps the thread from calling
    // serviceLocked, which would start the paused source again.
    _playing = false;
}

void AudioFilePlayer::stop()
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Read before the queue is dropped, since the time is worked out from the queue and the
    // source's offset.
    _positionFrame = currentFrameLocked();
    dropQueueLocked();
    _playing = false;
}

bool AudioFilePlayer::isPlaying() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _playing;
}

double AudioFilePlayer::getCurrentTime() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return static_cast<double>(currentFrameLocked()) / _decoder.getSampleRate();
}

// Moving while queued starts the queue afresh from the new time, playing on when it played.
void AudioFilePlayer::setCurrentTime(double seconds)
{
    std::lock_guard<std::mutex> lock(_mutex);
    const double frame = std::max(0.0, seconds) * _decoder.getSampleRate();
    // 2.5 seconds at 44100 Hz is frame 110250; times below zero or past the end are held to the
    // file's bounds.
    _positionFrame = static_cast<uint32_t>(std::min(frame, static_cast<double>(_decoder.getTotalFrames())));
    if (!_prepared) return;
    dropQueueLocked();
    // If nothing is left to queue, _playing stays set and the next service pass reports the end.
    if (prepareLocked() && _playing) alSourcePlay(_source);
}

double AudioFilePlayer::getDuration() const
{
    return static_cast<double>(_decoder.getTotalFrames()) / _decoder.getSampleRate();
}

void AudioFilePlayer::setVolume(float volume)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _volume = volume;
    alSourcef(_source, AL_GAIN, volume);
}

void AudioFilePlayer::setNumberOfLoops(long loops)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _numberOfLoops = loops;
    // Applies to playback under way too: the rounds are counted afresh from the current one.
    _loopsLeft = loops;
}

void AudioFilePlayer::handleInterruption(experimental::AudioSessionNotification name, int interruptionType)
{
    if (name != experimental::AudioSessionNotification::INTERRUPTION) return;
    if (interruptionType == experimental::AUDIO_SESSION_INTERRUPTION_BEGAN) {
        // A player that was not playing is left unmarked, so the end of the interruption is not
        // reported for it either.
        if (!isPlaying()) return;
        pause();
        _interrupted = true;
        if (_delegate != nullptr) _delegate->audioPlayerBeginInterruption(this);
    } else if (interruptionType == experimental::AUDIO_SESSION_INTERRUPTION_ENDED && _interrupted) {
        // Playback is not resumed here; that takes a new call to play.
        _interrupted = false;
        if (_delegate != nullptr) _delegate->audioPlayerEndInterruption(this);
    }
}

// ---- queue

bool AudioFilePlayer::prepareLocked()
{
    if (_prepared) return true;
    _queueStarts.clear();
    _drained = false;
    _readFrame = _positionFrame;
    _loopsLeft = _numberOfLoops;
    if (!_decoder.seek(_readFrame)) return false;
    for (ALuint buffer : _buffers) {
        // A short file may not need all the buffers: 0.15 seconds at 44100 Hz without loops fills
        // 4410 and 2205 frames, and the third attempt ends the loop.
        if (!fillBufferLocked(buffer)) break;
        alSourceQueueBuffers(_source, 1, &buffer);
    }
    alSourcef(_source, AL_GAIN, _volume);
    _prepared = !_queueStarts.empty();
    return _prepared;
}

// A stopped source gives back every queued buffer at once.
void AudioFilePlayer::dropQueueLocked()
{
    alSourceStop(_source);
    // Setting buffer 0 detaches the whole queue, which OpenAL allows only when the source is not
    // playing or paused, hence the stop above.
    alSourcei(_source, AL_BUFFER, 0);
    _queueStarts.clear();
    _prepared = false;
}

// The next chunk into the buffer, wrapping round for the loops left; false once the file is played out.
bool AudioFilePlayer::fillBufferLocked(ALuint buffer)
{
    uint32_t got = _readFrame < _decoder.getTotalFrames() ? _decoder.read(_chunkFrames, _chunk.data()) : 0;
    // Wraps only when a read gives nothing, so no chunk spans the file's end. A count of 2 gives
    // three rounds in all; a negative count is never lowered and so never runs out.
    if (got == 0 && _loopsLeft != 0 && _decoder.seek(0)) {
        if (_loopsLeft > 0) --_loopsLeft;
        _readFrame = 0;
        got = _decoder.read(_chunkFrames, _chunk.data());
    }
    if (got == 0) {
        _drained = true;
        return false;
    }
    const ALenum format = _decoder.getChannelCount() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    alBufferData(buffer, format, _chunk.data(), static_cast<ALsizei>(got * _decoder.getBytesPerFrame()),
                 static_cast<ALsizei>(_decoder.getSampleRate()));
    // Callers must queue the buffer whenever this returns true, or the starts no longer match the
    // source's queue.
    _queueStarts.push_back(_readFrame);
    _readFrame += got;
    return true;
}

uint32_t AudioFilePlayer::currentFrameLocked() const
{
    if (!_prepared || _queueStarts.empty()) return _positionFrame;
    ALint offset = 0;
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    // The offset counts from the oldest queued buffer: a start of 8820 and an offset of 1000 give
    // frame 9820. The upper bound matters when the source has already played into a buffer wrapped
    // to the start while the last one is still in front.
    return std::min(_queueStarts.front() + static_cast<uint32_t>(std::max(0, offset)), _decoder.getTotalFrames());
}

void AudioFilePlayer::serviceLocked()
{
    ALint processed = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(_source, 1, &buffer);
        // Start and buffer leave together, which keeps the front entry matched to the offset
        // OpenAL reports.
        if (!_queueStarts.empty()) _queueStarts.pop_front();
        if (!_drained && fillBufferLocked(buffer)) alSourceQueueBuffers(_source, 1, &buffer);
    }
    if (!_queueStarts.empty()) {
        // Refills that came too late leave the source stopped with data queued: it plays on.
        ALint state = 0;
        alGetSourcei(_source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) alSourcePlay(_source);
        return;
    }
    // Played out: back to the start, and the delegate hears of it on the main thread.
    dropQueueLocked();
    _playing = false;
    _positionFrame = 0;
    // The task holds its own share of the pointer, so it can still look for the player after the
    // player is gone.
    std::shared_ptr<std::atomic<AudioFilePlayer*>> self = _self;
    _scheduler->performFunctionInMainThread([self]() {
        AudioFilePlayer* player = *self;
        if (player == nullptr || player->_delegate == nullptr) return;
        player->_delegate->audioPlayerDidFinishPlaying(player, true);
    });
}

void AudioFilePlayer::streamingThread()
{
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_quit) {
        if (_playing) serviceLocked();
        // Waiting releases the mutex, which lets the transport calls in. An early wake just costs
        // an extra pass.
        _wakeup.wait_for(lock, kServicePeriod);
    }
}

} // namespace engine
