// BQMainMenuNewsView: the title's news panel: a web view of the news address over a cover, a turning arrow
// while the page loads, an error text when it fails, and a done button. Links away from the news page open
// in the platform's browser.
#pragma once

#include "engine/scene/Node.h"

#include <string>

class SWCoverLayer;
namespace engine {
class Sprite;
namespace ui {
class Button;
class Scale9Sprite;
}
namespace experimental::ui {
class WebView;
}
}

class BQMainMenuNewsView : public engine::Node {
public:
    // Null on failure.
    static BQMainMenuNewsView* create();
    bool init() override;
    // Slides the panel away and removes it; the main menu forgets it.
    void close();

    void onPageLoaded(engine::experimental::ui::WebView* sender, const std::string& url);
    void onPageFailed(engine::experimental::ui::WebView* sender, const std::string& url);
    // Only the news address itself loads in the panel; any other goes to the browser.
    bool shouldStartLoading(engine::experimental::ui::WebView* sender, const std::string& url);

    engine::experimental::ui::WebView* getWebView() const { return _webView; }
    engine::Sprite* getLoadingArrow() const { return _loadingArrow; }
    engine::ui::Button* getDoneButton() const { return _doneButton; }
    const std::string& getNewsUrl() const { return _newsUrl; }
    bool isLoadFailed() const { return _loadFailed; }

protected:
    BQMainMenuNewsView() = default;

private:
    void show();

    SWCoverLayer* _cover = nullptr;
    engine::ui::Scale9Sprite* _background = nullptr;
    engine::ui::Button* _doneButton = nullptr;
    engine::Sprite* _loadingArrow = nullptr;
    engine::experimental::ui::WebView* _webView = nullptr;
    std::string _newsUrl;
    bool _loadFailed = false;
    bool _closing = false;
};
