// engine::NativeMoviePlayer: a movie played by the media back end (MovieBackend), its frames shown over the GL
// view as a texture, with the playback states and finish notice of a platform movie player.
//
// The pipeline runs on the framework's threads; its notices are read and the newest frame taken once per frame
// on the main thread, never blocking, so every notice arrives on the main thread.
#pragma once

#include "engine/platform/linux/MovieBackend.h"
#include "engine/platform/linux/NativeViewHost.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Sprite;
class Texture2D;

class NativeMoviePlayer : public NativeView {
public:
    enum class PlaybackState { STOPPED = 0, PLAYING = 1, PAUSED = 2 };
    // Aspect fit keeps the picture's shape inside the frame (bars stay clear); fill stretches it.
    enum class ScalingMode { ASPECT_FIT = 1, FILL = 3 };

    // A player for the URI (file:, http:, ...); null (logged) when the media back end or what it needs is
    // missing. Sound goes to the machine's audio output, or is dropped where none opens.
    static NativeMoviePlayer* create(const std::string& uri);
    ~NativeMoviePlayer() override;

    void play();
    void pause() override;
    // Back to the start; the state is stopped at once and a finish still queued is no longer one.
    void stop();
    PlaybackState getPlaybackState() const { return _state; }
    // Applied once the movie is ready when it is not yet.
    void setCurrentPlaybackTime(float seconds);
    void setScalingMode(ScalingMode mode) { _scalingMode = mode; }
    ScalingMode getScalingMode() const { return _scalingMode; }
    // Full screen covers the design area, whatever the frame says.
    void setFullscreen(bool fullscreen) { _fullscreen = fullscreen; }
    bool isFullscreen() const { return _fullscreen; }

    // Told after every change of the playback state, and when the movie ended by itself; a movie that fails is
    // stopped, and told as a change to stopped even when it was stopped already.
    std::function<void()> playbackStateDidChange;
    std::function<void()> playbackDidFinish;

    // The framework's pipeline (a GstElement), for the platform layer's own use.
    void* getPipeline() const;
    // Size of the last frame shown, in pixels; 0 x 0 before the first.
    int getVideoWidth() const { return _videoWidth; }
    int getVideoHeight() const { return _videoHeight; }
    // Where the picture lands inside the frame, in points from the frame's bottom-left.
    Rect getPictureRect() const;

    // Reads the bus and takes the newest frame; the scheduler calls it every frame.
    void update(float dt) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using Node::visit;

protected:
    void layoutInHost(float viewHeight) override;

private:
    NativeMoviePlayer() = default;
    bool initWithURI(const std::string& uri);
    void setState(PlaybackState state);
    void takeNewestSample();
    void handleNotice(const MoviePipeline::Notice& notice);

    MoviePipeline* _pipeline = nullptr;
    // The state the player was asked for, which bus notices must agree with.
    PlaybackState _state = PlaybackState::STOPPED;
    bool _wantPlaying = false;
    float _pendingSeek = -1.0f;
    ScalingMode _scalingMode = ScalingMode::FILL;
    bool _fullscreen = false;

    std::vector<uint8_t> _frame;
    int _videoWidth = 0;
    int _videoHeight = 0;
    bool _frameDirty = false;
    Sprite* _sprite = nullptr;
    Texture2D* _texture = nullptr;
};

} // namespace engine
