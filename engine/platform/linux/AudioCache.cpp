/*
 * Decodes one sound file for playback: whole into a single OpenAL buffer or, when the decoded size
 * exceeds kMaxWholeBytes, just its opening chunks for streaming. readDataTask moves _state from
 * LOADING to READY or FAILED, runs play callbacks on its own thread and posts load callbacks to
 * the main thread. Destruction raises a shared flag, which cuts a running decode short and
 * silences a posted function, then waits for the task. A cache must therefore either have its task
 * run or have _skipReadDataTask set, or its destructor never returns.
 */
#include "engine/platform/linux/AudioCache.h"

#include "engine/foundation/Scheduler.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/platform/linux/AudioDecoder.h"
#include "engine/platform/linux/AudioLog.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace engine {
namespace experimental {

namespace {

unsigned int s_nextCacheId = 0;

const char* const kReadDataTaskName = "void engine::experimental::AudioCache::readDataTask(unsigned int)";

} // namespace

AudioCache::AudioCache(Scheduler* scheduler)
    : _destroyed(std::make_shared<std::atomic<bool>>(false))
    , _scheduler(scheduler)
    , _id(++s_nextCacheId)
{
}

AudioCache::~AudioCache()
{
    *_destroyed = true;
    // The task writes to this object's members, so they must outlive it.
    while (!_loadingFinished && !_skipReadDataTask) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // _loadingFinished is set while the task still holds this mutex; taking it here waits until
    // the task has let go.
    std::lock_guard<std::mutex> lock(_readDataTaskMutex);
    if (_state == State::READY) {
        if (_alBufferId != INVALID_AL_BUFFER_ID && alIsBuffer(_alBufferId)) alDeleteBuffers(1, &_alBufferId);
    } else if (!_skipReadDataTask) {
        // A cache dropped before its turn to be read held nothing, and whether its turn had come depends only on
        // how far the decoding threads had got: it is not reported.
        audioLog("W/AudioCache (166): AudioCache (%p), id=%u, buffer isn't ready, state=%d\n",
                 static_cast<void*>(this), _id, static_cast<int>(_state.load()));
    }
    // Non-zero only in streaming mode, the one case where chunks were allocated.
    if (_queBufferFrames != 0) {
        for (char* chunk : _queueBuffers) free(chunk);
    }
}

void AudioCache::readDataTask(unsigned int /*selfId*/)
{
    std::lock_guard<std::mutex> lock(_readDataTaskMutex);
    const TimingTrace::Span span("sound_decode", _fileFullPath);
    _state = State::LOADING;
    AudioDecoder decoder;
    // Success is signalled only by READY. A failed open and the early returns of both readers
    // leave the state at LOADING, which is turned into FAILED below.
    if (decoder.open(_fileFullPath.c_str())) {
        const uint32_t frames = decoder.getTotalFrames();
        const uint32_t rate = decoder.getSampleRate();
        _format = decoder.getChannelCount() > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        _sampleRate = static_cast<int>(rate);
        // For example, 88200 frames at 44100 Hz give 2 seconds.
        _duration = static_cast<float>(frames) / static_cast<float>(rate);
        _totalFrames = frames;
        // 64-bit: a header that claims a huge length must not wrap into a small "whole" size.
        const uint64_t size = static_cast<uint64_t>(frames) * decoder.getBytesPerFrame();
        if (size > kMaxWholeBytes) {
            readStreamingChunks(decoder);
        } else {
            readWholeFile(decoder);
        }
    }
    decoder.close();
    // A failed cache is marked failed before its callbacks run, so a play callback added meanwhile runs at once
    // instead of waiting in a list that is never invoked again.
    if (_state != State::READY) finishFailed();
    // Serves the streaming and failed cases. After a whole-file load the list was already run and
    // emptied, so callbacks do not run twice.
    invokingPlayCallbacks();
    invokingLoadCallbacks();
    // Comes last, because the destructor may go on as soon as it sees this.
    _loadingFinished = true;
}

void AudioCache::finishFailed()
{
    // Keeps addPlayCallback from testing the state halfway through the change.
    std::lock_guard<std::mutex> lock(_playCallbacksMutex);
    // A buffer exists here when it was generated but filling it failed.
    if (_alBufferId != INVALID_AL_BUFFER_ID && alIsBuffer(_alBufferId)) {
        alDeleteBuffers(1, &_alBufferId);
    }
    _alBufferId = INVALID_AL_BUFFER_ID;
    // Published last: whoever sees the final state also sees the fields set before it.
    _state = State::FAILED;
}

void AudioCache::readStreamingChunks(AudioDecoder& decoder)
{
    // Frames per chunk. The decoder has just been opened, so the reads below fill the chunks with
    // consecutive audio from the start of the file.
    _queBufferFrames = static_cast<uint32_t>(decoder.getSampleRate() * kQueueBufferSeconds);
    if (_queBufferFrames == 0) {
        audioLog("E/AudioCache (307): (_queBufferFrames == 0) failed, message: _queBufferFrames == 0");
        return;
    }
    const uint32_t bytes = _queBufferFrames * decoder.getBytesPerFrame();
    for (int i = 0; i < kQueueBufferCount; ++i) {
        _queueBuffers[i] = static_cast<char*>(malloc(bytes));
        _queueBufferSizes[i] = static_cast<int32_t>(bytes);
        decoder.readFixedFrames(_queBufferFrames, _queueBuffers[i]);
    }
    // Set after the chunks are filled, since READY tells other threads that they may use them. No
    // OpenAL buffer is made in this mode.
    _state = State::READY;
}

// Reads past the reported end: some files hold more frames than their header says.
bool AudioCache::collectExtraFrames(AudioDecoder& decoder, uint32_t framesPerRead, std::vector<char>& extra)
{
    if (!decoder.seek(_totalFrames)) {
        audioLog("E/AudioCache (215): (!decoder.seek(totalFrames)) failed, message: AudioDecoder::seek(%u) error\n",
                 _totalFrames);
        return false;
    }
    const uint32_t bytesPerFrame = decoder.getBytesPerFrame();
    std::vector<char> chunk(static_cast<size_t>(framesPerRead) * bytesPerFrame);
    uint32_t got = 0;
    // Reads until the decoder delivers nothing. With a header of 1000 frames, a file holding 1010
    // and 4 bytes per frame, extra ends up with 40 bytes.
    while ((got = decoder.read(framesPerRead, chunk.data())) > 0) {
        extra.insert(extra.end(), chunk.begin(), chunk.begin() + got * bytesPerFrame);
    }
    return true;
}

void AudioCache::readWholeFile(AudioDecoder& decoder)
{
    const uint32_t frames = _totalFrames;
    const uint32_t rate = decoder.getSampleRate();
    const uint32_t bytesPerFrame = decoder.getBytesPerFrame();
    const uint32_t perRead = std::min(frames, static_cast<uint32_t>(rate * kQueueBufferSeconds * kQueueBufferCount));
    std::vector<char> extra;
    // An empty file has perRead 0 and ends as failed.
    if (perRead == 0 || !collectExtraFrames(decoder, perRead, extra)) return;
    const uint32_t extraFrames = static_cast<uint32_t>(extra.size() / bytesPerFrame);
    const uint32_t allFrames = frames + extraFrames;
    _totalFrames = allFrames;
    // Collecting the extra frames left the decoder at the end of the file.
    if (!decoder.seek(0)) {
        audioLog("E/AudioCache (247): (!decoder.seek(0)) failed, message: AudioDecoder::seek(0) failed!");
        return;
    }
    const size_t size = static_cast<size_t>(allFrames) * bytesPerFrame;
    std::vector<char> area(size, 0);
    // The extra frames go behind the reported ones: with 1000 reported frames of 4 bytes and 10
    // extra, they start at byte 4000 of 4040.
    std::copy(extra.begin(), extra.end(), area.begin() + static_cast<size_t>(frames) * bytesPerFrame);
    if (*_destroyed) return;

    _framesRead = decoder.readFixedFrames(std::min(allFrames, perRead), area.data());
    uint32_t remaining = allFrames - _framesRead;
    while (_framesRead < frames && !*_destroyed) {
        // Stops at the reported frame count so the extra tail is not overwritten. With 1000
        // frames, 10 extra and perRead 400, a full first read leaves 610 remaining; the next reads
        // take 400 and then 200, and adding the extra 10 gives 1010.
        const uint32_t toRead = std::min({remaining, perRead, frames - _framesRead});
        const uint32_t got = decoder.read(toRead, area.data() + static_cast<size_t>(_framesRead) * bytesPerFrame);
        if (got == 0) break;
        _framesRead += got;
        remaining -= got;
    }
    // A cache destroyed while decoding ends as failed.
    if (*_destroyed) return;
    // The area was zero-filled, so frames the file did not deliver are silence already.
    _framesRead += extraFrames;

    // Clears an older error so the check below judges only the new buffer.
    alGetError();
    alGenBuffers(1, &_alBufferId);
    ALenum error = alGetError();
    if (error == AL_NO_ERROR) {
        // OpenAL copies the samples, so area may be freed on return.
        alBufferData(_alBufferId, _format, area.data(), static_cast<ALsizei>(size), static_cast<ALsizei>(rate));
        error = alGetError();
    }
    if (error != AL_NO_ERROR) {
        audioLog("E/AudioCache (294): %s: attaching audio to buffer fail: %x\n", kReadDataTaskName, error);
        return;
    }
    _state = State::READY;
    // Waiting plays start now, before the decoder is closed. The state is set first, so a callback
    // added from here on runs at once.
    invokingPlayCallbacks();
}

void AudioCache::addPlayCallback(const std::function<void()>& callback)
{
    // Testing the state and adding to the list happen under one lock, so a callback cannot slip in
    // after the final run and wait forever.
    std::lock_guard<std::mutex> lock(_playCallbacksMutex);
    switch (_state.load()) {
    case State::INITIAL:
    case State::LOADING:
        _playCallbacks.push_back(callback);
        break;
    case State::READY:
    case State::FAILED:
        // Runs with the mutex held: a callback that adds another play callback to this cache would
        // deadlock. It also runs on failure, so it has to check the state itself.
        callback();
        break;
    default:
        audioLog("E/AudioCache (366): Invalid state: %d\n", static_cast<int>(_state.load()));
        break;
    }
}

void AudioCache::invokingPlayCallbacks()
{
    std::lock_guard<std::mutex> lock(_playCallbacksMutex);
    for (auto& callback : _playCallbacks) callback();
    _playCallbacks.clear();
}

void AudioCache::addLoadCallback(const std::function<void(bool)>& callback)
{
    // The load list has no lock. It is emptied on the main thread, so callbacks must be added
    // there too.
    switch (_state.load()) {
    case State::INITIAL:
    case State::LOADING:
        _loadCallbacks.push_back(callback);
        break;
    case State::READY:
        callback(true);
        break;
    case State::FAILED:
        callback(false);
        break;
    default:
        audioLog("E/AudioCache (400): Invalid state: %d\n", static_cast<int>(_state.load()));
        break;
    }
}

void AudioCache::invokingLoadCallbacks()
{
    if (*_destroyed) return;
    std::shared_ptr<std::atomic<bool>> destroyed = _destroyed;
    AudioCache* self = this;
    _scheduler->performFunctionInMainThread([destroyed, self]() {
        // The flag is tested before self is touched, as the cache may have gone while the function
        // was queued.
        if (*destroyed) return;
        // Read once up front, since a callback may destroy the cache.
        const bool ready = self->_state == State::READY;
        // Moved out first: a callback may add another load callback or uncache this very file.
        std::vector<std::function<void(bool)>> callbacks;
        callbacks.swap(self->_loadCallbacks);
        for (auto& callback : callbacks) {
            callback(ready);
            // Once a callback has destroyed the cache, the remaining ones are dropped.
            if (*destroyed) return;
        }
    });
}

} // namespace experimental
} // namespace engine
