/*
 * Starts, feeds and stops one sound on one OpenAL source. play2d() attaches the cache's shared
 * buffer, or queues three buffers of its own and starts a thread that refills them from the file
 * through its own decoder. destroy() sets _destroyed, waits for loading, for a running start and
 * for the thread, in that order, and then detaches the source. _play2dMutex covers the whole
 * start, while _sleepMutex belongs to the streaming thread's wait.
 */
#include "engine/platform/linux/AudioPlayer.h"

#include "engine/platform/linux/AudioCache.h"
#include "engine/platform/linux/AudioDecoder.h"
#include "engine/platform/linux/AudioLog.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace engine {
namespace experimental {

namespace {

// Incremented before use, so the first id is 1. It is a plain counter: players must be constructed
// one at a time.
unsigned int s_nextPlayerId = 0;

const char* const kPlay2dName = "bool engine::experimental::AudioPlayer::play2d()";

void sleepMilliseconds(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

AudioPlayer::AudioPlayer()
    : _id(++s_nextPlayerId)
{
}

AudioPlayer::~AudioPlayer()
{
    // Must come first: OpenAL refuses to delete buffers that are still attached to a source.
    destroy();
    if (_streaming) alDeleteBuffers(kQueueBufferCount, _streamBuffers);
}

bool AudioPlayer::fail()
{
    _removeByEngine = true;
    return false;
}

bool AudioPlayer::play2d()
{
    std::lock_guard<std::mutex> lock(_play2dMutex);
    if (_cache == nullptr || _cache->getState() != AudioCache::State::READY) {
        audioLog("E/AudioPlayer (176): alBuffer isn't ready for play!");
        return fail();
    }
    // Errors left by other calls on this context must not be taken for this start's.
    alGetError();
    // Detaching leaves the source free to take either a single buffer or a queue.
    alSourcei(_source, AL_BUFFER, 0);
    alSourcef(_source, AL_PITCH, 1.0f);
    alSourcef(_source, AL_GAIN, _volume);
    alSourcei(_source, AL_LOOPING, AL_FALSE);
    // Zero queue frames means the cache holds the whole sound in one buffer, which OpenAL can loop
    // itself. A streamed sound loops by seeking the decoder, so its source must stay non-looping
    // or its buffers would never count as processed.
    if (_cache->_queBufferFrames == 0) {
        if (_loop) alSourcei(_source, AL_LOOPING, AL_TRUE);
    } else if (!fillStreamBuffers()) {
        return fail();
    }
    {
        std::lock_guard<std::mutex> sleepLock(_sleepMutex);
        if (_destroyed) return fail();
        if (_streaming) {
            alSourceQueueBuffers(_source, kQueueBufferCount, _streamBuffers);
            // The thread goes on right after the three chunks the cache holds.
            const unsigned int startFrame = kQueueBufferCount * _cache->_queBufferFrames;
            // With 22050 frames per chunk, for example, the thread starts reading at frame 66150.
            _streamThread = new std::thread(&AudioPlayer::streamingThread, this, startFrame);
        } else {
            alSourcei(_source, AL_BUFFER, static_cast<ALint>(_cache->_alBufferId));
        }
        alSourcePlay(_source);
        // A pause asked for while the data was still on its way: the source holds at its first sample.
        if (_pausePending) alSourcePause(_source);
    }
    // Also catches errors from the alBufferData calls in fillStreamBuffers().
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        audioLog("E/AudioPlayer (237): %s:alSourcePlay error code:%x\n", kPlay2dName, error);
        return fail();
    }
    // Set under _play2dMutex, so a pause request either leaves its flag before the start reads it
    // or finds the player ready.
    _ready = true;
    return true;
}

bool AudioPlayer::fillStreamBuffers()
{
    alGenBuffers(kQueueBufferCount, _streamBuffers);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        audioLog("E/AudioPlayer (207): %s:alGenBuffers error code:%x\n", kPlay2dName, error);
        return false;
    }
    for (int i = 0; i < kQueueBufferCount; ++i) {
        alBufferData(_streamBuffers[i], _cache->_format, _cache->_queueBuffers[i], _cache->_queueBufferSizes[i],
                     _cache->_sampleRate);
    }
    // Set only once the buffer names exist, because the destructor deletes them on the strength of
    // this flag.
    _streaming = true;
    return true;
}

void AudioPlayer::streamingThread(unsigned int offsetFrame)
{
    AudioDecoder decoder;
    char* area = nullptr;
    if (decoder.open(_cache->_fileFullPath.c_str())) {
        const unsigned int queueFrames = _cache->_queBufferFrames;
        area = static_cast<char*>(calloc(queueFrames, decoder.getBytesPerFrame()));
        if (offsetFrame != 0) (void)decoder.seek(offsetFrame);
        bool mustEnd = false;
        while (!_destroyed) {
            ALint state = 0;
            alGetSourcei(_source, AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING) mustEnd = !refillProcessedBuffers(decoder, area, queueFrames);
            std::unique_lock<std::mutex> lock(_sleepMutex);
            if (_destroyed || mustEnd) break;
            // wakeupStreamingThread() notifies without the mutex, so a notification can slip in
            // just before the wait; the 25 ms limit bounds that delay.
            if (!_needWakeup) _sleepCondition.wait_for(lock, std::chrono::milliseconds(25));
            _needWakeup = false;
        }
    }
    decoder.close();
    free(area);
    // Set on each way out, even when the file did not open, because stopStreamingThread() polls
    // it.
    _threadExited = true;
}

// Refills every buffer OpenAL has finished with; false once a non-looping file has run dry.
bool AudioPlayer::refillProcessedBuffers(AudioDecoder& decoder, char* area, unsigned int queueFrames)
{
    ALint processed = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    const float duration = _cache->_duration;
    for (; processed > 0; --processed) {
        float time = _currentTime + AudioCache::kQueueBufferSeconds;
        // With a duration of 10 and chunks of 0.5, for example, 9.8 becomes 10.3, which turns into
        // 0 when looping and 10 otherwise.
        if (time > duration) time = _loop ? 0.0f : duration;
        _currentTime = time;
        uint32_t framesRead = decoder.readFixedFrames(queueFrames, area);
        if (framesRead == 0) {
            // Nothing is unqueued here, so the chunks still queued play to their end.
            if (!_loop) return false;
            (void)decoder.seek(0);
            framesRead = decoder.readFixedFrames(queueFrames, area);
        }
        ALuint buffer = 0;
        // The buffer must leave the queue before it is refilled, since OpenAL rejects new data for
        // a buffer in use.
        alSourceUnqueueBuffers(_source, 1, &buffer);
        alBufferData(buffer, _cache->_format, area, static_cast<ALsizei>(framesRead * decoder.getBytesPerFrame()),
                     static_cast<ALsizei>(decoder.getSampleRate()));
        alSourceQueueBuffers(_source, 1, &buffer);
    }
    return true;
}

bool AudioPlayer::deferPauseUntilStart()
{
    std::lock_guard<std::mutex> lock(_play2dMutex);
    // False tells the caller to pause the source itself.
    if (_ready) return false;
    _pausePending = true;
    return true;
}

bool AudioPlayer::cancelPendingPause()
{
    std::lock_guard<std::mutex> lock(_play2dMutex);
    if (_ready) return false;
    _pausePending = false;
    return true;
}

void AudioPlayer::wakeupStreamingThread()
{
    // Set before notifying, so a thread that is not waiting yet skips its next wait.
    _needWakeup = true;
    _sleepCondition.notify_all();
}

void AudioPlayer::destroy()
{
    // Only the first call does the work; a later one returns at once.
    if (_destroyed.exchange(true)) return;
    const bool neverStarted = _cache != nullptr && _cache->getState() == AudioCache::State::INITIAL;
    if (!neverStarted) {
        while (_cache != nullptr && !_cache->_loadingFinished) sleepMilliseconds(5);
        // Waits for a start that is running on a decoding thread.
        { std::lock_guard<std::mutex> lock(_play2dMutex); }
        // Read only after the lock above, since a running start may still be setting both fields.
        if (_streaming && _streamThread != nullptr) stopStreamingThread();
    }
    // The source must be stopped first, as OpenAL does not let a playing or paused source change
    // its buffer.
    alSourceStop(_source);
    alSourcei(_source, AL_BUFFER, 0);
    _removeByEngine = true;
    _ready = false;
}

void AudioPlayer::stopStreamingThread()
{
    // Relies on destroy() having set _destroyed, which ends the thread's loop.
    while (!_threadExited) {
        _sleepCondition.notify_one();
        sleepMilliseconds(5);
    }
    if (_streamThread->joinable()) _streamThread->join();
    delete _streamThread;
    _streamThread = nullptr;
    // Stopping marks every queued buffer processed at once; waiting for them to play out could stall
    // the main thread, or hang for good while the device is paused.
    alSourceStop(_source);
    ALint processed = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    ALuint buffers[kQueueBufferCount];
    if (processed > 0) alSourceUnqueueBuffers(_source, std::min(processed, kQueueBufferCount), buffers);
}

} // namespace experimental
} // namespace engine
