#include "engine/platform/linux/NativeWebView.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace engine {

namespace {

// Seconds before a load that was asked to bypass the cache gives up.
constexpr unsigned int kCleanLoadTimeoutSeconds = 60;
// Points a touch travels before it counts as a drag rather than a tap.
constexpr float kDragDistance = 8.0f;

// The browser side of the process: the back end, and its loop stepped each frame.
class Runtime {
public:
    static Runtime& get()
    {
        static Runtime runtime;
        return runtime;
    }

    // Tried once; null when the browser engine cannot start here. Its loop is stepped by the running director's
    // scheduler: a director that was reset since has dropped the step, so it is set again (the same step set
    // twice changes nothing).
    WebBackend* backend()
    {
        if (!_tried) {
            _tried = true;
            _backend = WebBackend::get();
        }
        if (_backend == nullptr) return nullptr;
        WebBackend* backend = _backend;
        Director::getInstance()->getScheduler()->schedulePerFrame([backend](float) { backend->iterate(); }, &_tried, 0,
                                                                  false);
        return _backend;
    }

    // The first end of a web process is logged; later ones are only reported to their views.
    void noteProcessEnded(const char* reason)
    {
        if (_processEndLogged) return;
        _processEndLogged = true;
        log("NativeWebView: the web process ended (%s); loads under way report failure", reason);
    }

private:
    bool _tried = false;
    bool _processEndLogged = false;
    WebBackend* _backend = nullptr;
};

} // namespace

WebBackend* WebBackend::get()
{
    return static_cast<WebBackend*>(BackendModule::load("libbq7-web.so", "bq7_web_backend"));
}

NativeWebView* NativeWebView::create()
{
    if (!isEngineAvailable()) return nullptr;
    auto* view = new (std::nothrow) NativeWebView();
    if (view == nullptr || !view->initWebView()) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool NativeWebView::isEngineAvailable()
{
    return Runtime::get().backend() != nullptr;
}

bool NativeWebView::initWebView()
{
    if (!Node::init()) return false;
    _page = Runtime::get().backend()->createPage(this);
    if (_page == nullptr) return false;
    _self = std::make_shared<NativeWebView*>(this);
    _sprite = Sprite::create();
    if (_sprite == nullptr) return false;
    _sprite->setAnchorPoint(Vec2(0.0f, 0.0f));
    _sprite->setVisible(false);
    addChild(_sprite);
    return true;
}

NativeWebView::~NativeWebView()
{
    clearTimeout();
    delete _page;
    if (_texture != nullptr) _texture->release();
}

bool NativeWebView::decideNavigation(const std::string& url, Navigation kind)
{
    const bool byApp = kind == Navigation::PAGE && !_appRequestedURL.empty() && url == _appRequestedURL;
    if (byApp) _appRequestedURL.clear();
    bool allow = !decidePolicy || decidePolicy(url, byApp);
    if (kind == Navigation::NEW_WINDOW) allow = false;
    if (allow && kind == Navigation::PAGE) _loadingURL = url;
    if (!allow && url == _loadingURL) _loadingURL.clear();
    return allow;
}

void NativeWebView::loadStarted()
{
    _loadFailed = false;
    _loadingURL = getURL();
}

void NativeWebView::loadFinished()
{
    _loadingURL.clear();
    clearTimeout();
    // The browser also ends a failed load with a finish, which is no success.
    if (_loadFailed) return;
    if (didFinish) didFinish(getURL());
}

void NativeWebView::loadFailed(const std::string& url, const std::string& message)
{
    _loadFailed = true;
    _loadingURL.clear();
    clearTimeout();
    log("NativeWebView: loading \"%s\" failed: %s", url.c_str(), message.c_str());
    if (didFail) didFail(url);
}

void NativeWebView::webProcessEnded(const char* reason)
{
    Runtime::get().noteProcessEnded(reason);
    const std::string loading = _loadingURL;
    _loadingURL.clear();
    clearTimeout();
    if (!loading.empty()) {
        _loadFailed = true;
        if (didFail) didFail(loading);
    }
    if (processEnded) processEnded(reason);
}

// There is no alert box over the GL view: the message is logged and the alert dismissed, as its one button would.
void NativeWebView::scriptAlert(const std::string& message)
{
    log("NativeWebView: alert \"%s\"", message.c_str());
}

void NativeWebView::clearTimeout()
{
    if (_timeoutSource == 0) return;
    _page->cancelTimer(_timeoutSource);
    _timeoutSource = 0;
}

// The load counts as under way from the request on: WebKit's own start notice may never come when its web
// process dies first.
void NativeWebView::loadRequest(const std::string& url, bool ignoreCache)
{
    _appRequestedURL = url;
    _loadingURL = url;
    clearTimeout();
    if (!ignoreCache) {
        _page->loadURI(url);
        return;
    }
    // The caches go first, then the page comes from the network or not at all within the time-out.
    std::weak_ptr<NativeWebView*> view = _self;
    _page->clearCaches([view, url] {
        const std::shared_ptr<NativeWebView*> alive = view.lock();
        if (!alive) return;
        NativeWebView* self = *alive;
        if (self->_appRequestedURL != url) return;
        self->_page->loadURI(url);
        self->_timeoutSource = self->_page->addTimer(kCleanLoadTimeoutSeconds, [self] {
            self->_timeoutSource = 0;
            log("NativeWebView: loading \"%s\" timed out", self->_loadingURL.c_str());
            self->stopLoading();
        });
    });
}

void NativeWebView::loadHTML(const std::string& html, const std::string& baseURL)
{
    _appRequestedURL = _loadingURL = baseURL.empty() ? "about:blank" : baseURL;
    _page->loadHTML(html, baseURL);
}

void NativeWebView::loadBytes(const std::string& data, const std::string& mimeType, const std::string& encoding,
                              const std::string& baseURL)
{
    _appRequestedURL = _loadingURL = baseURL.empty() ? "about:blank" : baseURL;
    _page->loadBytes(data, mimeType, encoding, baseURL);
}

void NativeWebView::stopLoading()
{
    _page->stopLoading();
}

void NativeWebView::reload()
{
    _page->reload();
}

bool NativeWebView::canGoBack() const
{
    return _page->canGoBack();
}

bool NativeWebView::canGoForward() const
{
    return _page->canGoForward();
}

void NativeWebView::goBack()
{
    _page->goBack();
}

void NativeWebView::goForward()
{
    _page->goForward();
}

std::string NativeWebView::getURL() const
{
    return _page->getURL();
}

bool NativeWebView::isLoading() const
{
    return _page->isLoading();
}

void NativeWebView::evaluateJavaScript(const std::string& script, ScriptDone done)
{
    std::weak_ptr<NativeWebView*> view = _self;
    _page->evaluateJavaScript(script, [view, done](bool ok, const std::string& result) {
        if (!view.expired() && done) done(ok, result);
    });
}

void NativeWebView::setBackgroundTransparent()
{
    _page->setBackgroundTransparent();
}

void NativeWebView::setHidden(bool hidden)
{
    NativeView::setHidden(hidden);
    _page->setVisible(!hidden);
}

// The page lays out at the frame's size in points and renders at the surface's pixel density.
void NativeWebView::frameSizeChanged()
{
    const Size& size = getFrame().size;
    if (size.width < 1.0f || size.height < 1.0f) return;
    const GLView* glView = Director::getInstance()->getOpenGLView();
    const float scale = glView != nullptr ? glView->getContentScaleFactor() : 1.0f;
    _page->setSize(static_cast<uint32_t>(std::lround(size.width)), static_cast<uint32_t>(std::lround(size.height)),
                   scale);
}

// ARGB words in memory order B, G, R, A become R, G, B, A bytes.
void NativeWebView::pageImage(const uint8_t* data, int width, int height, int stride, bool opaque)
{
    if (width <= 0 || height <= 0) return;
    _image.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = data + static_cast<size_t>(y) * stride;
        uint8_t* to = _image.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, from += 4, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = opaque ? 255 : from[3];
        }
    }
    _imageWidth = width;
    _imageHeight = height;
    _imageDirty = true;
}

void NativeWebView::uploadImage()
{
    _imageDirty = false;
    if (!showPixels(_sprite, _texture, _image.data(), _imageWidth, _imageHeight)) return;
    // WebKit paints premultiplied colours.
    _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    _sprite->setOpacityModifyRGB(true);
}

void NativeWebView::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags)
{
    if (_imageDirty) uploadImage();
    // The page image stretches over the frame, as it does for a moment while WebKit catches up with a resize.
    if (_texture != nullptr) {
        const Size& frame = getContentSize();
        _sprite->setScale(frame.width / _texture->getContentSize().width,
                          frame.height / _texture->getContentSize().height);
    }
    NativeView::visit(renderer, parentTransform, parentFlags);
}

void NativeWebView::dispatchPointer(const Vec2& point, bool pressed, bool button)
{
    const Vec2 local = point - getFrame().origin;
    _page->pointer(static_cast<int>(std::lround(local.x)), static_cast<int>(std::lround(local.y)), button, pressed);
}

bool NativeWebView::touchBegan(const Vec2& point)
{
    _touchStart = _touchLast = point;
    _scrolling = false;
    dispatchPointer(point, false, false);
    return true;
}

void NativeWebView::touchMoved(const Vec2& point)
{
    if (!_scrolling && point.distance(_touchStart) < kDragDistance) return;
    _scrolling = true;
    // A finger dragging up moves the page's content up, which is scrolling down.
    const Vec2 local = point - getFrame().origin;
    const Vec2 delta = point - _touchLast;
    _page->scroll(static_cast<int>(std::lround(local.x)), static_cast<int>(std::lround(local.y)), delta.x, delta.y);
    _touchLast = point;
}

void NativeWebView::touchEnded(const Vec2& point)
{
    if (_scrolling) return;
    dispatchPointer(point, false, false);
    dispatchPointer(point, true, true);
    dispatchPointer(point, false, true);
}

} // namespace engine
