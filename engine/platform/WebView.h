// engine::experimental::ui::WebView: a widget showing a web page over the GL view at the widget's place,
// reporting navigation through callbacks.
#pragma once

#include "engine/ui/Widget.h"

#include <functional>
#include <string>

namespace engine {
namespace experimental {
namespace ui {

class WebViewImpl;

class WebView : public engine::ui::Widget {
public:
    // Asked before a navigation; false cancels it. Empty allows every navigation.
    using ShouldStartLoading = std::function<bool(WebView* sender, const std::string& url)>;
    using UrlCallback = std::function<void(WebView* sender, const std::string& url)>;

    static WebView* create();
    ~WebView() override;

    // Loads from the network (or the cache).
    void loadURL(const std::string& url);
    // Loads an HTML string against a base under the resource folder.
    void loadHTMLString(const std::string& html, const std::string& baseURL = "");
    void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseURL);
    void loadFile(const std::string& path);
    void stopLoading();
    void reload();
    bool canGoBack() const;
    bool canGoForward() const;
    void goBack();
    void goForward();
    // Runs a script in the page; done (when given) gets whether it ran and its result as text.
    void evaluateJS(const std::string& js, std::function<void(bool ok, const std::string& result)> done = nullptr);
    // Navigations to this scheme are cancelled and reported through onJSCallback.
    void setJavascriptInterfaceScheme(const std::string& scheme);
    void setScalesPageToFit(bool scalesPageToFit);
    void setBounces(bool bounces);

    void setOnShouldStartLoading(const ShouldStartLoading& callback) { onShouldStartLoading = callback; }
    void setOnDidFinishLoading(const UrlCallback& callback) { onDidFinishLoading = callback; }
    void setOnDidFailLoading(const UrlCallback& callback) { onDidFailLoading = callback; }
    void setOnJSCallback(const UrlCallback& callback) { onJSCallback = callback; }

    virtual void setOpacityWebView(float opacity);
    virtual float getOpacityWebView() const;
    virtual void setBackgroundTransparent();

    // The native page shows only while the widget is visible and running.
    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    using Node::draw;

    WebViewImpl* getImpl() const { return _impl; }

    ShouldStartLoading onShouldStartLoading;
    UrlCallback onDidFinishLoading;
    // A page that failed to load, with the URL that failed.
    UrlCallback onDidFailLoading;
    UrlCallback onJSCallback;

protected:
    WebView();
    engine::ui::Widget* createCloneInstance() override;
    // Copies the model's four callbacks; each widget keeps its own page.
    void copySpecialProperties(engine::ui::Widget* model) override;

private:
    WebViewImpl* _impl = nullptr;
};

} // namespace ui
} // namespace experimental
} // namespace engine
