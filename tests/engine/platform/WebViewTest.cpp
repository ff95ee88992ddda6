// The web view over WPE WebKit, on pages served on 127.0.0.1. Every live-page case requires the page to load;
// set BQ_WEB_PROCESS_UNAVAILABLE=1 where the browser's web process cannot start, and those cases check the
// failure path instead (see WebProcess.h).
#include "engine/platform/WebView.h"

#include "engine/foundation/Director.h"
#include "engine/platform/linux/FileURL.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/platform/linux/NativeViewHost.h"
#include "engine/platform/linux/NativeWebView.h"
#include "engine/platform/linux/UIWebViewWrapper.h"
#include "engine/platform/linux/WebViewImpl.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Scene.h"
#include "tests/engine/platform/network/TestHttpServer.h"
#include "tests/engine/platform/HeadlessSceneTest.h"
#include "tests/engine/platform/WebProcess.h"
#include "tests/support/Frames.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wpe/webkit.h>

#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using engine::NativeViewHost;
using engine::NativeWebView;
using engine::Rect;
using engine::Size;
using engine::UIWebViewWrapper;
using engine::Vec2;
using engine::experimental::ui::WebView;

// Generous: a browser engine starts its processes on first use. Waits end as soon as the event arrives.
constexpr double kPageSeconds = 30.0;

class WebViewTest : public bqtest::HeadlessSceneTest {
protected:
    // A 50 x 30 web view at (10, 20) in the running scene, recording its callbacks.
    WebView* addWebView()
    {
        WebView* web = WebView::create();
        web->setAnchorPoint(Vec2(0, 0));
        web->setContentSize(Size(50, 30));
        web->setPosition(Vec2(10, 20));
        web->setOnDidFinishLoading([this](WebView*, const std::string& url) { finished.push_back(url); });
        web->setOnDidFailLoading([this](WebView*, const std::string& url) { failed.push_back(url); });
        web->setOnJSCallback([this](WebView*, const std::string& url) { scripted.push_back(url); });
        scene->addChild(web);
        return web;
    }

    static NativeWebView* page(WebView* web) { return web->getImpl()->getWrapper()->wkWebView(); }

    // Waits for the load to end either way; false on time-out.
    bool waitForLoad()
    {
        return bqtest::runFramesUntil([this] { return !finished.empty() || !failed.empty(); }, kPageSeconds);
    }

    // After the load of the URL ended: true when the page came. Where the web process is said to be unavailable,
    // the load must have failed with its URL instead, and false comes back.
    bool pageLoaded(const std::string& url)
    {
        if (bqtest::webProcessUnavailable()) {
            EXPECT_EQ(failed, std::vector<std::string>{url});
            EXPECT_TRUE(finished.empty()) << "a page loaded where the web process was said to be unavailable";
            return false;
        }
        EXPECT_TRUE(failed.empty()) << "the live page failed to load";
        EXPECT_EQ(finished, std::vector<std::string>{url});
        return finished == std::vector<std::string>{url} && failed.empty();
    }

    std::vector<std::string> finished;
    std::vector<std::string> failed;
    std::vector<std::string> scripted;
};

std::string pageResponse(const std::string& body)
{
    return bqtest::TestHttpServer::response(
        200, "OK", "<html><body style='margin:0;background:#2050d0'>" + body + "</body></html>",
        "Content-Type: text/html\r\n");
}

// ---- the navigation rule

TEST(UIWebViewWrapperRule, JudgesTheTargetAndAllowsOnlyWebSchemesAndTheScriptScheme)
{
    UIWebViewWrapper* wrapper = UIWebViewWrapper::newWebViewWrapper();
    std::vector<std::string> asked;
    std::vector<std::string> scripted;
    wrapper->setJavascriptInterfaceScheme("bqjs");
    wrapper->setOnJsCallback([&](const std::string& url) { scripted.push_back(url); });
    wrapper->setShouldStartLoading([&](const std::string& url) {
        asked.push_back(url);
        return url.find("deny") == std::string::npos;
    });
    struct Case {
        const char* url;
        bool byApp;
        bool allowed;
        bool asksCallback;
        bool scripts;
    };
    const Case cases[] = {
        {"http://news.example/a", false, true, true, false},
        {"HTTPS://news.example/b", false, true, true, false},
        {"https://news.example/deny", false, false, true, false},
        {"bqjs://close?x=1", false, false, false, true},
        {"BQJS:open", true, false, false, true},
        {"file:///etc/passwd", false, false, false, false},
        {"javascript:alert(1)", false, false, false, false},
        {"data:text/html,hi", false, false, false, false},
        {"about:blank", false, false, false, false},
        {"itms-apps://store", false, false, false, false},
        // The application's own loads may be files and HTML strings.
        {"file:///assets/BQ7/news.html", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        asked.clear();
        scripted.clear();
        EXPECT_EQ(wrapper->decideNavigation(c.url, c.byApp), c.allowed);
        EXPECT_EQ(asked.size(), c.asksCallback ? 1u : 0u);
        EXPECT_EQ(scripted, c.scripts ? std::vector<std::string>{c.url} : std::vector<std::string>{});
    }
    // Without a should-start callback every web navigation goes ahead.
    wrapper->setShouldStartLoading(nullptr);
    EXPECT_TRUE(wrapper->decideNavigation("https://news.example/deny", false));
    wrapper->release();
}

// ---- widget side

TEST_F(WebViewTest, NoPageUntilLoadedShownOrDrawn)
{
    WebView* web = WebView::create();
    web->setVisible(true); // not running: the page is left alone
    EXPECT_EQ(page(web), nullptr);
    // The browser engine starts wherever scripts/setup installed it, even where its web process cannot.
    ASSERT_TRUE(NativeWebView::isEngineAvailable());
    scene->addChild(web); // onEnter shows it
    NativeWebView* native = page(web);
    ASSERT_NE(native, nullptr);
    EXPECT_FALSE(native->isHidden());
    EXPECT_TRUE(native->hasSuperview());
    web->setVisible(false);
    EXPECT_TRUE(native->isHidden());
    web->setVisible(true);
    EXPECT_FALSE(native->isHidden());
    web->removeFromParent(); // onExit hides it
    EXPECT_TRUE(native->isHidden());
}

// Frame numbers: x = (320/2 + (10 - 80) * 2) / 1 = 20, y = (240/2 - (50 - 60) * 2) = 140, 100 x 60 points.
TEST_F(WebViewTest, FrameFollowsTheNodeOnlyWhenItsTransformChanges)
{
    WebView* web = addWebView();
    ASSERT_TRUE(NativeWebView::isEngineAvailable());
    bqtest::runFrames(1, 1.0f / 60);
    NativeWebView* native = page(web);
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->getFrame().equals(Rect(20, 140, 100, 60)));

    // An unmoved node is not re-framed: a frame put there by hand stays.
    native->setFrame(Rect(1, 2, 3, 4));
    bqtest::runFrames(2, 1.0f / 60);
    EXPECT_TRUE(native->getFrame().equals(Rect(1, 2, 3, 4)));

    // While an action moves the node, each frame's page frame is that frame's node box.
    native->setFrame(NativeViewHost::frameOfNode(web));
    web->runAction(engine::MoveBy::create(0.05f, Vec2(5, -10)));
    for (int i = 0; i < 5; ++i) {
        bqtest::runFrames(1, 1.0f / 60);
        const Rect box = NativeViewHost::frameOfNode(web);
        EXPECT_TRUE(native->getFrame().equals(box)) << i << ": " << native->getFrame().origin.x << " vs " << box.origin.x;
    }
    EXPECT_TRUE(native->getFrame().equals(Rect(30, 160, 100, 60)));
    // A moved ancestor counts too.
    scene->setPosition(Vec2(20, 0));
    bqtest::runFrames(1, 1.0f / 60);
    EXPECT_TRUE(native->getFrame().equals(Rect(70, 160, 100, 60)));
}

// A page from 127.0.0.1 is drawn by WebKit into the frame over the page's place.
TEST_F(WebViewTest, ShowsAPageServedLocally)
{
    bqtest::TestHttpServer server([](const bqtest::RecordedRequest&) { return pageResponse("<title>news</title>"); });
    WebView* web = addWebView();
    const std::string url = server.url("/news.html");
    web->loadURL(url);
    ASSERT_TRUE(waitForLoad());
    if (!pageLoaded(url)) return;
    NativeWebView* native = page(web);
    ASSERT_TRUE(bqtest::runFramesUntil(
        [&] { return !native->getPageImage().empty() && native->getPageImage()[2] == 0xd0; }, kPageSeconds));
    EXPECT_EQ(native->getPageImageWidth(), 100);
    EXPECT_EQ(native->getPageImageHeight(), 60);
    bqtest::runFrames(1, 1.0f / 60);
    // The page covers frame pixels x 20-120, y 140-200 from the top; readback rows start at the bottom.
    const std::vector<uint8_t> pixels = view->readPixels();
    auto at = [&](int x, int yFromTop) {
        const size_t i = (static_cast<size_t>(239 - yFromTop) * 320 + x) * 4;
        return std::vector<int>{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    EXPECT_EQ(at(70, 170), (std::vector<int>{0x20, 0x50, 0xd0}));
    EXPECT_EQ(at(10, 170), (std::vector<int>{0, 0, 0})) << "left of the page";
    EXPECT_EQ(at(70, 130), (std::vector<int>{0, 0, 0})) << "above the page";
}

TEST_F(WebViewTest, ClosedPortReportsFailureWithItsURL)
{
    WebView* web = addWebView();
    const std::string url = "http://127.0.0.1:" + std::to_string(bqtest::TestHttpServer::closedPort()) + "/news";
    web->loadURL(url);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(failed, std::vector<std::string>{url});
    // The failed load's closing event is no success, and WebKit's error page is not shown as one.
    bqtest::runFrames(10, 1.0f / 60);
    EXPECT_TRUE(finished.empty());
}

// A tap on a link to the script scheme reaches the callback with the link's URL and goes nowhere; the
// should-start callback is not asked about it.
TEST_F(WebViewTest, ScriptSchemeLinkReachesTheCallbackAndIsCancelled)
{
    bqtest::TestHttpServer server([](const bqtest::RecordedRequest&) {
        return pageResponse("<a href='bqjs://close?from=news' style='display:block;width:100%;height:100vh'></a>");
    });
    WebView* web = addWebView();
    web->setJavascriptInterfaceScheme("bqjs");
    std::vector<std::string> asked;
    web->setOnShouldStartLoading([&](WebView*, const std::string& url) {
        asked.push_back(url);
        return true;
    });
    const std::string url = server.url("/");
    web->loadURL(url);
    ASSERT_TRUE(waitForLoad());
    if (!pageLoaded(url)) return;
    EXPECT_EQ(asked, std::vector<std::string>{url});
    NativeWebView* native = page(web);
    // The link is there once the page's own colour is.
    ASSERT_TRUE(bqtest::runFramesUntil(
        [&] { return !native->getPageImage().empty() && native->getPageImage()[2] == 0xd0; }, kPageSeconds));
    // The page's centre: frame pixel (70, 170), points alike at content scale 1.
    tap(70, 170);
    ASSERT_TRUE(bqtest::runFramesUntil([&] { return !scripted.empty(); }, kPageSeconds));
    EXPECT_EQ(scripted, std::vector<std::string>{"bqjs://close?from=news"});
    EXPECT_EQ(asked.size(), 1u);
    bqtest::runFrames(10, 1.0f / 60);
    EXPECT_EQ(native->getURL(), url);
    EXPECT_EQ(finished.size(), 1u);
}

TEST_F(WebViewTest, JavaScriptEvaluationReturnsItsResult)
{
    WebView* web = addWebView();
    web->loadHTMLString("<html><head><title>Menu</title></head><body></body></html>", "BQ7/");
    ASSERT_TRUE(waitForLoad());
    // The page's URL is its base: the resource folder's file URL joined with the base given.
    if (!pageLoaded(engine::fileURL(engine::FileUtilsLinux::getResourceRoot() + "BQ7/"))) return;
    std::vector<std::string> results;
    web->evaluateJS("6 * 7", [&](bool ok, const std::string& result) { results.push_back((ok ? "" : "!") + result); });
    web->evaluateJS("document.title + ' ' + location.protocol",
                    [&](bool ok, const std::string& result) { results.push_back((ok ? "" : "!") + result); });
    ASSERT_TRUE(bqtest::runFramesUntil([&] { return results.size() == 2; }, kPageSeconds));
    EXPECT_EQ(results, (std::vector<std::string>{"42", "Menu file:"}));
}

// A page may not take the view anywhere but the web: its move to a local file is refused and the page stays;
// a later move to the script scheme shows the page was still there to make it.
TEST_F(WebViewTest, PageCannotNavigateToAFile)
{
    bqtest::TestHttpServer server([](const bqtest::RecordedRequest&) { return pageResponse(""); });
    WebView* web = addWebView();
    web->setJavascriptInterfaceScheme("bqjs");
    const std::string url = server.url("/");
    web->loadURL(url);
    ASSERT_TRUE(waitForLoad());
    if (!pageLoaded(url)) return;
    web->evaluateJS("location.href = 'file:///etc/hostname'; setTimeout(() => location.href = 'bqjs://after', 100)");
    ASSERT_TRUE(bqtest::runFramesUntil([&] { return !scripted.empty(); }, kPageSeconds));
    EXPECT_EQ(scripted, std::vector<std::string>{"bqjs://after"});
    EXPECT_EQ(page(web)->getURL(), url);
    EXPECT_EQ(finished.size(), 1u);
}

// The web process going away under a load ends that load as failed, with its URL, and says why; the next load
// starts a new web process. Where the web process cannot start at all, the first load already fails that way.
TEST_F(WebViewTest, WebProcessEndingFailsTheLoadUnderWay)
{
    // A server that never answers "/slow" keeps that load under way.
    bqtest::TestHttpServer server([](const bqtest::RecordedRequest& request) -> std::optional<std::string> {
        if (request.path == "/slow") return std::nullopt;
        return pageResponse("");
    });
    WebView* web = addWebView();
    NativeWebView* native = page(web);
    ASSERT_NE(native, nullptr);
    std::vector<std::string> endings;
    native->processEnded = [&](const std::string& reason) { endings.push_back(reason); };
    const std::string url = server.url("/slow");
    web->loadURL(url);
    if (bqtest::webProcessUnavailable()) {
        ASSERT_TRUE(waitForLoad());
        EXPECT_EQ(failed, std::vector<std::string>{url});
        EXPECT_EQ(endings, std::vector<std::string>{"crashed or could not start"});
        return;
    }
    ASSERT_TRUE(bqtest::runFramesUntil([&] { return !server.requests().empty() || !failed.empty(); }, kPageSeconds));
    ASSERT_TRUE(failed.empty()) << "the live page failed before its web process was ended";
    webkit_web_view_terminate_web_process(static_cast<WebKitWebView*>(native->getWebKitWebView()));
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(failed, std::vector<std::string>{url});
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(endings, std::vector<std::string>{"ended by the application"});

    failed.clear();
    const std::string next = server.url("/next");
    web->loadURL(next);
    ASSERT_TRUE(waitForLoad());
    EXPECT_TRUE(pageLoaded(next)) << "a new web process serves the next load";
}

// ---- the opt-out itself

// Runs this test executable's case in a child process, the web process stopped before it starts when asked, and
// the opt-out set or not; its exit status.
int runCaseInChild(const std::string& testCase, bool stopWebProcess, bool optOut, const std::string& outputPath)
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        if (text.rfind("BQ_WEB_PROCESS_UNAVAILABLE=", 0) == 0 || text.rfind("LD_PRELOAD=", 0) == 0) continue;
        variables.push_back(text);
    }
    if (stopWebProcess) {
        variables.push_back("LD_PRELOAD=" BQ_WEB_PROCESS_STOPPER);
        // A sanitizer runtime need not come first for this preload.
        variables.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    }
    if (optOut) variables.push_back("BQ_WEB_PROCESS_UNAVAILABLE=1");
    std::vector<char*> envp;
    for (std::string& text : variables) envp.push_back(text.data());
    envp.push_back(nullptr);

    std::vector<char> self(4096, '\0');
    if (readlink("/proc/self/exe", self.data(), self.size() - 1) <= 0) return -1;
    std::string filter = "--gtest_filter=" + testCase;
    char* argv[] = {self.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, self.data(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A live-page case fails where the web process cannot start, unless the opt-out says so; the opt-out on a
// machine whose web process starts fails it too.
TEST(WebProcessOptOut, LivePageCasesFailWithoutTheWebProcessUnlessTheOptOutSaysSo)
{
    bqtest::TempDir dir;
    const struct {
        const char* name;
        bool stopWebProcess;
        bool optOut;
        int status;
    } cases[] = {
        {"no web process, no opt-out", true, false, 1},
        {"no web process, opt-out", true, true, 0},
        {"web process, opt-out", false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = dir.file("child.txt");
        EXPECT_EQ(runCaseInChild("WebViewTest.ShowsAPageServedLocally", c.stopWebProcess, c.optOut, output), c.status)
            << bqtest::TempDir::read(output);
        if (c.stopWebProcess) {
            EXPECT_NE(bqtest::TempDir::read(output).find("the web process ended (crashed or could not start)"),
                      std::string::npos)
                << bqtest::TempDir::read(output);
        }
    }
}

} // namespace
