/*
 * Shows a message on a panel in the middle of the window, with an OK and a close button, and
 * removes itself after either is pressed. init() keeps the two callbacks, builds the panel and
 * starts its drop. Both buttons go through onButton(), which queues the matching callback and
 * calls close(); leave() then plays the exit and takes the alert out of the scene. From that
 * moment _closing keeps the buttons from acting.
 */
#include "game/map/BQUIMapAlert.h"

#include "engine/foundation/Director.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQLocalization.h"
#include "game/map/BQUIUtils.h"
#include "game/map/SWCoverLayer.h"

#include <new>

namespace {

// The drop starts fast and slows towards its end; the exit in leave() is not eased.
constexpr float kEaseRate = 2.0f;

} // namespace

// Either callback may be empty; its button then just closes the alert.
BQUIMapAlert* BQUIMapAlert::create(const std::string& textKey, const std::function<void()>& okCallback,
                                   const std::function<void()>& closeCallback)
{
    auto* alert = new (std::nothrow) BQUIMapAlert();
    if (alert == nullptr) return nullptr;
    if (!alert->init(textKey, okCallback, closeCallback)) {
        delete alert;
        return nullptr;
    }
    alert->autorelease();
    return alert;
}

bool BQUIMapAlert::init(const std::string& textKey, const std::function<void()>& okCallback,
                        const std::function<void()>& closeCallback)
{
    if (!engine::Sprite::init()) return false;
    _okCallback = okCallback;
    _closeCallback = closeCallback;
    const engine::Size& window = engine::Director::getInstance()->getWinSize();
    // The alert's origin lies at the window's centre, so a panel resting at (0, 0) is centred.
    setPosition(engine::Vec2(window.width / 2.0f, window.height / 2.0f));
    _cover = SWCoverLayer::create(nullptr);
    // The cover is optional, unlike the panel. It lies beneath the panel and is invisible at
    // opacity 0.
    if (_cover != nullptr) {
        _cover->setPosition(engine::Vec2(0.0f, 0.0f));
        _cover->setOpacity(0);
        addChild(_cover, -2);
    }
    _panel = engine::ui::Scale9Sprite::createWithSpriteFrameName("ui_common_background.png");
    // Header, text and buttons hang on the panel, and dropIn() and leave() use it unchecked, so
    // there is no alert without it.
    if (_panel == nullptr) return false;
    _panel->setContentSize(engine::Size(484.0f, 264.0f));
    _panel->setPosition(engine::Vec2(0.0f, 50.0f));
    addChild(_panel);
    // Places on the panel count from its lower left corner: x 242 is half of its 484 points, and y
    // 265 puts the header across the top edge.
    if (engine::Sprite* header = engine::Sprite::createWithSpriteFrameName("option_menu_ingame_confirm_header.png")) {
        header->setPosition(engine::Vec2(242.0f, 265.0f));
        _panel->addChild(header);
    }
    // Anchored at its middle, the text grows equally up and down from y 177. Its 430 points leave
    // 27 free on each side.
    if (engine::Label* text = BQUIUtils::createAlignedLabel(
            BQLocalization::translate(textKey), BQLocalization::getFontPath("Comic_Book.ttf"), 24,
            engine::RGBByteColor(255, 255, 255), engine::Vec2(242.0f, 177.0f), engine::Size(430.0f, 0.0f),
            engine::Vec2(0.5f, 0.5f), engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP)) {
        text->setName("text");
        _panel->addChild(text);
    }
    const char* const okFrame = "option_menu_ingame_confirmdialog_buttons_0001.png";
    _okButton = BQUIUtils::createButtonWithOutlinedTitle(
        okFrame, okFrame, okFrame, "BUTTON_OK", BQLocalization::getFontPath("ObelixPro.ttf"), 29,
        engine::RGBByteColor(49, 28, 69), engine::Vec2(240.0f, 70.0f),
        [this](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
            // Tested before standardTouch() gets the event, so a second press during the exit
            // cannot queue a callback again.
            if (_closing) return;
            BQUIUtils::standardTouch([this](engine::ui::Widget*) { onButton(_okCallback); })(sender, type);
        },
        engine::Vec2(0.0f, 0.0f), engine::RGBAByteColor(186, 169, 255, 255));
    if (_okButton != nullptr) _panel->addChild(_okButton);
    const char* const closeFrame = "general_options_closebutton.png";
    _closeButton = BQUIUtils::createButton(
        closeFrame, closeFrame, closeFrame, engine::Vec2(448.0f, 227.0f),
        [this](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
            if (_closing) return;
            BQUIUtils::standardTouch([this](engine::ui::Widget*) { onButton(_closeCallback); })(sender, type);
        });
    if (_closeButton != nullptr) {
        _closeButton->setTouchAreaExtension(engine::Size(20.0f, 20.0f));
        _panel->addChild(_closeButton);
    }
    playIntro();
    return true;
}

void BQUIMapAlert::onButton(const std::function<void()>& callback)
{
    // On the next action step, while the alert fades.
    if (callback) runAction(engine::CallFunc::create(callback));
    // The callback waits on the alert itself, while leave() stops only the panel's actions, so
    // closing does not cancel it.
    close();
}

void BQUIMapAlert::playIntro()
{
    dropIn(_panel);
}

// Fades the panel in and settles it at its parent's origin after about 0.23 s. The moves are
// absolute, so the starting place sets only the length of the drop: here from y 50 to -6, then up
// to 0.
void BQUIMapAlert::dropIn(engine::Node* panel)
{
    panel->setCascadeOpacityEnabled(true);
    panel->setOpacity(0);
    panel->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.0833f),
        engine::Spawn::create(engine::EaseOut::create(engine::MoveTo::create(0.115f, engine::Vec2(0.0f, -6.0f)), kEaseRate),
                              engine::EaseOut::create(engine::FadeIn::create(0.115f), kEaseRate), nullptr),
        engine::MoveTo::create(0.0333f, engine::Vec2(0.0f, 0.0f)), nullptr));
}

// The moves are relative, so a panel caught in mid-drop leaves from where it is: 3 points down,
// then 15 up while fading. The last step removes dialog after about 0.1 s, so dialog must exist
// until then.
void BQUIMapAlert::leave(engine::Node* panel, engine::Node* dialog)
{
    // Ends a drop still under way, whose moves and fade-in would work against the exit.
    panel->stopAllActions();
    panel->runAction(engine::Sequence::create(
        engine::MoveBy::create(0.016f, engine::Vec2(0.0f, -3.0f)),
        engine::Spawn::create(engine::MoveBy::create(0.0833f, engine::Vec2(0.0f, 15.0f)),
                              engine::FadeOut::create(0.0833f), nullptr),
        engine::CallFunc::create([dialog] { dialog->removeFromParentAndCleanup(true); }),
        nullptr));
}

void BQUIMapAlert::close()
{
    // A second call would start the exit afresh and put off the removal.
    if (_closing) return;
    _closing = true;
    leave(_panel, this);
}
