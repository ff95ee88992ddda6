/*
 * Creates a native web page on demand and routes its navigation, finish and failure notices to the
 * callbacks set on the wrapper. Most operations call setupWebView first and then check for null,
 * because the page may fail to start. Navigations pass through decideNavigation, which filters by
 * scheme before the application's own callback is asked. When no page exists, the URL, file and
 * HTML loads report their failure through the scheduler instead of calling back at once.
 */
#include "engine/platform/linux/UIWebViewWrapper.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/platform/linux/FileURL.h"
#include "engine/platform/linux/NativeWebView.h"

#include <algorithm>
#include <cctype>
#include <new>

namespace engine {

namespace {

std::string lowerScheme(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos) return "";
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

} // namespace

UIWebViewWrapper* UIWebViewWrapper::newWebViewWrapper()
{
    return new (std::nothrow) UIWebViewWrapper();
}

UIWebViewWrapper::~UIWebViewWrapper()
{
    if (_wkWebView == nullptr) return;
    // The callbacks capture this wrapper as a raw pointer, so they are cleared before the page is
    // removed and released; the page may outlive the wrapper if something else still holds it.
    _wkWebView->decidePolicy = nullptr;
    _wkWebView->didFinish = nullptr;
    _wkWebView->didFail = nullptr;
    _wkWebView->removeFromSuperview();
    _wkWebView->release();
    _wkWebView = nullptr;
}

void UIWebViewWrapper::setupWebView()
{
    // After a failed creation the pointer stays null, so the next call tries again.
    if (_wkWebView == nullptr) {
        _wkWebView = NativeWebView::create();
        if (_wkWebView == nullptr) return;
        // This reference belongs to the wrapper and is given back in the destructor.
        _wkWebView->retain();
        _wkWebView->decidePolicy = [this](const std::string& url, bool requestedByApp) {
            return decideNavigation(url, requestedByApp);
        };
        _wkWebView->didFinish = [this](const std::string& url) {
            if (_didFinishLoading) _didFinishLoading(url);
        };
        // A failure without the URL that failed is not reported.
        _wkWebView->didFail = [this](const std::string& url) {
            if (_didFailLoading && !url.empty()) _didFailLoading(url);
        };
    }
    // Checked on each call, so a page that has lost its superview is put back.
    if (!_wkWebView->hasSuperview()) NativeViewHost::getInstance()->addSubview(_wkWebView);
}

bool UIWebViewWrapper::decideNavigation(const std::string& url, bool requestedByApp)
{
    const std::string scheme = lowerScheme(url);
    if (!_jsScheme.empty() && scheme == lowerScheme(_jsScheme + ":")) {
        if (_onJsCallback) _onJsCallback(url);
        return false;
    }
    if (!requestedByApp && scheme != "http" && scheme != "https") {
        log("UIWebViewWrapper: a page's navigation to \"%s\" refused", url.c_str());
        return false;
    }
    // The application has the last word on what is left; with no callback or an empty URL the
    // navigation goes ahead.
    if (_shouldStartLoading && !url.empty()) return _shouldStartLoading(url);
    return true;
}

void UIWebViewWrapper::reportFailureLater(const std::string& url)
{
    // Keeps the wrapper alive until the scheduled function has run, even if its owner releases it
    // in the meantime.
    retain();
    Director::getInstance()->getScheduler()->performFunctionInMainThread([this, url] {
        if (_didFailLoading && !url.empty()) _didFailLoading(url);
        // Balances the retain above and must stay last, since it may destroy this wrapper. It runs
        // even when nothing is reported.
        release();
    });
}

void UIWebViewWrapper::setVisible(bool visible)
{
    setupWebView();
    if (_wkWebView != nullptr) _wkWebView->setHidden(!visible);
}

void UIWebViewWrapper::setOpacityWebView(float opacity)
{
    setupWebView();
    if (_wkWebView != nullptr) _wkWebView->setAlpha(opacity);
}

float UIWebViewWrapper::getOpacityWebView() const
{
    return _wkWebView != nullptr ? _wkWebView->getAlpha() : 0.0f;
}

void UIWebViewWrapper::setBackgroundTransparent()
{
    setupWebView();
    if (_wkWebView != nullptr) _wkWebView->setBackgroundTransparent();
}

void UIWebViewWrapper::setFrame(float x, float y, float width, float height)
{
    setupWebView();
    if (_wkWebView == nullptr) return;
    const Rect frame(x, y, width, height);
    if (!frame.equals(_wkWebView->getFrame())) _wkWebView->setFrame(frame);
}

void UIWebViewWrapper::loadUrl(const std::string& url, bool cleanCachedData)
{
    setupWebView();
    if (_wkWebView == nullptr) {
        // The callback is read when the scheduled function runs, so one set just after this call
        // still gets the failure.
        reportFailureLater(url);
        return;
    }
    _wkWebView->loadRequest(url, cleanCachedData);
}

void UIWebViewWrapper::loadFile(const std::string& path)
{
    setupWebView();
    const std::string url = fileURL(path);
    if (_wkWebView == nullptr) {
        reportFailureLater(url);
        return;
    }
    _wkWebView->loadRequest(url, false);
}

void UIWebViewWrapper::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    setupWebView();
    // The two parts are joined as they are, with no separator added, and the result is also the
    // URL reported on failure.
    const std::string base = fileURL(FileUtilsLinux::getResourceRoot() + baseURL);
    if (_wkWebView == nullptr) {
        reportFailureLater(base);
        return;
    }
    _wkWebView->loadHTML(html, base);
}

void UIWebViewWrapper::loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                                const std::string& baseURL)
{
    // Does not set up the page, unlike the other loads, and a call without one is dropped with no
    // failure callback.
    if (_wkWebView == nullptr) return;
    _wkWebView->loadBytes(data, mimeType, encoding, fileURL(FileUtilsLinux::getResourceRoot() + baseURL));
}

void UIWebViewWrapper::stopLoading()
{
    if (_wkWebView != nullptr) _wkWebView->stopLoading();
}

void UIWebViewWrapper::reload()
{
    if (_wkWebView != nullptr) _wkWebView->reload();
}

bool UIWebViewWrapper::canGoForward() const
{
    return _wkWebView != nullptr && _wkWebView->canGoForward();
}

bool UIWebViewWrapper::canGoBack() const
{
    return _wkWebView != nullptr && _wkWebView->canGoBack();
}

void UIWebViewWrapper::goBack()
{
    if (_wkWebView != nullptr) _wkWebView->goBack();
}

void UIWebViewWrapper::goForward()
{
    if (_wkWebView != nullptr) _wkWebView->goForward();
}

void UIWebViewWrapper::evaluateJS(const std::string& js, std::function<void(bool, const std::string&)> done)
{
    setupWebView();
    if (_wkWebView == nullptr) {
        // Answers before evaluateJS returns, unlike the load failures, which are deferred.
        if (done) done(false, "no web engine");
        return;
    }
    _wkWebView->evaluateJavaScript(js, std::move(done));
}

} // namespace engine
