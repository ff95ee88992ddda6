/*
 * Holds at most one native movie player and passes commands on to it; a command that finds no
 * player does nothing beyond storing the frame or the ratio choice. setURL builds a fresh player
 * and connects its two callbacks, which come back through videoFinished and playStateChange as
 * play events for the owner. Those callbacks capture the wrapper as a raw pointer, so
 * dismantlePlayer has to clear them before the player is let go.
 */
#include "engine/platform/linux/UIVideoViewWrapper.h"

#include "engine/platform/linux/FileURL.h"
#include "engine/platform/linux/NativeMoviePlayer.h"

#include <new>

namespace engine {

UIVideoViewWrapper* UIVideoViewWrapper::create(VideoPlayEventListener* owner)
{
    auto* wrapper = new (std::nothrow) UIVideoViewWrapper(owner);
    if (wrapper != nullptr) wrapper->autorelease();
    return wrapper;
}

UIVideoViewWrapper::~UIVideoViewWrapper()
{
    // Must run before the members go away, because the player's callbacks still point at this
    // wrapper.
    dismantlePlayer();
    _videoPlayer = nullptr;
}

void UIVideoViewWrapper::setMoviePlayer(NativeMoviePlayer* player)
{
    // Retaining the new player before releasing the old one keeps it alive when both are the same
    // object. Only the reference changes here; callbacks and the view are left to setURL and
    // dismantlePlayer.
    if (player != nullptr) player->retain();
    if (_moviePlayer != nullptr) _moviePlayer->release();
    _moviePlayer = player;
}

void UIVideoViewWrapper::dismantlePlayer()
{
    if (_moviePlayer == nullptr) return;
    // Cleared before stop(), so that a state change caused by the stop does not reach the owner as
    // a STOPPED event while a player is being replaced or destroyed.
    _moviePlayer->playbackDidFinish = nullptr;
    _moviePlayer->playbackStateDidChange = nullptr;
    _moviePlayer->stop();
    _moviePlayer->removeFromSuperview();
    setMoviePlayer(nullptr);
}

void UIVideoViewWrapper::setURL(int sourceKind, const std::string& path)
{
    dismantlePlayer();
    setMoviePlayer(NativeMoviePlayer::create(sourceKind == SOURCE_URL ? path : fileURL(path)));
    // Without a player the wrapper stays usable: later commands find null and return.
    if (_moviePlayer == nullptr) return;
    _moviePlayer->setScalingMode(_keepRatioEnabled ? NativeMoviePlayer::ScalingMode::ASPECT_FIT
                                                   : NativeMoviePlayer::ScalingMode::FILL);
    NativeViewHost::getInstance()->addSubview(_moviePlayer);
    // Connected last, so the set-up steps above cannot raise play events.
    _moviePlayer->playbackDidFinish = [this] { videoFinished(); };
    _moviePlayer->playbackStateDidChange = [this] { playStateChange(); };
}

void UIVideoViewWrapper::setFrame(int left, int top, int width, int height)
{
    _left = left;
    _top = top;
    _width = width;
    _height = height;
    if (_moviePlayer != nullptr) _moviePlayer->setFrame(Rect(left, top, width, height));
}

void UIVideoViewWrapper::play()
{
    if (_moviePlayer == nullptr) return;
    // Applies the stored frame, since setURL does not. After setFrame(10, 20, 320, 180) with no
    // player, the next player gets that rectangle here.
    _moviePlayer->setFrame(Rect(_left, _top, _width, _height));
    _moviePlayer->play();
}

void UIVideoViewWrapper::pause()
{
    if (_moviePlayer != nullptr) _moviePlayer->pause();
}

void UIVideoViewWrapper::resume()
{
    // A stopped player is not restarted by this; that takes play().
    if (_moviePlayer != nullptr && _moviePlayer->getPlaybackState() == NativeMoviePlayer::PlaybackState::PAUSED)
        _moviePlayer->play();
}

void UIVideoViewWrapper::stop()
{
    if (_moviePlayer != nullptr) _moviePlayer->stop();
}

void UIVideoViewWrapper::seekTo(float seconds)
{
    if (_moviePlayer != nullptr) _moviePlayer->setCurrentPlaybackTime(seconds);
}

void UIVideoViewWrapper::setVisible(bool visible)
{
    if (_moviePlayer != nullptr) _moviePlayer->setHidden(!visible);
}

void UIVideoViewWrapper::setKeepRatioEnabled(bool enabled)
{
    _keepRatioEnabled = enabled;
    if (_moviePlayer != nullptr)
        _moviePlayer->setScalingMode(enabled ? NativeMoviePlayer::ScalingMode::ASPECT_FIT
                                             : NativeMoviePlayer::ScalingMode::FILL);
}

void UIVideoViewWrapper::setFullScreenEnabled(bool enabled)
{
    if (_moviePlayer != nullptr) _moviePlayer->setFullscreen(enabled);
}

bool UIVideoViewWrapper::isFullScreenEnabled() const
{
    return _moviePlayer != nullptr && _moviePlayer->isFullscreen();
}

void UIVideoViewWrapper::videoFinished()
{
    // A finish notice that arrives in the STOPPED state is not a completion, so the owner gets no
    // COMPLETED for it.
    if (_videoPlayer != nullptr && _moviePlayer->getPlaybackState() != NativeMoviePlayer::PlaybackState::STOPPED)
        _videoPlayer->onPlayEvent(VideoPlayEventListener::COMPLETED);
}

void UIVideoViewWrapper::playStateChange()
{
    if (_videoPlayer == nullptr) return;
    // A state other than these three raises no event.
    switch (_moviePlayer->getPlaybackState()) {
    case NativeMoviePlayer::PlaybackState::STOPPED:
        _videoPlayer->onPlayEvent(VideoPlayEventListener::STOPPED);
        break;
    case NativeMoviePlayer::PlaybackState::PLAYING:
        _videoPlayer->onPlayEvent(VideoPlayEventListener::PLAYING);
        break;
    case NativeMoviePlayer::PlaybackState::PAUSED:
        _videoPlayer->onPlayEvent(VideoPlayEventListener::PAUSED);
        break;
    }
}

} // namespace engine
