/*
 * Shows a movie as a node by polling its pipeline. Each frame update() first works through the
 * waiting notices and then pulls the newest picture into _frame; visit() later uploads it to the
 * sprite's texture, with _frameDirty marking a picture not yet uploaded. play() and pause() only
 * record the wish in _wantPlaying and pass it on, and _state follows when a notice confirms it,
 * whereas stop() changes _state at once. The player owns the pipeline from initWithURI() until its
 * destructor.
 */
#include "engine/platform/linux/NativeMoviePlayer.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace engine {

MovieBackend* MovieBackend::get()
{
    return static_cast<MovieBackend*>(BackendModule::load("libbq7-movie.so", "bq7_movie_backend"));
}

NativeMoviePlayer* NativeMoviePlayer::create(const std::string& uri)
{
    // Checked first because initWithURI() uses the back end without testing it for null.
    if (MovieBackend::get() == nullptr) return nullptr;
    auto* player = new (std::nothrow) NativeMoviePlayer();
    if (player == nullptr || !player->initWithURI(uri)) {
        delete player;
        return nullptr;
    }
    player->autorelease();
    return player;
}

bool NativeMoviePlayer::initWithURI(const std::string& uri)
{
    if (!Node::init()) return false;
    _pipeline = MovieBackend::get()->createPipeline(uri);
    if (_pipeline == nullptr) return false;

    _sprite = Sprite::create();
    if (_sprite == nullptr) return false;
    _sprite->setVisible(false);
    addChild(_sprite);
    Director::getInstance()->getScheduler()->schedulePerFrame([this](float dt) { update(dt); }, this, 0, false);
    return true;
}

NativeMoviePlayer::~NativeMoviePlayer()
{
    // The scheduled lambda holds a bare "this", so it is removed before the pipeline that update()
    // uses is deleted.
    Director::getInstance()->getScheduler()->unscheduleUpdate(this);
    delete _pipeline;
    if (_texture != nullptr) _texture->release();
}

void NativeMoviePlayer::setState(PlaybackState state)
{
    // Repeated notices of the same state stay silent. The new state is stored before the callback,
    // which can therefore read it.
    if (state == _state) return;
    _state = state;
    if (playbackStateDidChange) playbackStateDidChange();
}

void* NativeMoviePlayer::getPipeline() const
{
    return _pipeline->nativeHandle();
}

void NativeMoviePlayer::play()
{
    // Lets handleNotice() tell a pause that was asked for from the paused state passed on the way
    // to playing.
    _wantPlaying = true;
    _pipeline->play();
}

void NativeMoviePlayer::pause()
{
    _wantPlaying = false;
    _pipeline->pause();
}

void NativeMoviePlayer::stop()
{
    _wantPlaying = false;
    // Notices from before the stop (an end of stream among them) no longer describe this player.
    _pipeline->stop();
    // Set directly because no notice would do it: handleNotice() acts only on PLAYING and PAUSED.
    setState(PlaybackState::STOPPED);
}

void NativeMoviePlayer::setCurrentPlaybackTime(float seconds)
{
    // -1 means no seek is waiting. A seek to 12.5 that comes too early leaves 12.5 here, and
    // handleNotice() repeats it once the pipeline reaches PAUSED.
    _pendingSeek = _pipeline->seek(seconds) ? -1.0f : seconds;
}

void NativeMoviePlayer::handleNotice(const MoviePipeline::Notice& notice)
{
    using State = MoviePipeline::State;
    switch (notice.kind) {
    case MoviePipeline::Notice::Kind::STATE_CHANGED:
        if (notice.state == State::PAUSED && _pendingSeek >= 0.0f) setCurrentPlaybackTime(_pendingSeek);
        // Passing through paused on the way to playing is no pause.
        if (notice.state == State::PLAYING && _wantPlaying) setState(PlaybackState::PLAYING);
        if (notice.state == State::PAUSED && notice.pending == State::NONE && !_wantPlaying)
            setState(PlaybackState::PAUSED);
        break;
    case MoviePipeline::Notice::Kind::END_OF_STREAM:
        // _state is left as it is; the end of the movie is told only through this callback.
        if (playbackDidFinish) playbackDidFinish();
        break;
    case MoviePipeline::Notice::Kind::ERROR:
        log("NativeMoviePlayer: playback failed: %s", notice.message.c_str());
        // A movie that cannot play is stopped, not finished. Its owner hears of it even when it had not started
        // (a source that fails, such as a missing remote file, fails before playing).
        if (_state == PlaybackState::STOPPED) {
            // setState() would say nothing here, the state being STOPPED already, so the callback
            // is called directly.
            _wantPlaying = false;
            _pipeline->stop();
            if (playbackStateDidChange) playbackStateDidChange();
        } else {
            stop();
        }
        break;
    }
}

void NativeMoviePlayer::update(float /*dt*/)
{
    MoviePipeline::Notice notice;
    while (_pipeline->nextNotice(notice)) handleNotice(notice);
    // Runs after the notices, because whether a preroll picture is wanted depends on the state
    // they set.
    takeNewestSample();
}

void NativeMoviePlayer::takeNewestSample()
{
    // A paused movie shows its preroll frame (the first one, or the one a seek landed on).
    const bool preroll = _state != PlaybackState::PLAYING && !_frameDirty;
    // A newer decoded picture replaces one still waiting for upload. When there is none, _frame
    // and the video size keep their values.
    if (_pipeline->takeNewestPicture(preroll, _frame, _videoWidth, _videoHeight)) _frameDirty = true;
}

// Full screen takes the design area as it lies on the frame, in points.
void NativeMoviePlayer::layoutInHost(float viewHeight)
{
    if (!_fullscreen) {
        NativeView::layoutInHost(viewHeight);
        return;
    }
    const GLView* view = Director::getInstance()->getOpenGLView();
    if (view == nullptr) return;
    // The viewport is in pixels: 1920 pixels at a scale of 2 make 960 points.
    const float scale = view->getContentScaleFactor();
    const Rect& area = view->getViewPortRect();
    setPosition(Vec2(area.origin.x / scale, area.origin.y / scale));
    setContentSize(Size(area.size.width / scale, area.size.height / scale));
}

Rect NativeMoviePlayer::getPictureRect() const
{
    const Size& box = getContentSize();
    if (_videoWidth <= 0 || _videoHeight <= 0 || _scalingMode == ScalingMode::FILL) return Rect(0, 0, box.width, box.height);
    // The smaller ratio fits the whole picture in the box and keeps its shape. A 1920 x 1080 movie
    // in an 800 x 600 box has ratios 0.417 and 0.556; the first gives 800 x 450, centred with 75
    // above and below.
    const float scale = std::min(box.width / _videoWidth, box.height / _videoHeight);
    const float width = _videoWidth * scale;
    const float height = _videoHeight * scale;
    return Rect((box.width - width) / 2, (box.height - height) / 2, width, height);
}

void NativeMoviePlayer::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags)
{
    if (_frameDirty) {
        // Uploading here and not in update() means that of several pictures arriving between two
        // draws, only the last is uploaded.
        _frameDirty = false;
        (void)showPixels(_sprite, _texture, _frame.data(), _videoWidth, _videoHeight);
    }
    if (_texture != nullptr) {
        const Rect picture = getPictureRect();
        // With the anchor in the corner, the sprite's position is the picture's origin. Position
        // and scale are worked out on each visit, so a changed box, scaling mode or video size
        // takes effect with the next draw.
        _sprite->setAnchorPoint(Vec2(0, 0));
        _sprite->setPosition(picture.origin);
        const Size texture = _texture->getContentSize();
        _sprite->setScale(picture.size.width / texture.width, picture.size.height / texture.height);
    }
    NativeView::visit(renderer, parentTransform, parentFlags);
}

} // namespace engine
