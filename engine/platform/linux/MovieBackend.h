// engine::MovieBackend: what the movie player asks of its media framework (GStreamer's playbin, in the module
// "libbq7-movie.so", loaded on the first movie). Nothing here names the framework's own types.
#pragma once

#include "engine/platform/linux/BackendModule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// One playing movie: its pictures are pulled, its notices polled, never waited for.
class MoviePipeline {
public:
    // The framework's own states, in order.
    enum class State { NONE = 0, STOPPED = 1, READY = 2, PAUSED = 3, PLAYING = 4 };

    struct Notice {
        enum class Kind { STATE_CHANGED, END_OF_STREAM, ERROR };
        Kind kind = Kind::STATE_CHANGED;
        // STATE_CHANGED: the state reached and the one still to come (NONE when it has settled).
        State state = State::NONE;
        State pending = State::NONE;
        // ERROR: what went wrong.
        std::string message;
    };

    virtual ~MoviePipeline() = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    // Back to the start; notices queued before the stop are dropped.
    virtual void stop() = 0;
    // False when the movie is not ready to seek yet.
    virtual bool seek(float seconds) = 0;
    // The next notice about the whole movie, without waiting; false when there is none.
    virtual bool nextNotice(Notice& notice) = 0;
    // The newest decoded picture as RGBA rows, top first, dropping older ones; with preroll, the picture a
    // paused movie holds when no newer one came. False when there is none.
    virtual bool takeNewestPicture(bool preroll, std::vector<uint8_t>& rgba, int& width, int& height) = 0;
    // The framework's pipeline object, for the platform layer's own use.
    virtual void* nativeHandle() const = 0;
};

class MovieBackend {
public:
    // The back end, loading its module on first use; null (logged) when it cannot be loaded or started.
    static MovieBackend* get();

    // A pipeline for the URI (file:, http:, ...), with the audio output found on this machine, else one that
    // keeps the clock and drops the sound; null (logged) when the framework lacks what it needs.
    virtual MoviePipeline* createPipeline(const std::string& uri) = 0;

protected:
    virtual ~MovieBackend() = default;
};

} // namespace engine

// The module's entry: the MovieBackend, or null when the framework cannot start.
BQ_BACKEND_ENTRY void* bq7_movie_backend(engine::BackendLogFunction log);
