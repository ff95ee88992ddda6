/*
 * Builds the language dialog and its buttons and carries a tap through to a saved choice. The
 * dialog makes its buttons from a fixed table; each listens for touches by itself and shows its
 * marker when its number equals the language in the save. A tap marks the dialog busy and opens a
 * confirmation on the map's UI layer: No clears the flag, Yes stores the language, saves and
 * replaces the scene. The busy flag, shared by the language buttons and the close button, keeps a
 * second question from opening.
 */
#include "game/rooms/options/BQUIMapOptionsLanguage.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Touch.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQUtils.h"
#include "game/gui/BQGameConfirm.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQUIUtils.h"
#include "game/map/SWCoverLayer.h"
#include "game/progress/BQGameSave.h"

#include <new>

using engine::Vec2;

namespace {

// One button: the number the save stores for the language, the button's place relative to the
// dialog's origin, and the digits that complete the name of its text picture. Numbers and digits
// run in different orders, so one can't be computed from the other: language 0 uses "0009",
// language 10 uses "0001".
struct LanguageRow {
    int language;
    Vec2 position;
    const char* code;
};

// Italian has no button: ten of the eleven string tables are offered.
const LanguageRow kRows[] = {
    {0, Vec2(-138.0f, 128.0f), "0009"}, {2, Vec2(-138.0f, 63.0f), "0007"},  {3, Vec2(-138.0f, -2.0f), "0008"},
    {5, Vec2(-138.0f, -67.0f), "0006"}, {1, Vec2(-138.0f, -132.0f), "0005"}, {9, Vec2(138.0f, 128.0f), "0010"},
    {10, Vec2(138.0f, 63.0f), "0001"},  {7, Vec2(138.0f, -2.0f), "0003"},   {8, Vec2(138.0f, -67.0f), "0002"},
    {6, Vec2(138.0f, -132.0f), "0004"}};

constexpr int kConfirmZ = 4;

// A number without a row, such as 4, gives an empty string; the caller then asks for a picture
// name without digits.
const char* codeOf(int language)
{
    for (const LanguageRow& row : kRows) {
        if (row.language == language) return row.code;
    }
    return "";
}

} // namespace

// --- The dialog ---

BQUIMapOptionsLanguage* BQUIMapOptionsLanguage::create()
{
    auto* dialog = new (std::nothrow) BQUIMapOptionsLanguage();
    if (dialog == nullptr) return nullptr;
    if (!dialog->init()) {
        // The dialog is still owned here, as autorelease() has not run, so a failed init() has to
        // delete it directly.
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

bool BQUIMapOptionsLanguage::init()
{
    if (!engine::Sprite::init()) return false;
    _busy = false;
    if (auto* background = engine::ui::Scale9Sprite::createWithSpriteFrameName("map_ui_common_scroll_background.png")) {
        background->setContentSize(engine::Size(700.0f, 400.0f));
        background->setPosition(Vec2(0.0f, 0.0f));
        addChild(background, 0);
    }
    // Darkens the options beneath and blocks their touches.
    if (SWCoverLayer* cover = SWCoverLayer::addUnder(this)) cover->setLocalZOrder(-1);
    if (engine::Sprite* base = engine::Sprite::createWithSpriteFrameName("general_options_closebutton_base.png")) {
        base->setPosition(Vec2(318.0f, 167.0f));
        addChild(base, 0);
    }
    _closeButton = BQUIUtils::createButton(
        "general_options_closebutton.png", "general_options_closebutton.png", "general_options_closebutton.png",
        Vec2(318.0f, 167.0f), [this](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
            auto* button = dynamic_cast<engine::ui::Widget*>(sender);
            if (button == nullptr) return;
            // Began and moved touches change just the button's scale; closing waits for the finger
            // to lift, and is refused while a confirmation is open.
            if (type == engine::ui::Widget::TouchEventType::BEGAN) BQUIUtils::onTouchBeganScale(button);
            if (type == engine::ui::Widget::TouchEventType::MOVED) BQUIUtils::onTouchMovedScale(button);
            if (type != engine::ui::Widget::TouchEventType::ENDED || isBusy()) return;
            BQUIUtils::playPressAnimation(button, "generic_button");
            // Has to stay the last statement: it can release the dialog, and with it the button
            // whose callback is running.
            removeFromParentAndCleanup(true);
        });
    if (_closeButton != nullptr) {
        _closeButton->setTouchAreaExtension(engine::Size(20.0f, 20.0f));
        addChild(_closeButton, 1);
    }
    createLanguageButtons();
    return true;
}

void BQUIMapOptionsLanguage::createLanguageButtons()
{
    for (const LanguageRow& row : kRows) {
        BQUIMapOptionsLanguageButton* button = BQUIMapOptionsLanguageButton::create(row.language, this);
        if (button == nullptr) continue;
        button->setPosition(row.position);
        addChild(button, 0);
        // These are plain pointers for getLanguageButtons(); the node tree owns the buttons. A
        // button that could not be made is skipped, so an index here need not match the row in the
        // table.
        _buttons.push_back(button);
    }
}

// --- A language button ---

BQUIMapOptionsLanguageButton* BQUIMapOptionsLanguageButton::create(int language, BQUIMapOptionsLanguage* dialog)
{
    auto* button = new (std::nothrow) BQUIMapOptionsLanguageButton();
    if (button == nullptr) return nullptr;
    if (!button->init(language, dialog)) {
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}

bool BQUIMapOptionsLanguageButton::init(int language, BQUIMapOptionsLanguage* dialog)
{
    if (!engine::Sprite::init()) return false;
    _language = language;
    _dialog = dialog;
    // A missing frame is logged but does not fail init(), so the button still gets its listeners.
    // The frame comes before the marker because the marker is centred by the content size.
    if (!initWithSpriteFrameName("general_options_buttons_language.png")) {
        engine::log("ERROR: BQUIMapOptionsLanguageButton: no frame general_options_buttons_language.png");
    }
    const std::string picture = std::string("general_options_buttons_language_text_") + codeOf(language) + ".png";
    if (engine::Sprite* name = engine::Sprite::createWithSpriteFrameName(picture)) {
        name->setAnchorPoint(Vec2(0.0f, 0.0f));
        name->setPosition(Vec2(0.0f, 0.0f));
        addChild(name);
    }
    auto* listener = engine::EventListenerTouchOneByOne::create();
    // The button reacts to a touch without keeping it from listeners further down.
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    events->addEventListenerWithSceneGraphPriority(listener, this);
    _marker = engine::Sprite::createWithSpriteFrameName("general_options_buttons_language_select.png");
    if (_marker != nullptr) {
        _marker->setPosition(Vec2(getContentSize().width / 2.0f, getContentSize().height / 2.0f));
        addChild(_marker);
    }
    refreshMarker();
    events->addEventListenerWithSceneGraphPriority(
        engine::EventListenerCustom::create("on_language_change", [this](engine::EventCustom*) { refreshMarker(); }),
        this);
    return true;
}

// Compares with the save, not with the last tap, so a tapped but unconfirmed language doesn't move
// the marker.
void BQUIMapOptionsLanguageButton::refreshMarker()
{
    if (_marker != nullptr) _marker->setVisible(_language == BQGameSave::getInstance()->getLanguage());
}

bool BQUIMapOptionsLanguageButton::isInside(engine::Touch* touch)
{
    // The point is converted to the button's own coordinates, so the position and scale of the
    // button and its parents are already taken out of it.
    const Vec2 point = convertToNodeSpace(touch->getLocation());
    return BQUtils::getTouchRect(this, 0.0f, 0.0f, 0.0f, 0.0f).containsPoint(point);
}

bool BQUIMapOptionsLanguageButton::onTouchBegan(engine::Touch* touch, engine::Event*)
{
    // Returning false gives up the touch, and no moved or ended call follows for it.
    if (!isInside(touch)) return false;
    BQUIUtils::pressScale(this, true, 1.0f);
    return true;
}

void BQUIMapOptionsLanguageButton::onTouchMoved(engine::Touch* touch, engine::Event*)
{
    // Sliding off ends the pressed look but not the touch: sliding back presses again, and the
    // place where the finger lifts decides.
    if (isInside(touch)) {
        BQUIUtils::pressScale(this, true, 1.0f);
    } else {
        BQUIUtils::playPressAnimation(this, "generic_button");
    }
}

void BQUIMapOptionsLanguageButton::onTouchEnded(engine::Touch* touch, engine::Event*)
{
    if (!isInside(touch) || _dialog == nullptr || _dialog->isBusy()) return;
    BQUIUtils::playPressAnimation(this, "generic_button");
    // Set before the confirmation is made and taken back below if it can't be shown, since then no
    // answer would ever clear it. While set, it also stops the close button from removing the
    // dialog and button that the callbacks point to.
    _dialog->setBusy(true);
    BQUIMapOptionsLanguage* dialog = _dialog;
    BQGameConfirm* confirm = BQGameConfirm::create(
        this, "CONFIRM_LANGUAGE_SETTINGS", 20.0f, [this] { onConfirmed(); }, [dialog] { dialog->setBusy(false); },
        "INGAME_OPTIONS_YES", "INGAME_OPTIONS_NO");
    BQMapScene* map = BQMapScene::getRunning();
    if (confirm == nullptr || map == nullptr) {
        _dialog->setBusy(false);
        return;
    }
    map->addChildToUILayer(confirm, kConfirmZ);
}

void BQUIMapOptionsLanguageButton::onConfirmed()
{
    // The save already holds the new language when the loading scene is created, so the order of
    // these steps matters. The busy flag is left set, as this dialog goes away with the replaced
    // scene.
    BQGameSave* save = BQGameSave::getInstance();
    save->setLanguage(_language);
    save->setSaveRequested(true);
    save->save();
    if (BQLoadingScene* loading = BQLoadingScene::create(BQLoadingScene::kMap, BQLoadingScene::kMainScreen, {})) {
        engine::Director::getInstance()->replaceScene(loading);
    }
}
