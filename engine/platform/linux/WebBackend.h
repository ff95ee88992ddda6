// engine::WebBackend: what the web view asks of its browser engine (WPE WebKit through its FDO back end, in the
// module "libbq7-web.so", loaded on the first page). Nothing here names the browser engine's own types.
//
// Everything runs on the main thread: the browser's answers arrive while the engine steps its work once per
// frame (WebBackend::iterate).
#pragma once

#include "engine/platform/linux/BackendModule.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

// What a page tells its view.
class WebPageClient {
public:
    enum class Navigation { PAGE, NEW_WINDOW };

    // Whether the navigation to the URL may go ahead (a new window never opens, whatever the answer).
    virtual bool decideNavigation(const std::string& url, Navigation kind) = 0;
    virtual void loadStarted() = 0;
    // The load ended, also after a failure (reported first).
    virtual void loadFinished() = 0;
    virtual void loadFailed(const std::string& url, const std::string& message) = 0;
    // The web process ended (or never started); why, in words.
    virtual void webProcessEnded(const char* reason) = 0;
    // A script's alert; it is dismissed when this returns.
    virtual void scriptAlert(const std::string& message) = 0;
    // A new picture of the page: 32-bit words with blue in the lowest byte, rows top first; premultiplied.
    virtual void pageImage(const uint8_t* pixels, int width, int height, int stride, bool opaque) = 0;

protected:
    ~WebPageClient() = default;
};

// One page of the browser engine, drawn off screen.
class WebPage {
public:
    using Done = std::function<void()>;
    // Whether the script ran, and its result as text (or the error's message).
    using ScriptDone = std::function<void(bool ok, const std::string& result)>;

    virtual ~WebPage() = default;

    virtual void loadURI(const std::string& url) = 0;
    // An empty base URL means none.
    virtual void loadHTML(const std::string& html, const std::string& baseURL) = 0;
    virtual void loadBytes(const std::string& data, const std::string& mimeType, const std::string& encoding,
                           const std::string& baseURL) = 0;
    // Drops the memory and disk caches; done follows unless the page went meanwhile.
    virtual void clearCaches(Done done) = 0;
    virtual void stopLoading() = 0;
    virtual void reload() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    // The current URL; empty before any.
    virtual std::string getURL() const = 0;
    virtual bool isLoading() const = 0;
    virtual void evaluateJavaScript(const std::string& script, ScriptDone done) = 0;
    virtual void setBackgroundTransparent() = 0;
    // A page that is not visible is not painted.
    virtual void setVisible(bool visible) = 0;
    // Layout size in points and the pixels per point it renders at.
    virtual void setSize(uint32_t width, uint32_t height, float scale) = 0;
    // Pointer at (x, y) points from the page's top-left: a move, or the first button going down or up.
    virtual void pointer(int x, int y, bool button, bool pressed) = 0;
    // Smooth scrolling at (x, y) by (dx, dy) points.
    virtual void scroll(int x, int y, float dx, float dy) = 0;
    // A one-shot timer of the browser's loop; its id, which cancelTimer takes.
    virtual unsigned int addTimer(unsigned int seconds, Done done) = 0;
    virtual void cancelTimer(unsigned int id) = 0;
    // The browser engine's own view object (a WebKitWebView), for the platform layer's own use.
    virtual void* nativeHandle() const = 0;
};

class WebBackend {
public:
    // The back end, loading its module and starting the browser engine on first use; null (logged once) when
    // that cannot be done here.
    static WebBackend* get();

    // A new page telling the client (which must outlive it); null (logged) when none can be made.
    virtual WebPage* createPage(WebPageClient* client) = 0;
    // Runs the browser's pending work without waiting.
    virtual void iterate() = 0;

protected:
    virtual ~WebBackend() = default;
};

} // namespace engine

// The module's entry: the WebBackend, or null (logged) when the browser engine cannot start here.
BQ_BACKEND_ENTRY void* bq7_web_backend(engine::BackendLogFunction log);
