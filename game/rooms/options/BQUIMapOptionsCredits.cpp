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

#include <new>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kContentWidth = 1406.0f;
constexpr float kCentreX = 703.0f;
constexpr float kSpeedHeight = 768.0f;
constexpr float kScrollSeconds = 30.0f;
constexpr float kOptionsTextStart = 280.0f;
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
    _idleDelay = ending ? 0.0f : kIdleDelay;
    scheduleUpdate();
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    setContentSize(engine::Size(1024.0f, window.height));
    _tileCount = ending ? 10 : 8;
    const float height = getContentHeight();

    _list = BQUIUtils::createListView(Vec2(window.width / 2.0f, window.height), Vec2(0.5f, 1.0f),
                                      engine::Size(kContentWidth, window.height), "", 1, 0.0f);
    if (_list == nullptr) return false;
    _list->setCascadeOpacityEnabled(true);
    _list->setClippingEnabled(false);
    _list->setBounceEnabled(false);
    addChild(_list);

    engine::ui::Layout* content = engine::ui::Layout::create();
    if (content == nullptr) return false;
    if (!ending) {
        for (int i = 0; i < _tileCount; ++i) {
            if (engine::Sprite* tile = engine::Sprite::createWithSpriteFrameName("credits_tile.png")) {
                tile->setAnchorPoint(Vec2(0.5f, 0.0f));
                tile->setPosition(Vec2(kCentreX, kTileHeight * static_cast<float>(i)));
                content->addChild(tile);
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
        _list->setTouchEnabled(false);
    }
    content->setContentSize(engine::Size(kContentWidth, height));
    _list->pushBackItem(content);
    _list->forceDoLayout();
    _list->jumpToTop();
    loadTexts(content);

    _closeButton = BQUIUtils::createButton(
        "general_options_closebutton.png", "general_options_closebutton.png", "general_options_closebutton.png",
        BQUtils::getSafeAreaPosition(Vec2(30.0f, 30.0f), kTopRight),
        [this](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
            auto* button = dynamic_cast<engine::ui::Widget*>(sender);
            if (button == nullptr) return;
            if (type == engine::ui::Widget::TouchEventType::BEGAN) BQUIUtils::onTouchBeganScale(button);
            if (type == engine::ui::Widget::TouchEventType::MOVED) BQUIUtils::onTouchMovedScale(button);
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

void BQUIMapOptionsCredits::loadTexts(engine::ui::Layout* content)
{
    const Value settings = BQUtils::getMetagameSettings("credits");
    const Value& texts = settings.getType() == Value::Type::MAP ? BQUtils::getValue(settings.asValueMap(), "texts")
                                                                 : Value::Null;
    if (texts.getType() != Value::Type::VECTOR) {
        engine::log("ERROR: BQUIMapOptionsCredits: no credits texts in the settings");
        return;
    }
    const float height = getContentHeight();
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
            Vec2(kCentreX, height - (offset + gap)), engine::Size::ZERO, Vec2(0.5f, 1.0f),
            engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
        if (label == nullptr) continue;
        content->addChild(label);
        offset += gap + label->getContentSize().height;
    }
}

void BQUIMapOptionsCredits::update(float dt)
{
    if (_list == nullptr) return;
    const float innerY = _list->getInnerContainer()->getPositionY();
    if (_ending && !_list->isAutoScrolling() && innerY >= 0.0f) finishEnding();
    if (_list->isScrolling() || _list->isAutoScrolling() || innerY >= 0.0f) {
        _idleTime = 0.0f;
        return;
    }
    _idleTime += dt;
    if (_idleTime < _idleDelay) return;
    // One speed whatever is left: the whole content takes 30 s on a window 768 high.
    _list->scrollToBottom(innerY * -kScrollSeconds / (getContentHeight() - kSpeedHeight), false);
}

void BQUIMapOptionsCredits::finishEnding()
{
    unscheduleAllCallbacks();
    if (_endPosted) return;
    _endPosted = true;
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("bq_credits_end");
}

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
        map->setCurrentMenu(options);
    }
    removeFromParentAndCleanup(true);
}

void BQUIMapOptionsCredits::hide()
{
    if (BQMapScene* map = BQMapScene::getRunning()) map->setCurrentMenu(nullptr);
    removeFromParentAndCleanup(true);
}
