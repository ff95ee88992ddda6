#include "engine/platform/linux/NativeMoviePlayer.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Sprite.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace engine {

namespace {

// GStreamer starts once per process; false (logged once) when it cannot.
bool startGStreamer()
{
    static const bool started = [] {
        GError* error = nullptr;
        if (gst_init_check(nullptr, nullptr, &error)) return true;
        log("NativeMoviePlayer: GStreamer cannot start: %s", error != nullptr ? error->message : "unknown error");
        g_clear_error(&error);
        return false;
    }();
    return started;
}

} // namespace

NativeMoviePlayer* NativeMoviePlayer::create(const std::string& uri)
{
    if (!startGStreamer()) return nullptr;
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
    _pipeline = gst_element_factory_make("playbin", nullptr);
    _sink = gst_element_factory_make("appsink", nullptr);
    if (_pipeline == nullptr || _sink == nullptr) {
        log("NativeMoviePlayer: GStreamer has no %s element", _pipeline == nullptr ? "playbin" : "appsink");
        if (_sink != nullptr) gst_object_unref(_sink);
        _sink = nullptr;
        return false;
    }
    gst_object_ref_sink(_pipeline);
    gst_object_ref(_sink); // one for us, the sunk one for playbin
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=RGBA");
    // Only the newest frame matters: older ones are dropped rather than queued.
    g_object_set(_sink, "caps", caps, "max-buffers", 2, "drop", TRUE, "sync", TRUE, nullptr);
    gst_caps_unref(caps);
    g_object_set(_pipeline, "uri", uri.c_str(), "video-sink", _sink, nullptr);

    _sprite = Sprite::create();
    if (_sprite == nullptr) return false;
    _sprite->setVisible(false);
    addChild(_sprite);
    Director::getInstance()->getScheduler()->schedulePerFrame([this](float dt) { update(dt); }, this, 0, false);
    return true;
}

NativeMoviePlayer::~NativeMoviePlayer()
{
    Director::getInstance()->getScheduler()->unscheduleUpdate(this);
    if (_pipeline != nullptr) {
        gst_element_set_state(_pipeline, GST_STATE_NULL);
        gst_object_unref(_pipeline);
    }
    if (_sink != nullptr) gst_object_unref(_sink);
    if (_texture != nullptr) _texture->release();
}

void NativeMoviePlayer::setState(PlaybackState state)
{
    if (state == _state) return;
    _state = state;
    if (playbackStateDidChange) playbackStateDidChange();
}

void NativeMoviePlayer::play()
{
    _wantPlaying = true;
    gst_element_set_state(_pipeline, GST_STATE_PLAYING);
}

void NativeMoviePlayer::pause()
{
    _wantPlaying = false;
    gst_element_set_state(_pipeline, GST_STATE_PAUSED);
}

void NativeMoviePlayer::stop()
{
    _wantPlaying = false;
    gst_element_set_state(_pipeline, GST_STATE_READY);
    // Notices from before the stop (an end of stream among them) no longer describe this player.
    GstBus* bus = gst_element_get_bus(_pipeline);
    gst_bus_set_flushing(bus, TRUE);
    gst_bus_set_flushing(bus, FALSE);
    gst_object_unref(bus);
    setState(PlaybackState::STOPPED);
}

void NativeMoviePlayer::setCurrentPlaybackTime(float seconds)
{
    GstState current = GST_STATE_NULL;
    gst_element_get_state(_pipeline, &current, nullptr, 0);
    const bool ready = current >= GST_STATE_PAUSED &&
                       gst_element_seek_simple(_pipeline, GST_FORMAT_TIME,
                                               static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                                               static_cast<gint64>(std::max(0.0f, seconds) * GST_SECOND));
    _pendingSeek = ready ? -1.0f : seconds;
}

void NativeMoviePlayer::handleMessage(void* data)
{
    GstMessage* message = static_cast<GstMessage*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_STATE_CHANGED: {
        if (GST_MESSAGE_SRC(message) != GST_OBJECT(_pipeline)) break;
        GstState oldState, newState, pending;
        gst_message_parse_state_changed(message, &oldState, &newState, &pending);
        if (newState == GST_STATE_PAUSED && _pendingSeek >= 0.0f) setCurrentPlaybackTime(_pendingSeek);
        // Passing through paused on the way to playing is no pause.
        if (newState == GST_STATE_PLAYING && _wantPlaying) setState(PlaybackState::PLAYING);
        if (newState == GST_STATE_PAUSED && pending == GST_STATE_VOID_PENDING && !_wantPlaying)
            setState(PlaybackState::PAUSED);
        break;
    }
    case GST_MESSAGE_EOS:
        if (playbackDidFinish) playbackDidFinish();
        break;
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        log("NativeMoviePlayer: playback failed: %s", error != nullptr ? error->message : "unknown error");
        g_clear_error(&error);
        // A movie that cannot play is stopped, not finished.
        stop();
        break;
    }
    default:
        break;
    }
}

void NativeMoviePlayer::update(float /*dt*/)
{
    GstBus* bus = gst_element_get_bus(_pipeline);
    while (GstMessage* message = gst_bus_pop(bus)) {
        handleMessage(message);
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    takeNewestSample();
}

void NativeMoviePlayer::takeNewestSample()
{
    GstSample* newest = nullptr;
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(_sink), 0)) {
        if (newest != nullptr) gst_sample_unref(newest);
        newest = sample;
    }
    // A paused movie shows its preroll frame (the first one, or the one a seek landed on).
    if (newest == nullptr && _state != PlaybackState::PLAYING && !_frameDirty)
        newest = gst_app_sink_try_pull_preroll(GST_APP_SINK(_sink), 0);
    if (newest == nullptr) return;
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(newest);
    GstMapInfo map;
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(newest)) && buffer != nullptr &&
        gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const int width = GST_VIDEO_INFO_WIDTH(&info);
        const int height = GST_VIDEO_INFO_HEIGHT(&info);
        const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
        if (width > 0 && height > 0 && map.size >= static_cast<size_t>(stride) * height) {
            _frame.resize(static_cast<size_t>(width) * height * 4);
            for (int y = 0; y < height; ++y)
                std::memcpy(_frame.data() + static_cast<size_t>(y) * width * 4, map.data + static_cast<size_t>(y) * stride,
                            static_cast<size_t>(width) * 4);
            _videoWidth = width;
            _videoHeight = height;
            _frameDirty = true;
        }
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(newest);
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
    const float scale = view->getContentScaleFactor();
    const Rect& area = view->getViewPortRect();
    setPosition(Vec2(area.origin.x / scale, area.origin.y / scale));
    setContentSize(Size(area.size.width / scale, area.size.height / scale));
}

Rect NativeMoviePlayer::getPictureRect() const
{
    const Size& box = getContentSize();
    if (_videoWidth <= 0 || _videoHeight <= 0 || _scalingMode == ScalingMode::FILL) return Rect(0, 0, box.width, box.height);
    const float scale = std::min(box.width / _videoWidth, box.height / _videoHeight);
    const float width = _videoWidth * scale;
    const float height = _videoHeight * scale;
    return Rect((box.width - width) / 2, (box.height - height) / 2, width, height);
}

void NativeMoviePlayer::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags)
{
    if (_frameDirty) {
        _frameDirty = false;
        (void)showPixels(_sprite, _texture, _frame.data(), _videoWidth, _videoHeight);
    }
    if (_texture != nullptr) {
        const Rect picture = getPictureRect();
        _sprite->setAnchorPoint(Vec2(0, 0));
        _sprite->setPosition(picture.origin);
        const Size texture = _texture->getContentSize();
        _sprite->setScale(picture.size.width / texture.width, picture.size.height / texture.height);
    }
    NativeView::visit(renderer, parentTransform, parentFlags);
}

} // namespace engine
