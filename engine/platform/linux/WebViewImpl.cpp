/*
 * Forwards a web view widget's calls to its platform wrapper and carries the wrapper's events back
 * to the callbacks set on the widget. The wrapper is made in the constructor and may be null;
 * every method then does nothing, and the getters answer false or 0. Position is not forwarded on
 * request: draw works it out from the widget's node and hands it over when the transform has
 * changed.
 */
#include "engine/platform/linux/WebViewImpl.h"

#include "engine/platform/WebView.h"
#include "engine/platform/linux/NativeViewHost.h"
#include "engine/platform/linux/UIWebViewWrapper.h"
#include "engine/scene/Node.h"

namespace engine {
namespace experimental {
namespace ui {

// The wrapper's callbacks capture this object, so it must stay in place while the wrapper can
// still call them; copying is ruled out in the header. Each one looks up the widget's function
// when the event happens, so the widget may set or replace its callbacks at any time later.
WebViewImpl::WebViewImpl(WebView* webView)
    : _uiWebViewWrapper(UIWebViewWrapper::newWebViewWrapper()), _webView(webView)
{
    if (_uiWebViewWrapper == nullptr) return;
    _uiWebViewWrapper->setShouldStartLoading([this](const std::string& url) {
        // A widget without this callback lets every load go ahead.
        return _webView->onShouldStartLoading ? _webView->onShouldStartLoading(_webView, url) : true;
    });
    _uiWebViewWrapper->setDidFinishLoading([this](const std::string& url) {
        if (_webView->onDidFinishLoading) _webView->onDidFinishLoading(_webView, url);
    });
    _uiWebViewWrapper->setDidFailLoading([this](const std::string& url) {
        if (_webView->onDidFailLoading) _webView->onDidFailLoading(_webView, url);
    });
    _uiWebViewWrapper->setOnJsCallback([this](const std::string& url) {
        if (_webView->onJSCallback) _webView->onJSCallback(_webView, url);
    });
}

WebViewImpl::~WebViewImpl()
{
    if (_uiWebViewWrapper != nullptr) _uiWebViewWrapper->release();
}

// Only the axis-aligned box between the two transformed corners is used: rotation and skew are not shown.
void WebViewImpl::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, std::uint32_t flags)
{
    // Flags is a set of bits and only the transform bit matters here. When it is clear the last
    // frame still holds, so the native page is not moved on every draw.
    if (_uiWebViewWrapper == nullptr || (flags & Node::FLAG_TRANSFORM_DIRTY) == 0) return;
    // The frame comes from the widget's node, which is why the transform passed to draw goes
    // unused.
    const Rect frame = NativeViewHost::frameOfNode(_webView);
    _uiWebViewWrapper->setFrame(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
}

void WebViewImpl::setVisible(bool visible)
{
    if (_uiWebViewWrapper != nullptr) _uiWebViewWrapper->setVisible(visible);
}

void WebViewImpl::setOpacityWebView(float opacity)
{
    if (_uiWebViewWrapper != nullptr) _uiWebViewWrapper->setOpacityWebView(opacity);
}

float WebViewImpl::getOpacityWebView() const
{
    // Without a wrapper this reports 0, fully transparent, as nothing is shown.
    return _uiWebViewWrapper != nullptr ? _uiWebViewWrapper->getOpacityWebView() : 0.0f;
}

void WebViewImpl::setBackgroundTransparent()
{
    if (_uiWebViewWrapper != nullptr) _uiWebViewWrapper->setBackgroundTransparent();
}

void WebViewImpl::loadURL(const std::string& url, bool cleanCachedData)
{
    if (_uiWebViewWrapper != nullptr) _uiWebViewWrapper->loadUrl(url, cleanCachedData);
}

void WebViewImpl::setBounces(bool bounces)
{
    if (_uiWebViewWrapper != nullptr) _uiWebViewWrapper->setBounces(bounces);
}

void WebViewImpl::setScalesPageToFit(bool scalesPageToFit)
{
    if (_uiWebViewWrapper != nullptr) _uiWebViewWrapper->setScalesPageToFit(scalesPageToFit);
}

void WebViewImpl::setJavascriptInterfaceScheme(const std::string& scheme)
{
    if (_uiWebViewWrapper != nullptr) _uiWebViewWrapper->setJavascriptInterfaceScheme(scheme);
}

void WebViewImpl::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    if (_uiWebViewWrapper != nullptr) _uiWebViewWrapper->loadHTMLString(html, baseURL);
}

void WebViewImpl::loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                           const std::string& baseURL)
{
    if (_uiWebViewWrapper != nullptr) _uiWebViewWrapper->loadData(data, mimeType, encoding, baseURL);
}

void WebViewImpl::loadFile(const std::string& path)
{
    if (_uiWebViewWrapper != nullptr) _uiWebViewWrapper->loadFile(path);
}

void WebViewImpl::stopLoading()
{
    if (_uiWebViewWrapper != nullptr) _uiWebViewWrapper->stopLoading();
}

void WebViewImpl::reload()
{
    if (_uiWebViewWrapper != nullptr) _uiWebViewWrapper->reload();
}

bool WebViewImpl::canGoBack() const
{
    // The null check must come first: && then skips the call when there is no wrapper.
    return _uiWebViewWrapper != nullptr && _uiWebViewWrapper->canGoBack();
}

bool WebViewImpl::canGoForward() const
{
    return _uiWebViewWrapper != nullptr && _uiWebViewWrapper->canGoForward();
}

void WebViewImpl::goBack()
{
    if (_uiWebViewWrapper != nullptr) _uiWebViewWrapper->goBack();
}

void WebViewImpl::goForward()
{
    if (_uiWebViewWrapper != nullptr) _uiWebViewWrapper->goForward();
}

void WebViewImpl::evaluateJS(const std::string& js, std::function<void(bool, const std::string&)> done)
{
    // Without a wrapper done is dropped and never called, so a caller must not wait for it as its
    // only signal.
    if (_uiWebViewWrapper != nullptr) _uiWebViewWrapper->evaluateJS(js, std::move(done));
}

} // namespace ui
} // namespace experimental
} // namespace engine
