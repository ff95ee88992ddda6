// engine::NativeWebView: a web page drawn off screen by the browser engine (WebBackend), shown over the GL view
// as a texture.
//
// The page renders in the browser's own process; its pictures arrive here and the newest one is uploaded at
// draw time. Taps become pointer clicks and drags become scrolling. All of it runs on the main thread, driven
// by the browser's loop, which the engine steps once per frame.
#pragma once

#include "engine/platform/linux/NativeViewHost.h"
#include "engine/platform/linux/WebBackend.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Sprite;
class Texture2D;

class NativeWebView : public NativeView, private WebPageClient {
public:
    // A navigation WebKit asks about: the target URL, and whether it is a load this view was asked for
    // (loadRequest, loadHTML, loadBytes) rather than one the page started.
    using DecidePolicy = std::function<bool(const std::string& url, bool requestedByApp)>;
    using UrlCallback = std::function<void(const std::string& url)>;
    // Whether the script ran, and its result as text (or the error's message).
    using ScriptDone = std::function<void(bool ok, const std::string& result)>;

    // Null (logged once per process) when WebKit cannot be started here.
    static NativeWebView* create();
    // Whether the browser engine started in this process (tried on first use).
    static bool isEngineAvailable();

    ~NativeWebView() override;

    // The browser engine's view (a WebKitWebView), for the platform layer's own use.
    void* getWebKitWebView() const { return _page->nativeHandle(); }

    void loadRequest(const std::string& url, bool ignoreCache);
    void loadHTML(const std::string& html, const std::string& baseURL);
    void loadBytes(const std::string& data, const std::string& mimeType, const std::string& encoding,
                   const std::string& baseURL);
    void stopLoading();
    void reload();
    bool canGoBack() const;
    bool canGoForward() const;
    void goBack();
    void goForward();
    // The page's current URL; empty before any.
    std::string getURL() const;
    bool isLoading() const;
    void evaluateJavaScript(const std::string& script, ScriptDone done);
    void setBackgroundTransparent();

    DecidePolicy decidePolicy;
    UrlCallback didFinish;
    // A load that failed before or while it was shown; the URL is the one that failed, empty when unknown.
    UrlCallback didFail;
    // The web process ended; a load under way is reported through didFail first.
    std::function<void(const std::string& reason)> processEnded;

    // Hidden pages are told they are not visible, so WebKit stops painting them.
    void setHidden(bool hidden) override;

    // Touch handling: a tap clicks at its point, a drag scrolls the page.
    bool touchBegan(const Vec2& point) override;
    void touchMoved(const Vec2& point) override;
    void touchEnded(const Vec2& point) override;

    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using Node::visit;

    // Size of the last page image WebKit delivered, in pixels; 0 x 0 before the first.
    int getPageImageWidth() const { return _imageWidth; }
    int getPageImageHeight() const { return _imageHeight; }
    // RGBA bytes (premultiplied, top row first) of the last page image.
    const std::vector<uint8_t>& getPageImage() const { return _image; }

private:
    NativeWebView() = default;
    bool initWebView();
    void frameSizeChanged() override;
    void uploadImage();
    void dispatchPointer(const Vec2& point, bool pressed, bool button);
    void clearTimeout();

    // What the page tells.
    bool decideNavigation(const std::string& url, Navigation kind) override;
    void loadStarted() override;
    void loadFinished() override;
    void loadFailed(const std::string& url, const std::string& message) override;
    void webProcessEnded(const char* reason) override;
    void scriptAlert(const std::string& message) override;
    void pageImage(const uint8_t* pixels, int width, int height, int stride, bool opaque) override;

    WebPage* _page = nullptr;
    // Async answers check it before reaching back into this view.
    std::shared_ptr<NativeWebView*> _self;

    std::string _appRequestedURL;
    std::string _loadingURL;
    bool _loadFailed = false;
    unsigned int _timeoutSource = 0;

    std::vector<uint8_t> _image;
    int _imageWidth = 0;
    int _imageHeight = 0;
    bool _imageDirty = false;
    Sprite* _sprite = nullptr;
    Texture2D* _texture = nullptr;

    Vec2 _touchStart;
    Vec2 _touchLast;
    bool _scrolling = false;
};

} // namespace engine
