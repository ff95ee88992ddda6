#include "engine/platform/linux/UIVideoViewWrapper.h"

#include "engine/platform/linux/NativeMoviePlayer.h"
#include "tests/engine/platform/HeadlessSceneTest.h"
#include "tests/engine/platform/network/TestHttpServer.h"
#include "tests/support/Frames.h"
#include "tests/support/TempDir.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engine::NativeMoviePlayer;
using engine::Rect;
using engine::UIVideoViewWrapper;

// Waits end as soon as the event arrives; the clip itself lasts a third of a second.
constexpr double kPlaySeconds = 20.0;

// A third of a second of red 64 x 32 pictures at 30 per second, ready for an encoder.
const std::string kRedPictures =
    "videotestsrc num-buffers=10 pattern=red ! video/x-raw,width=64,height=32,framerate=30/1 ! ";
// As long in sound: 15 blocks of 1024 samples at 44.1 kHz.
const std::string kTone = "audiotestsrc num-buffers=15 samplesperbuffer=1024 ! audio/x-raw,rate=44100 ! ";

// Runs the pipeline into the file; empty on failure.
std::string makeFile(const std::string& path, const std::string& pipelineIntoMuxer)
{
    if (!gst_init_check(nullptr, nullptr, nullptr)) return "";
    GError* error = nullptr;
    const std::string description = pipelineIntoMuxer + " ! filesink location=\"" + path + "\"";
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (pipeline == nullptr || error != nullptr) {
        ADD_FAILURE() << description << ": " << (error != nullptr ? error->message : "no pipeline");
        g_clear_error(&error);
        if (pipeline != nullptr) gst_object_unref(pipeline);
        return "";
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* end = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND,
                                                 static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = end != nullptr && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
    if (end != nullptr) gst_message_unref(end);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok ? path : "";
}

// A 64 x 32 all-red clip of that many frames at 30 per second (Theora in Ogg); empty on failure.
std::string makeClip(const std::string& path, int frames)
{
    return makeFile(path, "videotestsrc num-buffers=" + std::to_string(frames) +
                              " pattern=red ! video/x-raw,width=64,height=32,framerate=30/1 ! theoraenc ! oggmux");
}

// The red third of a second with a tone beside it: Theora and Vorbis in Ogg.
std::string makeClipWithSound(const std::string& path)
{
    return makeFile(path, kRedPictures + "theoraenc ! mux. " + kTone + "audioconvert ! vorbisenc ! mux. oggmux name=mux");
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Sets an environment variable for the scope, putting back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : _name(name)
    {
        if (const char* old = std::getenv(name)) _old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (_old)
            setenv(_name, _old->c_str(), 1);
        else
            unsetenv(_name);
    }

private:
    const char* _name;
    std::optional<std::string> _old;
};

class VideoViewTest : public bqtest::HeadlessSceneTest, public engine::VideoPlayEventListener {
protected:
    void SetUp() override
    {
        bqtest::HeadlessSceneTest::SetUp();
        clip = makeClip(dir.file("clip.ogv"), 10);
        longClip = makeClip(dir.file("long.ogv"), 600);
        ASSERT_FALSE(clip.empty() || longClip.empty()) << "the test clips could not be made";
        wrapper = UIVideoViewWrapper::create(this);
        wrapper->retain();
    }
    void TearDown() override { wrapper->release(); }

    void onPlayEvent(int event) override { events.push_back(event); }
    bool waitForEvents(size_t count)
    {
        return bqtest::runFramesUntil([&] { return events.size() >= count; }, kPlaySeconds);
    }
    NativeMoviePlayer* player() const { return wrapper->moviePlayer(); }
    GstElement* pipeline() const { return static_cast<GstElement*>(player()->getPipeline()); }
    // Plays the clip to its end in a 100 x 60 frame: playing, a red picture at the frame's centre, completed.
    void expectPlaysToItsEnd(int sourceKind, const std::string& source)
    {
        events.clear();
        wrapper->setURL(sourceKind, source);
        ASSERT_NE(player(), nullptr);
        wrapper->setFrame(20, 140, 100, 60);
        wrapper->play();
        ASSERT_TRUE(waitForEvents(1));
        EXPECT_EQ(events, std::vector<int>{0});
        ASSERT_TRUE(bqtest::runFramesUntil([&] { return player()->getVideoWidth() > 0; }, kPlaySeconds));
        EXPECT_EQ(player()->getVideoWidth(), 64);
        EXPECT_EQ(player()->getVideoHeight(), 32);
        bqtest::runFrames(1, 1.0f / 60);
        const std::vector<int> centre = pixelAt(70, 170);
        EXPECT_GT(centre[0], 200);
        EXPECT_LT(centre[1], 60);
        EXPECT_LT(centre[2], 60);
        ASSERT_TRUE(waitForEvents(2));
        EXPECT_EQ(events, (std::vector<int>{0, 3}));
    }
    // The factory of the sound output the player gave its pipeline.
    std::string audioSinkKind() const
    {
        GstElement* sink = nullptr;
        g_object_get(pipeline(), "audio-sink", &sink, nullptr);
        if (sink == nullptr) return "";
        const std::string kind = GST_OBJECT_NAME(gst_element_get_factory(sink));
        gst_object_unref(sink);
        return kind;
    }
    // RGB of the frame pixel (x, y from the top).
    std::vector<int> pixelAt(int x, int yFromTop)
    {
        const std::vector<uint8_t> pixels = view->readPixels();
        const size_t i = (static_cast<size_t>(239 - yFromTop) * 320 + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    bqtest::TempDir dir;
    // A third of a second, to reach its end; and twenty seconds, which a test never waits out.
    std::string clip;
    std::string longClip;
    UIVideoViewWrapper* wrapper = nullptr;
    std::vector<int> events;
};

TEST_F(VideoViewTest, NothingHappensBeforeAPlayerExistsButFrameAndRatioAreKept)
{
    wrapper->play();
    wrapper->pause();
    wrapper->resume();
    wrapper->stop();
    wrapper->seekTo(1.0f);
    wrapper->setVisible(false);
    wrapper->setFullScreenEnabled(true);
    EXPECT_FALSE(wrapper->isFullScreenEnabled());
    EXPECT_EQ(player(), nullptr);
    wrapper->setFrame(20, 140, 100, 60);
    wrapper->setKeepRatioEnabled(true);
    wrapper->setURL(0, clip);
    ASSERT_NE(player(), nullptr);
    EXPECT_TRUE(events.empty());
    // The stored frame reaches the player when it plays.
    wrapper->play();
    EXPECT_TRUE(player()->getFrame().equals(Rect(20, 140, 100, 60)));
    EXPECT_EQ(player()->getScalingMode(), NativeMoviePlayer::ScalingMode::ASPECT_FIT);
}

// A clip played to its end: playing, then completed; its red frames show at the frame's place.
TEST_F(VideoViewTest, PlayedClipReportsPlayingThenCompleted)
{
    wrapper->setURL(0, clip);
    wrapper->setFrame(20, 140, 100, 60);
    wrapper->play();
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events, std::vector<int>{0});
    ASSERT_TRUE(bqtest::runFramesUntil([&] { return player()->getVideoWidth() > 0; }, kPlaySeconds));
    bqtest::runFrames(1, 1.0f / 60);
    const std::vector<int> centre = pixelAt(70, 170);
    EXPECT_GT(centre[0], 200);
    EXPECT_LT(centre[1], 40);
    EXPECT_LT(centre[2], 40);
    EXPECT_EQ(pixelAt(10, 170), (std::vector<int>{0, 0, 0})) << "outside the frame";
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(events, (std::vector<int>{0, 3}));
}

TEST_F(VideoViewTest, PauseResumeAndStopReportTheirStates)
{
    wrapper->setURL(0, longClip);
    wrapper->play();
    ASSERT_TRUE(waitForEvents(1));
    wrapper->pause();
    ASSERT_TRUE(waitForEvents(2));
    wrapper->resume();
    ASSERT_TRUE(waitForEvents(3));
    wrapper->stop();
    EXPECT_EQ(events, (std::vector<int>{0, 1, 0, 2}));
    // A stopped player is not resumed.
    wrapper->resume();
    GstState state = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(pipeline(), &state, &pending, 0);
    EXPECT_EQ(state, GST_STATE_READY);
    EXPECT_EQ(pending, GST_STATE_VOID_PENDING);
    EXPECT_EQ(player()->getPlaybackState(), NativeMoviePlayer::PlaybackState::STOPPED);
}

// The end of the clip arrives while (or after) the player is stopped: no completed event follows the stop.
TEST_F(VideoViewTest, NoCompletedAfterStop)
{
    for (bool postAfterStop : {false, true}) {
        SCOPED_TRACE(postAfterStop ? "end noticed after the stop" : "end queued before the stop");
        events.clear();
        wrapper->setURL(0, clip);
        wrapper->play();
        ASSERT_TRUE(waitForEvents(1));
        // Wait for the end of stream on the bus without letting the player read it; the sink posts it only
        // once its frames were taken.
        GstBus* bus = gst_element_get_bus(pipeline());
        GstElement* sink = nullptr;
        g_object_get(pipeline(), "video-sink", &sink, nullptr);
        GstMessage* eos = nullptr;
        for (int i = 0; i < 2000 && eos == nullptr; ++i) {
            while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 0)) gst_sample_unref(sample);
            eos = gst_bus_timed_pop_filtered(bus, 10 * GST_MSECOND, GST_MESSAGE_EOS);
        }
        gst_object_unref(sink);
        ASSERT_NE(eos, nullptr);
        if (!postAfterStop) gst_bus_post(bus, gst_message_ref(eos));
        wrapper->stop();
        if (postAfterStop) gst_bus_post(bus, gst_message_ref(eos));
        gst_message_unref(eos);
        gst_object_unref(bus);
        bqtest::runFrames(3, 1.0f / 60);
        EXPECT_EQ(events, (std::vector<int>{0, 2}));
    }
}

// Keep-ratio fits the 2:1 picture inside the 100 x 60 frame with clear bars; otherwise it is stretched; full
// screen covers the design area.
TEST_F(VideoViewTest, KeepRatioLetterboxesAndFullScreenFillsTheDesignArea)
{
    wrapper->setURL(0, longClip);
    wrapper->setFrame(20, 140, 100, 60);
    wrapper->play();
    ASSERT_TRUE(waitForEvents(1));
    wrapper->pause();
    ASSERT_TRUE(bqtest::runFramesUntil([&] { return player()->getVideoWidth() > 0; }, kPlaySeconds));
    bqtest::runFrames(1, 1.0f / 60);
    EXPECT_TRUE(player()->getPictureRect().equals(Rect(0, 0, 100, 60)));
    EXPECT_GT(pixelAt(70, 142)[0], 200) << "stretched to the frame's top";

    wrapper->setKeepRatioEnabled(true);
    bqtest::runFrames(1, 1.0f / 60);
    EXPECT_TRUE(player()->getPictureRect().equals(Rect(0, 5, 100, 50)));
    EXPECT_EQ(pixelAt(70, 142), (std::vector<int>{0, 0, 0})) << "the bar above the picture is clear";
    EXPECT_GT(pixelAt(70, 170)[0], 200);

    wrapper->setFullScreenEnabled(true);
    EXPECT_TRUE(wrapper->isFullScreenEnabled());
    bqtest::runFrames(1, 1.0f / 60);
    EXPECT_TRUE(player()->getContentSize().equals(engine::Size(320, 240)));
    EXPECT_GT(pixelAt(160, 120)[0], 200);
    EXPECT_EQ(pixelAt(160, 10), (std::vector<int>{0, 0, 0})) << "letterboxed to 320 x 160";
}

// A clip with a sound track plays its pictures to the end whether or not the machine has an audio output: with
// one, the sound goes there; without, it is dropped at the clock's pace. The machine's outputs are replaced by
// ALSA set up for the case (no sound server is reachable): a device that takes everything, or no device at all.
TEST_F(VideoViewTest, ClipWithSoundPlaysToItsEndWithAndWithoutAnAudioDevice)
{
    const std::string clipWithSound = makeClipWithSound(dir.file("sound.ogv"));
    ASSERT_FALSE(clipWithSound.empty());
    const struct {
        const char* name;
        const char* defaultDevice;
        const char* sinkKind;
    } cases[] = {
        {"an audio device", "type null", "autoaudiosink"},
        {"no audio device", "type hw card 99", "fakesink"},
    };
    const ScopedVariable noServer("PULSE_SERVER", "unix:" + dir.file("no-sound-server"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string config = dir.file(std::string(c.sinkKind) + ".alsa.conf");
        std::ofstream(config) << "</usr/share/alsa/alsa.conf>\npcm.!default { " << c.defaultDevice << " }\n";
        const ScopedVariable alsa("ALSA_CONFIG_PATH", config);
        expectPlaysToItsEnd(0, clipWithSound);
        EXPECT_EQ(audioSinkKind(), c.sinkKind);
    }
}

// The remote source kind streams over HTTP: the clip with sound, from a server on 127.0.0.1 that also answers
// the byte ranges a demuxer may ask for.
TEST_F(VideoViewTest, ClipServedOverHttpPlays)
{
    const std::string clipWithSound = makeClipWithSound(dir.file("sound.ogv"));
    ASSERT_FALSE(clipWithSound.empty());
    const std::string bytes = readFile(clipWithSound);
    bqtest::TestHttpServer server([&bytes](const bqtest::RecordedRequest& request) -> std::optional<std::string> {
        if (request.path != "/movies/sound.ogv") return bqtest::TestHttpServer::response(404, "Not Found", "");
        const std::optional<std::string> range = request.header("Range");
        if (!range) return bqtest::TestHttpServer::response(200, "OK", bytes, "Content-Type: video/ogg\r\n");
        // "bytes=FROM-" or "bytes=FROM-LAST".
        size_t from = 0;
        size_t last = bytes.size() - 1;
        if (std::sscanf(range->c_str(), "bytes=%zu-%zu", &from, &last) < 1 || from >= bytes.size())
            return bqtest::TestHttpServer::response(416, "Range Not Satisfiable", "");
        last = std::min(last, bytes.size() - 1);
        return bqtest::TestHttpServer::response(
            206, "Partial Content", bytes.substr(from, last - from + 1),
            "Content-Type: video/ogg\r\nContent-Range: bytes " + std::to_string(from) + "-" + std::to_string(last) +
                "/" + std::to_string(bytes.size()) + "\r\n");
    });
    expectPlaysToItsEnd(UIVideoViewWrapper::SOURCE_URL, server.url("/movies/sound.ogv"));
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests().front().method, "GET");
}

// A remote movie that is not there (the server answers 404) fails before it plays: its owner hears that the
// player stopped, once, and the player stays stopped.
TEST_F(VideoViewTest, AMissingRemoteMovieReportsStopped)
{
    bqtest::TestHttpServer server([](const bqtest::RecordedRequest&) -> std::optional<std::string> {
        return bqtest::TestHttpServer::response(404, "Not Found", "");
    });
    wrapper->setURL(UIVideoViewWrapper::SOURCE_URL, server.url("/movies/missing.ogv"));
    ASSERT_NE(player(), nullptr);
    wrapper->play();
    ASSERT_TRUE(waitForEvents(1)) << "no event for the failed movie";
    bqtest::runFrames(3, 1.0f / 60);
    EXPECT_EQ(events, std::vector<int>{2});
    EXPECT_EQ(player()->getPlaybackState(), NativeMoviePlayer::PlaybackState::STOPPED);
    EXPECT_FALSE(server.requests().empty());
}

// The common web containers and codecs, each with a sound track: VP8 with Vorbis and VP9 with Opus in WebM,
// H.264 with AAC in MP4.
TEST_F(VideoViewTest, WebMAndMP4ClipsPlay)
{
    const struct {
        const char* file;
        const char* pictures;
        const char* sound;
        const char* muxer;
    } cases[] = {
        {"vp8.webm", "vp8enc", "vorbisenc", "webmmux"},
        {"vp9.webm", "vp9enc", "audioresample ! opusenc", "webmmux"},
        {"h264.mp4", "x264enc", "avenc_aac", "mp4mux"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string clip =
            makeFile(dir.file(c.file), kRedPictures + c.pictures + " ! mux. " + kTone + "audioconvert ! " + c.sound +
                                           " ! mux. " + c.muxer + " name=mux");
        ASSERT_FALSE(clip.empty());
        expectPlaysToItsEnd(0, clip);
    }
}

} // namespace
