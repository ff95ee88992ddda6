// engine::AudioFilePlayer: plays one sound file once or in loops on an OpenAL source of its own, streaming it
// through the audio decoder; it stands where the platform's file audio player is.
//
// Main-thread object: its delegate hears of the end of playback (on the main thread, in a scheduler update) and of
// audio-session interruptions, which pause it.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/platform/linux/AudioDecoder.h"
#include "engine/platform/linux/AudioSession.h"

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class AudioFilePlayer;
class Scheduler;

class AudioFilePlayerDelegate {
public:
    virtual ~AudioFilePlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AudioFilePlayer* player, bool successfully) = 0;
    virtual void audioPlayerBeginInterruption(AudioFilePlayer* player) = 0;
    virtual void audioPlayerEndInterruption(AudioFilePlayer* player) = 0;
};

class AudioFilePlayer : public Ref, public experimental::AudioSessionObserver {
public:
    static constexpr int kQueueBufferCount = 3;

    // A player of the file on a source of the current OpenAL context; null when the file cannot be decoded or no
    // source can be made. Autoreleased.
    static AudioFilePlayer* create(const std::string& path);
    ~AudioFilePlayer() override;

    // Queues the first data so that play starts at once.
    bool prepareToPlay();
    // Plays from the current time; false when there is nothing to play.
    bool play();
    // Holds at the current time.
    void pause();
    // Stops, keeping the current time.
    void stop();
    bool isPlaying() const;
    double getCurrentTime() const;
    void setCurrentTime(double seconds);
    double getDuration() const;
    float getVolume() const { return _volume; }
    void setVolume(float volume);
    // Further rounds after the first; negative loops for ever.
    long getNumberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(long loops);
    // Not retained.
    void setDelegate(AudioFilePlayerDelegate* delegate) { _delegate = delegate; }

    // An interruption pauses a playing player until it ends; the delegate hears of both.
    void handleInterruption(experimental::AudioSessionNotification name, int interruptionType) override;

private:
    AudioFilePlayer() = default;
    bool init(const std::string& path);
    void streamingThread();
    // The rest need _mutex held.
    bool prepareLocked();
    void dropQueueLocked();
    bool fillBufferLocked(ALuint buffer);
    void serviceLocked();
    uint32_t currentFrameLocked() const;

    experimental::AudioDecoder _decoder;
    ALuint _source = 0;
    ALuint _buffers[kQueueBufferCount] = {};
    bool _haveSource = false;
    uint32_t _chunkFrames = 0;
    std::vector<char> _chunk;

    mutable std::mutex _mutex;
    std::condition_variable _wakeup;
    std::thread _thread;
    bool _quit = false;
    bool _playing = false;
    bool _prepared = false;
    bool _drained = false;
    bool _interrupted = false;
    // Where play starts when nothing is queued, and the next frame the decoder reads.
    uint32_t _positionFrame = 0;
    uint32_t _readFrame = 0;
    // Start frames of the queued buffers, oldest first.
    std::deque<uint32_t> _queueStarts;
    long _numberOfLoops = 0;
    long _loopsLeft = 0;
    float _volume = 1.0f;

    AudioFilePlayerDelegate* _delegate = nullptr;
    // The director's, taken on the main thread; the streaming thread queues the end of playback on it.
    Scheduler* _scheduler = nullptr;
    // Cleared when the player goes, so a finish queued for the main thread finds no player.
    std::shared_ptr<std::atomic<AudioFilePlayer*>> _self;
};

} // namespace engine
