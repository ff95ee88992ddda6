#include "engine/platform/linux/UIVideoViewWrapper.h"

#include "engine/platform/linux/NativeMoviePlayer.h"
#include "tests/engine/platform/HeadlessSceneTest.h"
#include "tests/support/Frames.h"
#include "tests/support/TempDir.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::NativeMoviePlayer;
using engine::Rect;
using engine::UIVideoViewWrapper;

// Waits end as soon as the event arrives; the clip itself lasts a third of a second.
constexpr double kPlaySeconds = 20.0;

// Writes a 64 x 32 all-red clip of that many frames at 30 per second (Theora in Ogg); empty on failure.
std::string makeClip(const std::string& path, int frames)
{
    if (!gst_init_check(nullptr, nullptr, nullptr)) return "";
    GError* error = nullptr;
    const std::string description = "videotestsrc num-buffers=" + std::to_string(frames) + " pattern=red ! "
                                    "video/x-raw,width=64,height=32,framerate=30/1 ! theoraenc ! oggmux ! "
                                    "filesink location=\"" + path + "\"";
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (pipeline == nullptr) {
        g_clear_error(&error);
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
    gst_element_get_state(player()->getPipeline(), &state, &pending, 0);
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
        GstBus* bus = gst_element_get_bus(player()->getPipeline());
        GstElement* sink = nullptr;
        g_object_get(player()->getPipeline(), "video-sink", &sink, nullptr);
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

} // namespace
