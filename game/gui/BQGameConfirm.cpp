/*
 * Shows a yes/no question on a panel in the middle of the window and answers it once. init builds
 * the panel with its question and two buttons and starts the drop-in. Touches on either button
 * meet in onTouched, where the first release hands the chosen action to the owner node and starts
 * the lift-out, at whose end the dialog removes itself. Animations run on the panel, while
 * position and removal belong to the dialog node around it.
 */
#include "game/gui/BQGameConfirm.h"

#include "engine/foundation/Director.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/map/BQUIUtils.h"
#include "game/map/SWCoverLayer.h"

#include <new>

namespace {

const engine::Size kPanelSize(484.0f, 264.0f);
// Relative to the dialog's centre: the panel starts 50 above its resting place at (0, 0).
const engine::Vec2 kPanelStart(0.0f, 50.0f);
constexpr float kEaseRate = 2.0f;

} // namespace

BQGameConfirm* BQGameConfirm::create(engine::Node* owner, const std::string& textKey, float fontSize,
                                     const Action& onYes, const Action& onNo, const std::string& yesTitleKey,
                                     const std::string& noTitleKey)
{
    auto* dialog = new (std::nothrow) BQGameConfirm();
    if (dialog == nullptr) return nullptr;
    if (!dialog->init(owner, textKey, fontSize, onYes, onNo, yesTitleKey, noTitleKey)) {
        delete dialog;
        return nullptr;
    }
    // The dialog is not attached to a parent here: the caller has to add it to the scene, or the
    // autorelease frees it.
    dialog->autorelease();
    return dialog;
}

BQGameConfirm::~BQGameConfirm()
{
    if (_owner != nullptr) _owner->release();
}

bool BQGameConfirm::init(engine::Node* owner, const std::string& textKey, float fontSize, const Action& onYes,
                         const Action& onNo, const std::string& yesTitleKey, const std::string& noTitleKey)
{
    if (!engine::Sprite::init()) return false;
    _owner = owner;
    // The answer runs as an action on the owner, so the owner is kept alive until the dialog is
    // destroyed.
    if (_owner != nullptr) _owner->retain();
    _onYes = onYes;
    _onNo = onNo;
    _baseScale = BQUtils::getScreenDiagonalInches() > 7.0f ? 0.9f : 1.0f;
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    setPosition(engine::Vec2(window.width / 2.0f, window.height / 2.0f));

    _panel = engine::ui::Scale9Sprite::createWithSpriteFrameName("ui_common_background.png");
    // An empty panel stands in when the frame is missing, since the code below and both animations
    // use _panel without a null test.
    if (_panel == nullptr) _panel = engine::ui::Scale9Sprite::create();
    _panel->setContentSize(kPanelSize);
    _panel->setPosition(kPanelStart);
    _panel->setScale(_baseScale);
    addChild(_panel);

    if (engine::Sprite* header = engine::Sprite::createWithSpriteFrameName("option_menu_ingame_confirm_header.png")) {
        // Children are placed from the panel's lower left corner: 242 is half of its width of 484,
        // and 265 sits on its top edge. The buttons at 349 and 135 lie 107 to either side of that
        // middle.
        header->setPosition(engine::Vec2(242.0f, 265.0f));
        _panel->addChild(header);
    }
    engine::Label* question = BQUIUtils::createAlignedLabel(
        BQLocalization::translate(textKey), BQLocalization::getFontPath("Comic_Book.ttf"), fontSize,
        engine::RGBByteColor(255, 255, 255), engine::Vec2(242.0f, 175.0f), engine::Size(420.0f, 0.0f),
        engine::Vec2(0.5f, 0.5f), engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
    if (question != nullptr) {
        question->setName("question");
        _panel->addChild(question);
    }

    const std::string titleFont = BQLocalization::getFontPath("ObelixPro.ttf");
    const char* const yesFrame = "option_menu_ingame_confirmdialog_buttons_0001.png";
    _yesButton = BQUIUtils::createButtonWithOutlinedTitle(
        yesFrame, yesFrame, yesFrame, yesTitleKey, titleFont, 29.0f, engine::RGBByteColor(49, 28, 69),
        engine::Vec2(349.0f, 70.0f),
        [this](engine::Ref* sender, engine::ui::Widget::TouchEventType type) { onYesTouched(sender, type); },
        engine::Vec2(0.0f, 0.0f), engine::RGBAByteColor(186, 169, 255, 255));
    // Without a button the dialog is still built, but that answer can then not be given.
    if (_yesButton != nullptr) _panel->addChild(_yesButton, 1);
    const char* const noFrame = "option_menu_ingame_confirmdialog_buttons_0002.png";
    _noButton = BQUIUtils::createButtonWithOutlinedTitle(
        noFrame, noFrame, noFrame, noTitleKey, titleFont, 29.0f, engine::RGBByteColor(69, 28, 28),
        engine::Vec2(135.0f, 70.0f),
        [this](engine::Ref* sender, engine::ui::Widget::TouchEventType type) { onNoTouched(sender, type); },
        engine::Vec2(0.0f, 0.0f), engine::RGBAByteColor(252, 99, 99, 255));
    if (_noButton != nullptr) _panel->addChild(_noButton, 1);

    _cover = SWCoverLayer::addUnder(this);
    playIntroAnimation();
    return true;
}

engine::ActionInterval* BQGameConfirm::dropIn()
{
    // Waits 0.083 s, falls from 50 to 6 below the resting place while fading in, then settles at
    // 0: about 0.23 s in all.
    return engine::Sequence::create(
        engine::DelayTime::create(0.0833f),
        engine::Spawn::createWithTwoActions(
            engine::EaseOut::create(engine::MoveTo::create(0.115f, engine::Vec2(0.0f, -6.0f)), kEaseRate),
            engine::EaseOut::create(engine::FadeIn::create(0.115f), kEaseRate)),
        engine::MoveTo::create(0.0333f, engine::Vec2(0.0f, 0.0f)), nullptr);
}

engine::ActionInterval* BQGameConfirm::liftOut(engine::Node* leaving)
{
    // Dips by 3, then rises by 15 while fading out, about 0.1 s in all. The moves are relative, so
    // they work from wherever the panel is. The removal comes last in the sequence because it
    // takes the panel away too.
    return engine::Sequence::create(
        engine::MoveBy::create(0.016f, engine::Vec2(0.0f, -3.0f)),
        engine::Spawn::createWithTwoActions(engine::MoveBy::create(0.0833f, engine::Vec2(0.0f, 15.0f)),
                                            engine::FadeOut::create(0.0833f)),
        // The panel is the leaving node's child: its actions end with it.
        engine::CallFunc::create([leaving] { leaving->removeFromParentAndCleanup(true); }),
        nullptr);
}

void BQGameConfirm::playIntroAnimation()
{
    // The fade is set on the panel alone; without the cascade the header, question and buttons
    // would show at full strength from the first frame.
    _panel->setCascadeOpacityEnabled(true);
    _panel->setOpacity(0);
    _panel->runAction(dropIn());
}

void BQGameConfirm::close()
{
    _panel->runAction(liftOut(this));
}

void BQGameConfirm::onYesTouched(engine::Ref*, engine::ui::Widget::TouchEventType type)
{
    onTouched(_yesButton, _onYes, type);
}

void BQGameConfirm::onNoTouched(engine::Ref*, engine::ui::Widget::TouchEventType type)
{
    onTouched(_noButton, _onNo, type);
}

void BQGameConfirm::onTouched(engine::ui::Button* button, const Action& action,
                              engine::ui::Widget::TouchEventType type)
{
    switch (type) {
    case engine::ui::Widget::TouchEventType::BEGAN:
        BQUIUtils::onTouchBeganScale(button);
        break;
    case engine::ui::Widget::TouchEventType::MOVED:
        BQUIUtils::onTouchMovedScale(button);
        break;
    case engine::ui::Widget::TouchEventType::ENDED:
        // The buttons stay on screen while the dialog leaves: only the first release answers.
        if (_answered) return;
        // Set before the action and the closing start, so a release on the other button cannot
        // give a second answer.
        _answered = true;
        // The owner runs the action, so it does not depend on the dialog, which is about to leave.
        // With no owner or an empty action nothing is called, but the dialog still closes.
        if (action && _owner != nullptr) _owner->runAction(engine::CallFunc::create(action));
        close();
        BQUIUtils::playPressAnimation(button, "generic_button", 1.0f);
        break;
    case engine::ui::Widget::TouchEventType::CANCELED:
        // A cancelled touch is no answer: the dialog stays open and both buttons keep working.
        break;
    }
}
