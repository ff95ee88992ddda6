// UIWebViewWrapper: the platform-side owner of a web view's native page, turning WebKit's navigation events
// into the web view's callbacks.
#pragma once

#include "engine/foundation/Ref.h"

#include <functional>
#include <string>

namespace engine {

class NativeWebView;

class UIWebViewWrapper : public Ref {
public:
    // A new wrapper that the caller owns (release it); no native page yet.
    static UIWebViewWrapper* newWebViewWrapper();
    ~UIWebViewWrapper() override;

    // Makes the native page and puts it over the GL view, once; nothing when WebKit cannot start here.
    void setupWebView();

    // Set up first.
    void setVisible(bool visible);
    // Stored: a WPE page has no elastic overscroll.
    void setBounces(bool bounces) { _bounces = bounces; }
    bool getBounces() const { return _bounces; }
    // Set up first; the page's alpha. The getter answers 0 without a page.
    void setOpacityWebView(float opacity);
    float getOpacityWebView() const;
    // Set up first; the page's own background becomes clear.
    void setBackgroundTransparent();
    // Set up first; in platform points; an unchanged frame is not set again.
    void setFrame(float x, float y, float width, float height);
    void setJavascriptInterfaceScheme(const std::string& scheme) { _jsScheme = scheme; }
    const std::string& jsScheme() const { return _jsScheme; }

    // Set up first. With cleanCachedData the caches are emptied first and the load gives up after 60 s.
    void loadUrl(const std::string& url, bool cleanCachedData);
    // Set up first; the file URL of the path.
    void loadFile(const std::string& path);
    // Set up first; the base is the resource folder's file URL joined with baseURL.
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    // As loadHTMLString with the bytes of data, but nothing happens before the page exists.
    void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseURL);
    void stopLoading();
    void reload();
    bool canGoForward() const;
    bool canGoBack() const;
    void goBack();
    void goForward();
    // Set up first; done (when given) gets whether the script ran and its result as text.
    void evaluateJS(const std::string& js, std::function<void(bool ok, const std::string& result)> done = nullptr);
    // No effect on this platform.
    void setScalesPageToFit(bool /*scalesPageToFit*/) {}

    // The native page, or null before set-up (or when WebKit cannot start).
    NativeWebView* wkWebView() const { return _wkWebView; }

    void setShouldStartLoading(std::function<bool(const std::string&)> callback) { _shouldStartLoading = std::move(callback); }
    void setDidFinishLoading(std::function<void(const std::string&)> callback) { _didFinishLoading = std::move(callback); }
    void setDidFailLoading(std::function<void(const std::string&)> callback) { _didFailLoading = std::move(callback); }
    void setOnJsCallback(std::function<void(const std::string&)> callback) { _onJsCallback = std::move(callback); }

    // The navigation rule: the target URL is judged, and only http, https and the script scheme pass;
    // the script scheme goes to onJsCallback and is cancelled. Loads the application asked for itself may
    // also be files, HTML strings and data. Answers whether the navigation goes ahead.
    bool decideNavigation(const std::string& url, bool requestedByApp);

private:
    UIWebViewWrapper() = default;
    // No page can load: the failure is reported on the next frame, as a real one would be.
    void reportFailureLater(const std::string& url);

    NativeWebView* _wkWebView = nullptr;
    std::string _jsScheme;
    bool _bounces = true;
    std::function<bool(const std::string&)> _shouldStartLoading;
    std::function<void(const std::string&)> _didFinishLoading;
    std::function<void(const std::string&)> _didFailLoading;
    std::function<void(const std::string&)> _onJsCallback;
};

} // namespace engine
