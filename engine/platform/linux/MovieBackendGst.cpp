// The movie back end over GStreamer: playbin decodes into an appsink that the player pulls RGBA pictures from.
// Built as the module "libbq7-movie.so", so GStreamer is mapped only once a movie is made.
#include "engine/platform/linux/MovieBackend.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace engine {

namespace {

// The host's log callback, handed over in bq7_movie_backend(); while it is null, logLine() drops
// its text.
BackendLogFunction s_log = nullptr;
// playbin's GST_PLAY_FLAG_DOWNLOAD (progressive download), which no public header names.
constexpr guint kPlayFlagDownload = 0x80;

void logLine(const std::string& line)
{
    if (s_log != nullptr) s_log(line.c_str());
}

// GStreamer's NULL state maps to STOPPED, not NONE, because NONE is kept for "no state" in a
// notice.
MoviePipeline::State stateOf(GstState state)
{
    switch (state) {
    case GST_STATE_NULL:
        return MoviePipeline::State::STOPPED;
    case GST_STATE_READY:
        return MoviePipeline::State::READY;
    case GST_STATE_PAUSED:
        return MoviePipeline::State::PAUSED;
    case GST_STATE_PLAYING:
        return MoviePipeline::State::PLAYING;
    default:
        return MoviePipeline::State::NONE;
    }
}

// The element autoaudiosink settled on; its own stand-in for "nothing opens" is a fakesink.
bool choseOnlyAStandIn(GstElement* autoSink)
{
    bool fake = true;
    GstIterator* children = gst_bin_iterate_elements(GST_BIN(autoSink));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
        GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
        if (factory != nullptr && std::strcmp(GST_OBJECT_NAME(factory), "fakesink") != 0) fake = false;
        // The value holds a reference to the child; resetting drops it and readies the value for
        // the next step.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(children);
    return fake;
}

// The machine's audio output, already open; null when none opens here.
GstElement* findAudioOutput()
{
    GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr);
    if (sink == nullptr) return nullptr;
    // A new element's reference is floating. Sinking it makes it ours, so the unref below frees
    // the element on failure, and on success the caller receives one reference to give back.
    gst_object_ref_sink(sink);
    // autoaudiosink picks its real sink while going to READY, so the state change has to come
    // before its children are examined.
    if (gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE && !choseOnlyAStandIn(sink))
        return sink;
    // An element must be back in the NULL state before its last reference goes.
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
    return nullptr;
}

// Where no audio output opens, the sound is dropped at the pace of the clock, so pictures keep their time.
GstElement* makeAudioSink()
{
    if (GstElement* output = findAudioOutput()) return output;
    // Static, so the message appears once and not for every movie.
    static bool logged = false;
    if (!logged) {
        logged = true;
        logLine("NativeMoviePlayer: no audio output opens here; movies play their pictures without sound");
    }
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (sink == nullptr) return nullptr;
    gst_object_ref_sink(sink);
    // A fakesink does not follow the clock by default and would swallow the sound as fast as it is
    // decoded.
    g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

// One playbin with an appsink for its pictures, holding a reference to each. Commands go in as
// state changes, which GStreamer carries out on its own threads; results come back through the bus
// as notices and through the appsink as samples. Both are polled with no waiting, so the player
// can ask in every frame.
class GstMoviePipeline : public MoviePipeline {
public:
    ~GstMoviePipeline() override
    {
        // Going to NULL stops the streaming threads before the references are dropped. Either
        // pointer may be null when init() failed to make its element.
        if (_pipeline != nullptr) {
            gst_element_set_state(_pipeline, GST_STATE_NULL);
            gst_object_unref(_pipeline);
        }
        if (_sink != nullptr) gst_object_unref(_sink);
    }

    bool init(const std::string& uri)
    {
        _pipeline = gst_element_factory_make("playbin", nullptr);
        _sink = gst_element_factory_make("appsink", nullptr);
        if (_pipeline == nullptr || _sink == nullptr) {
            logLine(std::string("NativeMoviePlayer: GStreamer has no ") + (_pipeline == nullptr ? "playbin" : "appsink") +
                    " element");
            return false;
        }
        gst_object_ref_sink(_pipeline);
        gst_object_ref(_sink); // one for us, the sunk one for playbin
        // Accepting only RGBA makes playbin convert whatever the movie holds, so
        // takeNewestPicture() can count on 4 bytes per pixel.
        GstCaps* caps = gst_caps_from_string("video/x-raw,format=RGBA");
        // Only the newest frame matters: older ones are dropped rather than queued.
        g_object_set(_sink, "caps", caps, "max-buffers", 2, "drop", TRUE, "sync", TRUE, nullptr);
        gst_caps_unref(caps);
        g_object_set(_pipeline, "uri", uri.c_str(), "video-sink", _sink, nullptr);
        // A movie from the network is downloaded into a file as it plays, which the demuxer reads like a local
        // one: a demuxer fed a stream instead seeks it to find the duration and back, and a decoder starting
        // during that flush can fail the whole movie.
        if (!gst_uri_has_protocol(uri.c_str(), "file")) {
            // The current flags are read first and added to, since writing the download flag alone
            // would switch off playbin's other ones, such as video and audio.
            guint flags = 0;
            g_object_get(_pipeline, "flags", &flags, nullptr);
            g_object_set(_pipeline, "flags", flags | kPlayFlagDownload, nullptr);
        }
        // With no sink to offer, playbin keeps its own choice. Otherwise it takes its own
        // reference, and ours is given back.
        if (GstElement* audio = makeAudioSink()) {
            g_object_set(_pipeline, "audio-sink", audio, nullptr);
            gst_object_unref(audio);
        }
        return true;
    }

    // Only requests the state. Reaching it, or failing to, shows up later through nextNotice().
    void play() override { gst_element_set_state(_pipeline, GST_STATE_PLAYING); }
    void pause() override { gst_element_set_state(_pipeline, GST_STATE_PAUSED); }

    void stop() override
    {
        // READY gives up the stream and its position, so the next play() begins at the start,
        // while the pipeline remains usable.
        gst_element_set_state(_pipeline, GST_STATE_READY);
        GstBus* bus = gst_element_get_bus(_pipeline);
        // Flushing discards the queued messages and refuses new ones, so it must be switched off
        // again or no later notice would arrive.
        gst_bus_set_flushing(bus, TRUE);
        gst_bus_set_flushing(bus, FALSE);
        gst_object_unref(bus);
    }

    bool seek(float seconds) override
    {
        GstState current = GST_STATE_NULL;
        // A timeout of 0 reads the state as it is now instead of waiting for a change in progress.
        gst_element_get_state(_pipeline, &current, nullptr, 0);
        // Below PAUSED there is no stream to seek in, and false tells the player to try again
        // later. Negative times become 0, and 2.5 seconds becomes 2500000000 ns. The seek goes to
        // a key frame, so the picture may lie somewhat off the time asked for.
        return current >= GST_STATE_PAUSED &&
               gst_element_seek_simple(_pipeline, GST_FORMAT_TIME,
                                       static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                                       static_cast<gint64>(std::max(0.0f, seconds) * GST_SECOND));
    }

    bool nextNotice(Notice& notice) override
    {
        GstBus* bus = gst_element_get_bus(_pipeline);
        bool found = false;
        // Messages that readNotice() turns down are passed over, so false means the bus is empty,
        // not that an uninteresting message was next.
        while (!found) {
            GstMessage* message = gst_bus_pop(bus);
            if (message == nullptr) break;
            found = readNotice(message, notice);
            gst_message_unref(message);
        }
        gst_object_unref(bus);
        return found;
    }

    bool takeNewestPicture(bool preroll, std::vector<uint8_t>& rgba, int& width, int& height) override
    {
        // Each sample pulled carries a reference. The older one is released as soon as a newer one
        // appears, leaving at most one to release at the end.
        GstSample* newest = nullptr;
        while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(_sink), 0)) {
            if (newest != nullptr) gst_sample_unref(newest);
            newest = sample;
        }
        // appsink hands out a preroll sample once, so a paused movie does not copy the same
        // picture in every frame.
        if (newest == nullptr && preroll) newest = gst_app_sink_try_pull_preroll(GST_APP_SINK(_sink), 0);
        if (newest == nullptr) return false;
        bool taken = false;
        GstVideoInfo info;
        GstBuffer* buffer = gst_sample_get_buffer(newest);
        GstMapInfo map;
        // The mapping comes last, after the null check on the buffer, so the unmap inside the
        // block always has a mapping to undo.
        if (gst_video_info_from_caps(&info, gst_sample_get_caps(newest)) && buffer != nullptr &&
            gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const int w = GST_VIDEO_INFO_WIDTH(&info);
            const int h = GST_VIDEO_INFO_HEIGHT(&info);
            const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
            // The buffer must hold every row before it is read. Rows are copied singly because the
            // stride may exceed the pixels: at width 100 and stride 512, 400 bytes of each row are
            // kept. The caller's pixels, width and height change only here, together, so a false
            // return leaves the earlier picture intact.
            if (w > 0 && h > 0 && map.size >= static_cast<size_t>(stride) * h) {
                rgba.resize(static_cast<size_t>(w) * h * 4);
                for (int y = 0; y < h; ++y)
                    std::memcpy(rgba.data() + static_cast<size_t>(y) * w * 4, map.data + static_cast<size_t>(y) * stride,
                                static_cast<size_t>(w) * 4);
                width = w;
                height = h;
                taken = true;
            }
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(newest);
        return taken;
    }

    // Lent without an added reference; it is valid only while this object lives.
    void* nativeHandle() const override { return _pipeline; }

private:
    // Notices about the whole pipeline; its elements' own state changes are skipped.
    bool readNotice(GstMessage* message, Notice& notice)
    {
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_STATE_CHANGED: {
            // Every element inside playbin posts its own state changes, and only the pipeline's
            // describe the movie.
            if (GST_MESSAGE_SRC(message) != GST_OBJECT(_pipeline)) return false;
            GstState oldState, newState, pending;
            gst_message_parse_state_changed(message, &oldState, &newState, &pending);
            notice.kind = Notice::Kind::STATE_CHANGED;
            notice.state = stateOf(newState);
            // On the way from READY to PLAYING, the first notice has state PAUSED and pending
            // PLAYING; the last has state PLAYING and pending NONE.
            notice.pending = pending == GST_STATE_VOID_PENDING ? State::NONE : stateOf(pending);
            return true;
        }
        case GST_MESSAGE_EOS:
            notice.kind = Notice::Kind::END_OF_STREAM;
            return true;
        case GST_MESSAGE_ERROR: {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            notice.kind = Notice::Kind::ERROR;
            // The parsed error belongs to us, so its text is copied into the notice before the
            // error is freed.
            notice.message = error != nullptr ? error->message : "unknown error";
            g_clear_error(&error);
            return true;
        }
        default:
            return false;
        }
    }

    GstElement* _pipeline = nullptr;
    GstElement* _sink = nullptr;
};

class GstMovieBackend : public MovieBackend {
public:
    // The caller owns the returned pipeline and deletes it. One that fails init() is deleted here,
    // and deleting null does nothing.
    MoviePipeline* createPipeline(const std::string& uri) override
    {
        auto* pipeline = new (std::nothrow) GstMoviePipeline();
        if (pipeline != nullptr && pipeline->init(uri)) return pipeline;
        delete pipeline;
        return nullptr;
    }
};

} // namespace

} // namespace engine

BQ_BACKEND_ENTRY void* bq7_movie_backend(engine::BackendLogFunction log)
{
    engine::s_log = log;
    GError* error = nullptr;
    // gst_init_check reports failure, where gst_init would end the whole program.
    if (!gst_init_check(nullptr, nullptr, &error)) {
        engine::logLine(std::string("NativeMoviePlayer: GStreamer cannot start: ") +
                        (error != nullptr ? error->message : "unknown error"));
        g_clear_error(&error);
        return nullptr;
    }
    static engine::GstMovieBackend backend;
    // The pointer travels as void* and is cast back to MovieBackend*, so it has to be converted to
    // exactly that type first.
    return static_cast<engine::MovieBackend*>(&backend);
}
