// engine::experimental::ui::WebViewImpl: the bridge between a web view widget and its platform wrapper; it keeps
// the native page over the widget's place on screen.
#pragma once

#include "engine/foundation/Mat4.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class Renderer;
class UIWebViewWrapper;

namespace experimental {
namespace ui {

class WebView;

class WebViewImpl {
public:
    // Makes the wrapper and routes its four callbacks to the widget's.
    explicit WebViewImpl(WebView* webView);
    // Releases the wrapper, and with it the native page.
    virtual ~WebViewImpl();
    WebViewImpl(const WebViewImpl&) = delete;
    WebViewImpl& operator=(const WebViewImpl&) = delete;

    // Moves the native page when the widget's or an ancestor's transform changed this frame.
    virtual void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags);
    virtual void setVisible(bool visible);
    virtual void setOpacityWebView(float opacity);
    virtual float getOpacityWebView() const;
    virtual void setBackgroundTransparent();

    void loadURL(const std::string& url, bool cleanCachedData);
    void setBounces(bool bounces);
    void setScalesPageToFit(bool scalesPageToFit);
    void setJavascriptInterfaceScheme(const std::string& scheme);
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseURL);
    void loadFile(const std::string& path);
    void stopLoading();
    void reload();
    bool canGoBack() const;
    bool canGoForward() const;
    void goBack();
    void goForward();
    void evaluateJS(const std::string& js, std::function<void(bool ok, const std::string& result)> done);

    UIWebViewWrapper* getWrapper() const { return _uiWebViewWrapper; }

private:
    UIWebViewWrapper* _uiWebViewWrapper = nullptr;
    WebView* _webView = nullptr;
};

} // namespace ui
} // namespace experimental
} // namespace engine
