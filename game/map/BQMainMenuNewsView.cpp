/*
 * Assembles the news panel and steers it from loading to dismissal. init() lays out the panel,
 * takes the address from BQNewsChecker, connects the web view's callbacks to this object, starts
 * the load and lets show() slide the panel in. After that the callbacks take over: a finish
 * reveals the web view, a failure puts up an error text, and _loadFailed makes a failure outlast a
 * later finish. The done button leads to close(), which also clears the menu's pointer to this
 * view.
 */
#include "game/map/BQMainMenuNewsView.h"

#include "engine/foundation/Director.h"
#include "engine/platform/WebView.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQLocalization.h"
#include "game/map/BQMainMenuLayer.h"
#include "game/map/BQUIUtils.h"
#include "game/map/SWCoverLayer.h"
#include "game/progress/BQNewsChecker.h"
#include "game/progress/BQPlatformBridge.h"

#include <new>

using engine::experimental::ui::WebView;

namespace {

const engine::RGBByteColor kTextColor(227, 207, 194);
const engine::RGBAByteColor kTextOutline(57, 39, 37, 255);
constexpr int kCoverOpacity = 180;

engine::Label* panelText(const std::string& key, const engine::Vec2& position)
{
    engine::Label* label = BQUIUtils::createAlignedLabel(
        BQLocalization::translate(key), BQLocalization::getFontPath("ObelixPro.ttf"), 26, kTextColor, position,
        engine::Size(450.0f, 0.0f), engine::Vec2(0.5f, 0.5f), engine::TextHAlignment::CENTER,
        engine::TextVAlignment::TOP);
    if (label != nullptr) label->enableOutline(kTextOutline, 3);
    return label;
}

} // namespace

BQMainMenuNewsView* BQMainMenuNewsView::create()
{
    // Nothing else holds the object before autorelease(), so a failed init() can delete it
    // directly. Afterwards the caller has to add the view to a parent or retain it to keep it.
    auto* view = new (std::nothrow) BQMainMenuNewsView();
    if (view == nullptr) return nullptr;
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool BQMainMenuNewsView::init()
{
    if (!engine::Node::init()) return false;
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    setName("news_view");
    // The start lies 64 above the window's centre because show() moves the view down by 50, so it
    // rests 14 above the centre. Change the two offsets together.
    setPosition(engine::Vec2(window.width / 2.0f, window.height / 2.0f + 64.0f));

    _cover = SWCoverLayer::addUnder(this);
    if (_cover != nullptr) _cover->setOpacity(kCoverOpacity);

    _background = engine::ui::Scale9Sprite::createWithSpriteFrameName("ui_common_background.png");
    // Without the frame a plain stretchable sprite takes its place, since the header, button base,
    // web view and arrow are children of the background.
    if (_background == nullptr) _background = engine::ui::Scale9Sprite::create();
    _background->setContentSize(engine::Size(822.0f, 443.0f));
    // Opacity has to cascade here, and again in the header and the button base, for the view's
    // fade to reach their children.
    _background->setCascadeOpacityEnabled(true);
    addChild(_background);
    const engine::Size panel = _background->getContentSize();

    if (engine::Sprite* header = engine::Sprite::createWithSpriteFrameName("option_menu_ingame_base_header.png")) {
        header->setPosition(engine::Vec2(420.0f, panel.height + 6.0f));
        header->setCascadeOpacityEnabled(true);
        _background->addChild(header);
        const engine::Size size = header->getContentSize();
        if (engine::Label* title = panelText("NEWS", engine::Vec2(size.width / 2.0f, size.height / 2.0f - 3.0f))) {
            header->addChild(title);
        }
    }
    if (engine::Sprite* base = engine::Sprite::createWithSpriteFrameName("map_news_button_base.png")) {
        base->setPosition(engine::Vec2(panel.width / 2.0f, -5.0f));
        base->setCascadeOpacityEnabled(true);
        _background->addChild(base, 1);
        _doneButton = BQUIUtils::createButtonWithTitle(
            "map_levelselect_playbutton.png", "map_levelselect_playbutton.png", "map_levelselect_playbutton.png",
            "BUTTON_DONE", BQLocalization::getFontPath("ObelixPro.ttf"), 29, engine::RGBByteColor(49, 28, 69),
            engine::Vec2(123.0f, 15.0f), [this](engine::Ref*, engine::ui::Widget::TouchEventType type) {
                switch (type) {
                case engine::ui::Widget::TouchEventType::BEGAN: BQUIUtils::onTouchBeganScale(_doneButton); break;
                case engine::ui::Widget::TouchEventType::MOVED: BQUIUtils::onTouchMovedScale(_doneButton); break;
                case engine::ui::Widget::TouchEventType::ENDED:
                    BQUIUtils::playPressAnimation(_doneButton, "generic_button", 1.0f);
                    close();
                    break;
                default: break;
                }
            });
        if (_doneButton != nullptr) {
            _doneButton->setName("news_done_button");
            if (engine::Label* title = _doneButton->getTitleRenderer()) {
                title->enableOutline(engine::RGBAByteColor(205, 164, 255, 255), 3);
                // Titles wider than 160 are drawn at 95 percent: one 200 wide takes up 190.
                if (title->getContentSize().width > 160.0f) title->setScale(0.95f);
            }
            base->addChild(_doneButton);
        }
    }

    // Stored before the load starts because shouldStartLoading() compares requests with it; a
    // different value here would send the news page itself to the browser.
    _newsUrl = BQNewsChecker::getInstance()->getNewsUrl();
    _loadFailed = false;
    _webView = WebView::create();
    if (_webView != nullptr) {
        _webView->setPosition(engine::Vec2(panel.width / 2.0f + 1.0f, panel.height / 2.0f));
        _webView->setContentSize(engine::Size(780.0f, 435.0f));
        _webView->setVisible(false);
        // The callbacks are set before loadURL() so that they are in place for the first request.
        // They capture a bare this and count on the web view living inside this node's tree.
        _webView->setOnDidFinishLoading([this](WebView* web, const std::string& url) { onPageLoaded(web, url); });
        _webView->setOnDidFailLoading([this](WebView* web, const std::string& url) { onPageFailed(web, url); });
        _webView->setOnShouldStartLoading(
            [this](WebView* web, const std::string& url) { return shouldStartLoading(web, url); });
        _webView->setScalesPageToFit(true);
        _webView->setBounces(false);
        _webView->setBackgroundTransparent();
        _background->addChild(_webView);
        _webView->loadURL(_newsUrl);
    }

    _loadingArrow = engine::Sprite::createWithSpriteFrameName("loading_arrow.png");
    if (_loadingArrow != nullptr) {
        _loadingArrow->setPosition(engine::Vec2(panel.width / 2.0f, panel.height / 2.0f));
        _loadingArrow->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.5f, 415.0f)));
        _background->addChild(_loadingArrow);
    }

    setCascadeOpacityEnabled(true);
    setOpacity(0);
    show();
    return true;
}

void BQMainMenuNewsView::show()
{
    runAction(engine::Spawn::create(engine::MoveBy::create(0.25f, engine::Vec2(0.0f, -50.0f)),
                                    engine::FadeIn::create(0.25f), nullptr));
    // The cover fades separately because it has to stop at 180, while FadeIn runs to full opacity.
    if (_cover != nullptr) {
        _cover->setOpacity(0);
        _cover->runAction(engine::FadeTo::create(0.1f, kCoverOpacity));
    }
}

void BQMainMenuNewsView::onPageLoaded(WebView* /*sender*/, const std::string& /*url*/)
{
    // A finish after a failure must not show a broken page.
    if (!_loadFailed && _webView != nullptr) _webView->setVisible(true);
    if (_loadingArrow != nullptr) _loadingArrow->setVisible(false);
}

void BQMainMenuNewsView::onPageFailed(WebView* /*sender*/, const std::string& /*url*/)
{
    if (_loadingArrow != nullptr) _loadingArrow->setVisible(false);
    // Just the first failure adds the text; repeated failures would stack identical labels.
    if (!_loadFailed) {
        if (engine::Label* error = panelText("ERROR_MESSAGE_GENERIC_DESCRIPTION", engine::Vec2(0.0f, 0.0f))) {
            error->setName("news_error");
            addChild(error);
        }
    }
    _loadFailed = true;
}

bool BQMainMenuNewsView::shouldStartLoading(WebView* /*sender*/, const std::string& url)
{
    // The comparison is exact: the same address with a query or a trailing slash added already
    // counts as another page. Returning false below cancels the load in the panel, so the current
    // page stays while the browser opens the link.
    if (url == _newsUrl) return true;
    BQPlatformBridge::getInstance()->openURL(url);
    return false;
}

void BQMainMenuNewsView::close()
{
    // The view lives on during the 0.15 s slide, so another press in that time must not start a
    // second removal.
    if (_closing) return;
    _closing = true;
    runAction(engine::Sequence::create(engine::MoveBy::create(0.15f, engine::Vec2(0.0f, 50.0f)),
                                       engine::RemoveSelf::create(true), nullptr));
    if (_cover != nullptr) _cover->runAction(engine::FadeOut::create(0.1f));
    // The menu drops its pointer now, while the view still has a parent to ask; RemoveSelf
    // detaches the view only after the slide.
    if (auto* menu = dynamic_cast<BQMainMenuLayer*>(getParent())) menu->setNewsView(nullptr);
}
