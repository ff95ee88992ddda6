// UIVideoViewWrapper: the platform side of a video player: it owns the movie player shown over the GL view at
// a given rectangle and turns its notices into play events for its owner.
#pragma once

#include "engine/foundation/Ref.h"

#include <string>

namespace engine {

class NativeMoviePlayer;

// What owns a wrapper: a video widget with an onPlayEvent operation.
class VideoPlayEventListener {
public:
    // Play events: 0 playing, 1 paused, 2 stopped, 3 completed.
    enum PlayEvent { PLAYING = 0, PAUSED = 1, STOPPED = 2, COMPLETED = 3 };
    virtual ~VideoPlayEventListener() = default;
    virtual void onPlayEvent(int event) = 0;
};

class UIVideoViewWrapper : public Ref {
public:
    // Source kinds of setURL.
    static constexpr int SOURCE_URL = 1;

    // A wrapper that reports to the owner (not retained); autoreleased.
    static UIVideoViewWrapper* create(VideoPlayEventListener* owner);
    ~UIVideoViewWrapper() override;

    // Kind 1 streams a URL; any other kind plays a local file. Replaces the player.
    void setURL(int sourceKind, const std::string& path);
    // The player's frame in platform points, kept for the next player too.
    void setFrame(int left, int top, int width, int height);
    void play();
    void pause();
    // Plays only a paused player.
    void resume();
    void stop();
    void seekTo(float seconds);
    void setVisible(bool visible);
    // Fit inside the frame keeping the picture's shape, or stretch to fill it; kept for the next player too.
    void setKeepRatioEnabled(bool enabled);
    void setFullScreenEnabled(bool enabled);
    bool isFullScreenEnabled() const;

    NativeMoviePlayer* moviePlayer() const { return _moviePlayer; }
    void setMoviePlayer(NativeMoviePlayer* player);

private:
    explicit UIVideoViewWrapper(VideoPlayEventListener* owner) : _videoPlayer(owner) {}
    // Stops observing, stops and removes the player, and lets it go.
    void dismantlePlayer();
    void videoFinished();
    void playStateChange();

    int _left = 0;
    int _top = 0;
    int _width = 0;
    int _height = 0;
    bool _keepRatioEnabled = false;
    VideoPlayEventListener* _videoPlayer = nullptr;
    NativeMoviePlayer* _moviePlayer = nullptr;
};

} // namespace engine
