// The browser and media back ends are modules loaded on first use: a process that makes the views' widgets and
// wrappers but shows no page and plays no movie never maps WebKit or GStreamer.
#include "engine/platform/WebView.h"
#include "engine/platform/linux/FileURL.h"
#include "engine/platform/linux/MovieBackend.h"
#include "engine/platform/linux/NativeWebView.h"
#include "engine/platform/linux/UIVideoViewWrapper.h"
#include "engine/platform/linux/WebBackend.h"
#include "tests/support/ProcessMaps.h"

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

namespace {

TEST(BackendModuleTest, WebKitAndGStreamerAreMappedOnlyOnceTheirBackEndIsFirstUsed)
{
    engine::experimental::ui::WebView* web = engine::experimental::ui::WebView::create();
    ASSERT_NE(web, nullptr);
    engine::UIVideoViewWrapper* wrapper = engine::UIVideoViewWrapper::create(nullptr);
    ASSERT_NE(wrapper, nullptr);
    wrapper->setFrame(0, 0, 10, 10);
    wrapper->setKeepRatioEnabled(true);
    EXPECT_FALSE(bqtest::isMapped("libWPEWebKit")) << "the web view made no page";
    EXPECT_FALSE(bqtest::isMapped("libgstreamer")) << "the video view played no movie";
    EXPECT_FALSE(bqtest::isMapped("libbq7-"));

    EXPECT_NE(engine::MovieBackend::get(), nullptr);
    EXPECT_TRUE(bqtest::isMapped("libbq7-movie.so"));
    EXPECT_TRUE(bqtest::isMapped("libgstreamer"));
    EXPECT_FALSE(bqtest::isMapped("libWPEWebKit"));
    ASSERT_TRUE(engine::NativeWebView::isEngineAvailable());
    EXPECT_TRUE(bqtest::isMapped("libbq7-web.so"));
    EXPECT_TRUE(bqtest::isMapped("libWPEWebKit"));
    // Asked again, each back end is the one already loaded.
    EXPECT_EQ(engine::WebBackend::get(), engine::WebBackend::get());
}

TEST(BackendModuleTest, FileURLsAreAbsoluteResolvedAndEscaped)
{
    const struct {
        const char* path;
        const char* url;
    } cases[] = {
        {"/movies/intro.ogv", "file:///movies/intro.ogv"},
        {"/a/./b/../c//d.mp4", "file:///a/c/d.mp4"},
        {"/../x", "file:///x"},
        {"/with space/100%/caf\xC3\xA9#1?.webm", "file:///with%20space/100%25/caf%C3%A9%231%3F.webm"},
        {"/", "file:///"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::fileURL(c.path), c.url) << c.path;
    // A relative path is taken from the working folder.
    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof(folder)), nullptr);
    EXPECT_EQ(engine::fileURL("clip.ogv"), engine::fileURL(std::string(folder) + "/clip.ogv"));
}

} // namespace
