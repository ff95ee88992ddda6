// A running scene with views over the GL view: a page served on 127.0.0.1 with a script-scheme link, a page
// that cannot be reached, and an edit box that takes typed text; the frame is saved as a PNG and read back.
// The live page is required unless BQ_WEB_PROCESS_UNAVAILABLE=1 says the web process cannot start here (see
// WebProcess.h); the edit box is checked either way.
#include "engine/platform/EditBox.h"
#include "engine/platform/WebView.h"
#include "engine/platform/linux/NativeWebView.h"
#include "engine/platform/linux/UIWebViewWrapper.h"
#include "engine/platform/linux/WebViewImpl.h"
#include "engine/platform/linux/PngWriter.h"
#include "tests/engine/platform/HeadlessSceneTest.h"
#include "tests/engine/platform/WebProcess.h"
#include "tests/engine/platform/network/TestHttpServer.h"
#include "tests/support/Frames.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using engine::Size;
using engine::Vec2;
using engine::experimental::ui::WebView;

constexpr double kViewPageSeconds = 30.0;

// RGBA rows of a PNG file, top row first; empty when it cannot be read.
std::vector<uint8_t> readPng(const std::string& path, int& width, int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

class ViewsSceneTest : public bqtest::HeadlessSceneTest {};

TEST_F(ViewsSceneTest, PagesAndAnEditBoxInARunningScene)
{
    bqtest::TestHttpServer server([](const bqtest::RecordedRequest&) {
        return bqtest::TestHttpServer::response(
            200, "OK",
            "<html><body style='margin:0;background:#e08020'>"
            "<a href='bqjs://hello' style='display:block;margin:10px;height:40px;background:#20a040'></a>"
            "</body></html>",
            "Content-Type: text/html\r\n");
    });
    std::vector<std::string> finished, failed, scripted;
    auto place = [&](float x, float y) {
        WebView* web = WebView::create();
        web->setAnchorPoint(Vec2(0, 0));
        web->setContentSize(Size(60, 40));
        web->setPosition(Vec2(x, y));
        web->setJavascriptInterfaceScheme("bqjs");
        web->setOnDidFinishLoading([&](WebView*, const std::string& url) { finished.push_back(url); });
        web->setOnDidFailLoading([&](WebView*, const std::string& url) { failed.push_back(url); });
        web->setOnJSCallback([&](WebView*, const std::string& url) { scripted.push_back(url); });
        scene->addChild(web);
        return web;
    };
    // Design points (5, 70)-(65, 110): frame pixels x 10-130, y 20-100 from the top.
    WebView* news = place(5, 70);
    WebView* unreachable = place(90, 70);
    const std::string newsURL = server.url("/news");
    const std::string deadURL = "http://127.0.0.1:" + std::to_string(bqtest::TestHttpServer::closedPort()) + "/";
    news->loadURL(newsURL);
    unreachable->loadURL(deadURL);
    ASSERT_TRUE(bqtest::runFramesUntil([&] { return finished.size() + failed.size() == 2; }, kViewPageSeconds));
    const bool live = !bqtest::webProcessUnavailable();
    if (live) {
        ASSERT_EQ(finished, std::vector<std::string>{newsURL}) << "the live page failed to load";
        EXPECT_EQ(failed, std::vector<std::string>{deadURL});
        // WebKit paints on its own time: wait for the page's picture, before tapping its link.
        const engine::NativeWebView* page = news->getImpl()->getWrapper()->wkWebView();
        ASSERT_TRUE(bqtest::runFramesUntil(
            [&] {
                const std::vector<uint8_t>& image = page->getPageImage();
                return image.size() >= 4 && image[0] == 0xe0 && image[1] == 0x80 && image[2] == 0x20;
            },
            kViewPageSeconds));
    } else {
        EXPECT_TRUE(finished.empty()) << "a page loaded where the web process was said to be unavailable";
        std::sort(failed.begin(), failed.end());
        std::vector<std::string> both = {newsURL, deadURL};
        std::sort(both.begin(), both.end());
        EXPECT_EQ(failed, both);
    }
    bqtest::runFrames(1, 1.0f / 60);

    engine::ui::EditBox* box = engine::ui::EditBox::create(Size(100, 20));
    box->setPosition(Vec2(80, 25));
    box->setFontColor(engine::RGBAByteColor(255, 255, 0, 255));
    scene->addChild(box);
    bqtest::runFrames(1, 1.0f / 60);
    tap(160, 190); // the box: frame pixels x 60-260, y 170-210 from the top
    for (const char* letter : {"O", "k", "!"}) view->handleTextInput(letter, 1);
    EXPECT_EQ(box->getText(), "Ok!");

    if (live) {
        // The link's block: 10 points in from the page's top-left corner.
        tap(40, 40);
        ASSERT_TRUE(bqtest::runFramesUntil([&] { return !scripted.empty(); }, kViewPageSeconds));
        EXPECT_EQ(scripted, std::vector<std::string>{"bqjs://hello"});
    }
    bqtest::runFrames(1, 1.0f / 60);

    bqtest::TempDir dir;
    const std::string shot = dir.file("views.png");
    ASSERT_TRUE(view->saveScreenshot(shot));
    // A copy to look at, when asked for.
    if (const char* keep = std::getenv("BQ_KEEP_SCREENSHOT")) {
        ASSERT_TRUE(view->saveScreenshot(keep));
    }
    int width = 0;
    int height = 0;
    const std::vector<uint8_t> pixels = readPng(shot, width, height);
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 240);
    auto rgb = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * width + x) * 4;
        return std::vector<int>{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    if (live) {
        EXPECT_EQ(rgb(120, 90), (std::vector<int>{0xe0, 0x80, 0x20})) << "the page's background";
        EXPECT_EQ(rgb(60, 50), (std::vector<int>{0x20, 0xa0, 0x40})) << "the link's block";
    }
    EXPECT_EQ(rgb(150, 50), (std::vector<int>{0, 0, 0})) << "between the pages";
    // The typed text, yellow, somewhere in the box's left part.
    bool yellow = false;
    for (int y = 170; y < 210 && !yellow; ++y)
        for (int x = 60; x < 160 && !yellow; ++x) {
            const std::vector<int> c = rgb(x, y);
            yellow = c[0] > 200 && c[1] > 200 && c[2] < 80;
        }
    EXPECT_TRUE(yellow) << "the typed text is drawn";
}

} // namespace
