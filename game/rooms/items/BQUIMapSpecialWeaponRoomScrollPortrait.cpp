/*
 * Builds one portrait of the items room's list and keeps its badge and highlight in step with the
 * owned amount and the room. init() stacks the picture, a shadow with the count, a flash and a
 * selection frame, then starts listening for purchases and touches. The protected overrides give
 * the base class the nodes to work on and say whether the room takes touches. A tap ends in
 * select(), which tells the room before it animates. The room is a plain pointer, tested before
 * use and not owned here.
 */
#include "game/rooms/items/BQUIMapSpecialWeaponRoomScrollPortrait.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "engine/ui/ListView.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQUtils.h"
#include "game/map/BQUIUtils.h"
#include "game/rooms/BQUIMapRoomMotion.h"
#include "game/rooms/items/BQUIMapSpecialWeaponRoom.h"

#include <new>
#include <string>

using engine::Vec2;

namespace {

// Makes a hidden overlay in the middle of the parent. A missing frame is logged and replaced by an
// empty sprite, which is why select() and deselect() use the selection frame without a null test.
engine::Sprite* centred(const std::string& frame, engine::Node* parent)
{
    engine::Sprite* made = engine::Sprite::createWithSpriteFrameName(frame);
    if (made == nullptr) {
        engine::log("ERROR: BQUIMapSpecialWeaponRoomScrollPortrait: no frame %s", frame.c_str());
        made = engine::Sprite::create();
    }
    const engine::Size& size = parent->getContentSize();
    made->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
    made->setVisible(false);
    parent->addChild(made);
    return made;
}

} // namespace

BQUIMapSpecialWeaponRoomScrollPortrait* BQUIMapSpecialWeaponRoomScrollPortrait::create(int item,
                                                                                       BQUIMapSpecialWeaponRoom* room)
{
    auto* portrait = new (std::nothrow) BQUIMapSpecialWeaponRoomScrollPortrait();
    if (portrait == nullptr) return nullptr;
    if (!portrait->init(item, room)) {
        delete portrait;
        return nullptr;
    }
    portrait->autorelease();
    return portrait;
}

bool BQUIMapSpecialWeaponRoomScrollPortrait::init(int item, BQUIMapSpecialWeaponRoom* room)
{
    if (!engine::ui::Layout::init()) return false;
    _item = item;
    _room = room;
    const engine::ValueMap& config = BQGamePowerUps::getInstance()->getPowerUpConfig(item);
    const std::string small = BQUtils::getValue(config, "room_portrait_small").asString();
    _picture = engine::Sprite::createWithSpriteFrameName(small);
    // The empty sprite keeps _picture usable below, where it gives the portrait its size and
    // carries the shadow and the count.
    if (_picture == nullptr) {
        engine::log("ERROR: BQUIMapSpecialWeaponRoomScrollPortrait: no frame %s", small.c_str());
        _picture = engine::Sprite::create();
    }
    _picture->setCascadeOpacityEnabled(true);
    const engine::Size size = _picture->getContentSize();
    setContentSize(size);
    _picture->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
    addChild(_picture);
    _shadow = engine::Sprite::createWithSpriteFrameName("items_shadow_dizezu.png");
    if (_shadow == nullptr) {
        engine::log("ERROR: BQUIMapSpecialWeaponRoomScrollPortrait: no frame items_shadow_dizezu.png");
        _shadow = engine::Sprite::create();
    }
    _shadow->setAnchorPoint(Vec2(1.0f, 0.0f));
    _shadow->setPosition(Vec2(80.0f, 4.0f));
    _picture->addChild(_shadow);
    _countLabel = BQUIUtils::createLabel("x0", "fonts/Comic_Book.ttf", 18, engine::RGBByteColor(255, 255, 255),
                                         Vec2(62.0f, 5.0f), engine::Size::ZERO, Vec2(0.5f, 0.0f));
    if (_countLabel != nullptr) _picture->addChild(_countLabel);
    // Must come after the label is made: it replaces the "x0" text with the bare number that
    // deselect() compares with "0".
    updateCount();
    _flash = centred("portraits_small_states_0003.png", this);
    _selectionFrame = centred("portraits_small_states_0001.png", this);
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithSceneGraphPriority(
        engine::EventListenerCustom::create("bq_event_buy_item", [this](engine::EventCustom*) { updateCount(); }), this);
    listenToTouches();
    setCascadeOpacityEnabled(true);
    return true;
}

// With 3 owned the badge reads "3" over its shadow; with 0 the text becomes "0" and both are
// hidden. The text is set even when hidden because deselect() reads it back.
void BQUIMapSpecialWeaponRoomScrollPortrait::updateCount()
{
    const int amount = BQGamePowerUps::getInstance()->getPowerUpAmount(_item);
    if (_countLabel != nullptr) {
        _countLabel->setString(std::to_string(amount));
        _countLabel->setVisible(amount != 0);
    }
    if (_shadow != nullptr) _shadow->setVisible(amount != 0);
}

engine::Node* BQUIMapSpecialWeaponRoomScrollPortrait::getPressFrame() const
{
    return _selectionFrame;
}

engine::ui::ListView* BQUIMapSpecialWeaponRoomScrollPortrait::getScrollList() const
{
    return _room != nullptr ? _room->getItemList() : nullptr;
}

// A portrait without a room counts as closing and, by the next method, takes no touches.
bool BQUIMapSpecialWeaponRoomScrollPortrait::isRoomClosing() const
{
    return _room == nullptr || _room->isClosing();
}

bool BQUIMapSpecialWeaponRoomScrollPortrait::isRoomTakingTouches() const
{
    return _room != nullptr && !_room->isBusy() && !_room->isChoosingSlot();
}

// The frame is switched on again after selectItem(), so it stays lit even if the room deselects
// this same portrait during that call. Without animation the opacity is also forced to 255,
// whatever an earlier animation left.
void BQUIMapSpecialWeaponRoomScrollPortrait::select(bool animated)
{
    _selectionFrame->setVisible(true);
    if (_room != nullptr) _room->selectItem(this, animated);
    if (!animated) {
        _selectionFrame->setVisible(true);
        _selectionFrame->setOpacity(255);
        return;
    }
    BQUIUtils::playPressAnimation(_picture, "hero_scroll", 1.0f);
    _selectionFrame->setVisible(true);
    _selectionFrame->setScale(1.0f);
    BQUIMapRoomMotion::lightSelection(_selectionFrame);
    BQUIMapRoomMotion::flashOut(_flash);
}

// Works from the label's text instead of asking for the amount again, so it shows what the last
// updateCount() found. Without a label the shadow is hidden too.
void BQUIMapSpecialWeaponRoomScrollPortrait::deselect()
{
    _selectionFrame->setVisible(false);
    const bool owned = _countLabel != nullptr && _countLabel->getString() != "0";
    if (_countLabel != nullptr) _countLabel->setVisible(owned);
    if (_shadow != nullptr) _shadow->setVisible(owned);
}
