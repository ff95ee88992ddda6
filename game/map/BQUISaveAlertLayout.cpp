/*
 * Builds a modal popup's parts onto a node the owner supplies and keeps plain pointers to them for
 * the animations that follow. build runs first; playIntro and close act on what it stored and skip
 * a part that is null. The popup node sits at the window's centre, so the panel is placed as an
 * offset from there, while the cover is shifted back by the same amount to start at the window's
 * corner.
 */
#include "game/map/BQUISaveAlertLayout.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQLocalization.h"
#include "game/map/BQUIMapAlert.h"
#include "game/map/BQUIUtils.h"
#include "game/map/SWCoverLayer.h"

namespace {

constexpr int kCoverOpacity = 180;
constexpr float kCoverFadeSeconds = 0.1f;
const char* const kOkFrame = "option_menu_ingame_confirmdialog_buttons_0001.png";

} // namespace

bool BQUISaveAlertLayout::build(engine::Node* popup, const std::string& textKey, float textWidth,
                                const std::function<void()>& onOk)
{
    const engine::Size& window = engine::Director::getInstance()->getWinSize();
    popup->setPosition(engine::Vec2(window.width / 2.0f, window.height / 2.0f));
    // Without a menu the cover swallows taps and reports them to no one. A null cover does not
    // fail the build.
    cover = SWCoverLayer::create(nullptr);
    if (cover != nullptr) {
        cover->setPosition(engine::Vec2(-popup->getPositionX(), -popup->getPositionY()));
        cover->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        cover->setOpacity(kCoverOpacity);
        popup->addChild(cover, -1);
    }
    panel = engine::ui::Scale9Sprite::createWithSpriteFrameName("ui_common_background.png");
    if (panel == nullptr) {
        // Without its art the popup still tells the player and keeps its button.
        engine::log("ERROR: BQUISaveAlertLayout: no frame ui_common_background.png");
        panel = engine::ui::Scale9Sprite::create();
        if (panel == nullptr) return false;
    }
    panel->setContentSize(engine::Size(484.0f, 264.0f));
    panel->setPosition(engine::Vec2(0.0f, 50.0f));
    popup->addChild(panel);
    if (engine::Sprite* header = engine::Sprite::createWithSpriteFrameName("option_menu_ingame_confirm_header.png")) {
        // 242 is half the panel's width of 484 and 265 is just above its height of 264, so the
        // header straddles the top edge.
        header->setPosition(engine::Vec2(242.0f, 265.0f));
        panel->addChild(header);
    }
    // The box height of 0 leaves the height to the wrapped text.
    if (engine::Label* text = BQUIUtils::createAlignedLabel(
            BQLocalization::translate(textKey), BQLocalization::getFontPath("Comic_Book.ttf"), 24,
            engine::RGBByteColor(255, 255, 255), engine::Vec2(242.0f, 177.0f), engine::Size(textWidth, 0.0f),
            engine::Vec2(0.5f, 0.5f), engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP)) {
        text->setName("text");
        panel->addChild(text);
    }
    // One frame serves all three states, because standardTouch shows the press by scaling. onOk
    // must hold a function: the lambda round it is never empty, so standardTouch's own check
    // cannot catch an empty one.
    okButton = BQUIUtils::createButtonWithOutlinedTitle(
        kOkFrame, kOkFrame, kOkFrame, "BUTTON_OK", BQLocalization::getFontPath("ObelixPro.ttf"), 29,
        engine::RGBByteColor(49, 28, 69), engine::Vec2(240.0f, 70.0f),
        BQUIUtils::standardTouch([onOk](engine::ui::Widget*) { onOk(); }), engine::Vec2(0.0f, 0.0f),
        engine::RGBAByteColor(186, 169, 255, 255));
    if (okButton != nullptr) panel->addChild(okButton);
    return true;
}

void BQUISaveAlertLayout::playIntro()
{
    if (panel != nullptr) BQUIMapAlert::dropIn(panel);
    if (cover == nullptr) return;
    // build left the cover at 180; without this reset the fade would run from 180 to 180 and show
    // nothing.
    cover->setOpacity(0);
    cover->runAction(engine::FadeTo::create(kCoverFadeSeconds, kCoverOpacity));
}

void BQUISaveAlertLayout::close(engine::Node* popup)
{
    if (cover != nullptr) cover->runAction(engine::FadeOut::create(kCoverFadeSeconds));
    if (panel != nullptr) BQUIMapAlert::leave(panel, popup);
}
