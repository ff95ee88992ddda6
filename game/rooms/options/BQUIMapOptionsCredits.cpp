/*
 * Rolls the credits, either as a screen over the options or as the game's ending. init() lays the
 * texts out first and derives the height of the whole roll from them, then puts everything into a
 * list as one tall item. update() drives the list: it starts the roll after an idle delay, yields
 * to a scrolling hand, and at the bottom either restarts or ends. The two modes differ in speed,
 * decoration and exit: the ending posts an event and leaves removal to others, while the options'
 * credits remove themselves.
 */
#include "game/rooms/options/BQUIMapOptionsCredits.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQMapUILayer.h"
#include "game/map/BQUIUtils.h"
#include "game/map/SWCoverLayer.h"

#include <algorithm>
#include <cmath>
#include <new>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kContentWidth = 1406.0f;
constexpr float kCentreX = 703.0f;
// The roll's speed in points a second: the options' credits move as 4000 points did in 30 s on a window 768
// high, the ending's as 5000 did.
constexpr float kOptionsSpeed = (4000.0f - 768.0f) / 30.0f;
// About 141 points a second, against about 108 for the options. update() turns the distance left
// into a duration with these.
constexpr float kEndingSpeed = (5000.0f - 768.0f) / 30.0f;
// Below the top the options' logo and maker line take; the roll ends with its last line in the middle of the
// window.
constexpr float kLogoSpace = 300.0f;
constexpr float kOptionsTextStart = 280.0f;
// On a window 768 high the ending's text starts just above the bottom edge, so the screen opens
// nearly empty and the lines rise into it; the options' text starts under the logo.
constexpr float kEndingTextStart = 765.0f;
constexpr int kTopRight = 2 | 8;

} // namespace

BQUIMapOptionsCredits* BQUIMapOptionsCredits::create(bool ending)
{
    auto* credits = new (std::nothrow) BQUIMapOptionsCredits();
    if (credits == nullptr) return nullptr;
    if (!credits->init(ending)) {
        delete credits;
        return nullptr;
    }
    credits->autorelease();
    return credits;
}

bool BQUIMapOptionsCredits::init(bool ending)
{
    if (!initMenu(false, ending ? 255 : 0)) return false;
    _ending = ending;
    _idleTime = 0.0f;
    // With no delay the ending starts rolling at its first update, whereas the options' credits
    // wait first.
    _idleDelay = ending ? 0.0f : kIdleDelay;
    scheduleUpdate();
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    setContentSize(engine::Size(1024.0f, window.height));
    // The texts are laid out first: the roll is as long as they are, so the screen never runs empty for long.
    engine::ui::Layout* content = engine::ui::Layout::create();
    if (content == nullptr) return false;
    const float textEnd = loadTexts(content);
    const float end = std::max(textEnd, ending ? 0.0f : kLogoSpace);
    // Half a window is added below the text so that its end stops in the middle. Texts ending at
    // 2600 on a window 768 high need 2600 + 384 = 2984. The roll is never shorter than the window.
    _contentHeight = std::max(window.height, end + window.height / 2.0f);
    _tileCount = static_cast<int>(std::ceil(_contentHeight / kTileHeight));
    const float height = getContentHeight();
    // Written from the top down: now that the height is known, they take their places.
    for (engine::Node* label : content->getChildren()) label->setPositionY(height + label->getPositionY());

    _list = BQUIUtils::createListView(Vec2(window.width / 2.0f, window.height), Vec2(0.5f, 1.0f),
                                      engine::Size(kContentWidth, window.height), "", 1, 0.0f);
    if (_list == nullptr) return false;
    _list->setCascadeOpacityEnabled(true);
    _list->setClippingEnabled(false);
    _list->setBounceEnabled(false);
    addChild(_list);

    if (!ending) {
        for (int i = 0; i < _tileCount; ++i) {
            if (engine::Sprite* tile = engine::Sprite::createWithSpriteFrameName("credits_tile.png")) {
                tile->setAnchorPoint(Vec2(0.5f, 0.0f));
                tile->setPosition(Vec2(kCentreX, kTileHeight * static_cast<float>(i)));
                // Under the texts, which are already in.
                content->addChild(tile, -1);
            }
        }
        if (engine::Label* by = BQUIUtils::createAlignedLabel(
                BQLocalization::translate("CREDITS_GAME_BY"), BQLocalization::getFontPath("Comic_Book.ttf"), 22,
                engine::RGBByteColor(208, 202, 186), Vec2(723.0f, height - 100.0f), engine::Size::ZERO,
                Vec2(0.5f, 0.5f), engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP)) {
            content->addChild(by);
        }
        if (engine::Sprite* logo = engine::Sprite::createWithSpriteFrameName("credits_logo.png")) {
            logo->setPosition(Vec2(kCentreX, height - 150.0f));
            content->addChild(logo);
        }
    } else {
        // The player can't drag the ending's roll; the close button still works.
        _list->setTouchEnabled(false);
    }
    // The size must be set before the item goes in, and the layout forced before the jump, so that
    // jumpToTop() works with the real height of the roll.
    content->setContentSize(engine::Size(kContentWidth, height));
    _list->pushBackItem(content);
    _list->forceDoLayout();
    _list->jumpToTop();

    _closeButton = BQUIUtils::createButton(
        "general_options_closebutton.png", "general_options_closebutton.png", "general_options_closebutton.png",
        BQUtils::getSafeAreaPosition(Vec2(30.0f, 30.0f), kTopRight),
        [this](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
            auto* button = dynamic_cast<engine::ui::Widget*>(sender);
            if (button == nullptr) return;
            if (type == engine::ui::Widget::TouchEventType::BEGAN) BQUIUtils::onTouchBeganScale(button);
            if (type == engine::ui::Widget::TouchEventType::MOVED) BQUIUtils::onTouchMovedScale(button);
            // Just a completed press gets past this line; a cancelled touch closes nothing.
            if (type != engine::ui::Widget::TouchEventType::ENDED) return;
            BQUIUtils::playPressAnimation(button, "generic_button");
            onClose();
        });
    if (_closeButton != nullptr) {
        _closeButton->setTouchAreaExtension(engine::Size(20.0f, 20.0f));
        // The safe-area position is the window's; the credits' origin is their bottom-left corner on it.
        _closeButton->setPosition(_closeButton->getPosition() - getPosition() + Vec2(512.0f, window.height / 2.0f));
        addChild(_closeButton, 1);
    }
    return true;
}

// Places the labels at negative heights, counted down from a top that isn't known yet, and returns
// how far down the last one ends. From 280, an entry with a gap of 20 and a height of 30 has its
// top at -300 and moves the offset to 330; a next gap of 10 puts that top at -340. Entries that
// aren't maps, or whose label can't be made, take no room. Without texts the result is 0.
float BQUIMapOptionsCredits::loadTexts(engine::ui::Layout* content)
{
    const Value settings = BQUtils::getMetagameSettings("credits");
    const Value& texts = settings.getType() == Value::Type::MAP ? BQUtils::getValue(settings.asValueMap(), "texts")
                                                                 : Value::Null;
    if (texts.getType() != Value::Type::VECTOR) {
        engine::log("ERROR: BQUIMapOptionsCredits: no credits texts in the settings");
        return 0.0f;
    }
    float offset = _ending ? kEndingTextStart : kOptionsTextStart;
    for (const Value& entry : texts.asValueVector()) {
        if (entry.getType() != Value::Type::MAP) continue;
        const ValueMap& text = entry.asValueMap();
        const float gap = BQUtils::getValue(text, "y_position").asFloat();
        const Value& color = BQUtils::getValue(text, "color");
        engine::Label* label = BQUIUtils::createAlignedLabel(
            BQLocalization::translate(BQUtils::getValue(text, "text").asString()),
            BQLocalization::getFontPath(BQUtils::getValue(text, "font").asString()),
            BQUtils::getValue(text, "font_size").asInt(),
            BQUtils::getColor3B(color.getType() == Value::Type::MAP ? color.asValueMap() : ValueMap()),
            Vec2(kCentreX, -(offset + gap)), engine::Size::ZERO, Vec2(0.5f, 1.0f),
            engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
        if (label == nullptr) continue;
        content->addChild(label);
        offset += gap + label->getContentSize().height;
    }
    return offset;
}

// The inner container's height position is negative while there is roll left and reaches 0 at the
// bottom. With 2984 points of content in a 768 window it starts at -2216, which takes the options
// about 20.6 s. The ending's finish is tested before the idle logic, which would otherwise send
// the roll back to its top.
void BQUIMapOptionsCredits::update(float dt)
{
    if (_list == nullptr) return;
    const float innerY = _list->getInnerContainer()->getPositionY();
    if (_ending && !_list->isAutoScrolling() && innerY >= 0.0f) {
        finishEnding();
        return;
    }
    // Any movement, by hand or automatic, restarts the wait, so the roll resumes from where the
    // player left it after a full pause.
    if (_list->isScrolling() || _list->isAutoScrolling()) {
        _idleTime = 0.0f;
        return;
    }
    _idleTime += dt;
    if (_idleTime < _idleDelay) return;
    _idleTime = 0.0f;
    if (innerY >= 0.0f) {
        // The options' roll starts again from its top after a pause on its last line.
        _list->jumpToTop();
        return;
    }
    // One speed whatever is left.
    _list->scrollToBottom(-innerY / (_ending ? kEndingSpeed : kOptionsSpeed), false);
}

// Both update() and the close button lead here, and _endPosted keeps the event to a single one.
// The credits aren't removed here; that is left to whoever handles the event.
void BQUIMapOptionsCredits::finishEnding()
{
    unscheduleAllCallbacks();
    if (_endPosted) return;
    _endPosted = true;
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("bq_credits_end");
}

// In the ending the close button skips the rest by finishing early.
void BQUIMapOptionsCredits::onClose()
{
    if (_ending) {
        finishEnding();
        return;
    }
    if (_closing) return;
    _closing = true;
    // The options popup stays open beneath: it is the map's current menu again, so the back key closes it.
    if (BQMapScene* map = BQMapScene::getRunning()) {
        engine::Node* options =
            map->getUILayer() != nullptr ? map->getUILayer()->getChildByName("map_menu_options") : nullptr;
        // Null when the options popup isn't in the layer, which leaves the map without a current
        // menu.
        map->setCurrentMenu(options);
    }
    // Kept last, because removal may free this object.
    removeFromParentAndCleanup(true);
}

// Unlike onClose(), this leaves the map with no current menu even if the options are still
// beneath, and posts no ending event.
void BQUIMapOptionsCredits::hide()
{
    if (BQMapScene* map = BQMapScene::getRunning()) map->setCurrentMenu(nullptr);
    removeFromParentAndCleanup(true);
}
