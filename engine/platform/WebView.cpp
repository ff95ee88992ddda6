/*
 * Gives a web page the interface of a widget by forwarding to a WebViewImpl that the widget
 * creates and owns. Loading, history, scripts and appearance pass straight through. The widget's
 * own part is tying the page to the scene: setVisible, onEnter and onExit decide between them when
 * the page shows, and draw hands on the transform after the widget has drawn itself. The
 * navigation callbacks are kept on the widget and carried over to clones.
 */
#include "engine/platform/WebView.h"

#include "engine/platform/linux/WebViewImpl.h"

#include <new>

namespace engine {
namespace experimental {
namespace ui {

WebView* WebView::create()
{
    auto* view = new (std::nothrow) WebView();
    if (view != nullptr && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

// Made in the constructor, before init runs, so the forwarding methods can use _impl without a
// null check.
WebView::WebView() : _impl(new WebViewImpl(this)) {}

WebView::~WebView()
{
    delete _impl;
}

void WebView::loadURL(const std::string& url)
{
    _impl->loadURL(url, false);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    _impl->loadHTMLString(html, baseURL);
}

void WebView::loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                       const std::string& baseURL)
{
    _impl->loadData(data, mimeType, encoding, baseURL);
}

void WebView::loadFile(const std::string& path)
{
    _impl->loadFile(path);
}

void WebView::stopLoading()
{
    _impl->stopLoading();
}

void WebView::reload()
{
    _impl->reload();
}

bool WebView::canGoBack() const
{
    return _impl->canGoBack();
}

bool WebView::canGoForward() const
{
    return _impl->canGoForward();
}

void WebView::goBack()
{
    _impl->goBack();
}

void WebView::goForward()
{
    _impl->goForward();
}

void WebView::evaluateJS(const std::string& js, std::function<void(bool, const std::string&)> done)
{
    // The callback was taken by value, so it can be moved on without a second copy.
    _impl->evaluateJS(js, std::move(done));
}

void WebView::setJavascriptInterfaceScheme(const std::string& scheme)
{
    _impl->setJavascriptInterfaceScheme(scheme);
}

void WebView::setScalesPageToFit(bool scalesPageToFit)
{
    _impl->setScalesPageToFit(scalesPageToFit);
}

void WebView::setBounces(bool bounces)
{
    _impl->setBounces(bounces);
}

void WebView::setOpacityWebView(float opacity)
{
    _impl->setOpacityWebView(opacity);
}

float WebView::getOpacityWebView() const
{
    return _impl->getOpacityWebView();
}

void WebView::setBackgroundTransparent()
{
    _impl->setBackgroundTransparent();
}

// A visible widget outside a running scene leaves the page as it is; onEnter shows it later.
void WebView::setVisible(bool visible)
{
    Widget::setVisible(visible);
    // Hiding goes through even outside a running scene, so a page never waits for onExit to
    // disappear.
    if (!visible || isRunning()) _impl->setVisible(visible);
}

void WebView::onEnter()
{
    Widget::onEnter();
    // A widget hidden before it entered the scene keeps its page hidden.
    if (isVisible()) _impl->setVisible(true);
}

void WebView::onExit()
{
    Widget::onExit();
    // Hides just the page. No call to setVisible(false) is made on the widget, so the next onEnter
    // can show the page again.
    _impl->setVisible(false);
}

void WebView::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags)
{
    Widget::draw(renderer, transform, flags);
    _impl->draw(renderer, transform, flags);
}

engine::ui::Widget* WebView::createCloneInstance()
{
    return WebView::create();
}

void WebView::copySpecialProperties(engine::ui::Widget* model)
{
    auto* webView = dynamic_cast<WebView*>(model);
    // A model of another type, or a null one, leaves the callbacks as they are.
    if (webView == nullptr) return;
    // Copying a std::function copies its captures, so a captured pointer leads to the same object
    // from both widgets.
    onShouldStartLoading = webView->onShouldStartLoading;
    onDidFinishLoading = webView->onDidFinishLoading;
    onDidFailLoading = webView->onDidFailLoading;
    onJSCallback = webView->onJSCallback;
}

} // namespace ui
} // namespace experimental
} // namespace engine
