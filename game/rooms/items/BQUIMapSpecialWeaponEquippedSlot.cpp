/*
 * Shows what the power-up store holds at one position and lets the player change it by tap or
 * drag. The store decides: equipItem and unequipItem write to it, and refresh reads it back into
 * _equippedItem, the icon and the count. A touch passes through onTouchBegan, onTouchMoved and
 * onTouchEnded, which share _dragging and the room's slot-touch flag; the room finds the drop
 * target and calls back through acceptDrop. While an icon flies in, _arriving keeps the slot from
 * taking touches until onIconArrived.
 */
#include "game/rooms/items/BQUIMapSpecialWeaponEquippedSlot.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Touch.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Label.h"
#include "engine/ui/ListView.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQUtils.h"
#include "game/map/BQUIUtils.h"
#include "game/rooms/BQUIMapRoomMotion.h"
#include "game/rooms/BQUIMapRoomSprites.h"
#include "game/rooms/items/BQUIMapSpecialWeaponRoom.h"
#include "game/rooms/items/BQUIMapSpecialWeaponRoomScrollPortrait.h"

#include <new>
#include <string>

using engine::Vec2;

namespace {

const char* const kPlaceholder = "items_power_dizezu_portrait_0001.png";

engine::Sprite* child(const std::string& frame, engine::Node* parent, int z, bool visible)
{
    engine::Sprite* made = engine::Sprite::createWithSpriteFrameName(frame);
    if (made == nullptr) {
        engine::log("ERROR: BQUIMapSpecialWeaponEquippedSlot: no frame %s", frame.c_str());
        made = engine::Sprite::create();
    }
    // A corner anchor at the default position (0, 0) lines the art up with the parent's lower left
    // corner, whatever its size.
    made->setAnchorPoint(Vec2(0.0f, 0.0f));
    made->setVisible(visible);
    parent->addChild(made, z);
    return made;
}

// Gives a new sprite with the same frame, so the original can stay in the slot while the copy
// moves through the room. Without a frame the result is an empty sprite, not null.
engine::Sprite* copyOf(engine::Sprite* icon)
{
    engine::Sprite* copy = icon != nullptr && icon->getSpriteFrame() != nullptr
                               ? engine::Sprite::createWithSpriteFrame(icon->getSpriteFrame())
                               : nullptr;
    return copy != nullptr ? copy : engine::Sprite::create();
}

} // namespace

BQUIMapSpecialWeaponEquippedSlot* BQUIMapSpecialWeaponEquippedSlot::create(const Vec2& position, int positionIndex,
                                                                           BQUIMapSpecialWeaponRoom* room)
{
    auto* slot = new (std::nothrow) BQUIMapSpecialWeaponEquippedSlot();
    if (slot == nullptr) return nullptr;
    if (!slot->init(position, positionIndex, room)) {
        delete slot;
        return nullptr;
    }
    slot->autorelease();
    return slot;
}

BQUIMapSpecialWeaponEquippedSlot::~BQUIMapSpecialWeaponEquippedSlot()
{
    // Gives back the reference taken in setDragIcon; the icon may have no parent holding it.
    if (_dragIcon != nullptr) _dragIcon->release();
}

bool BQUIMapSpecialWeaponEquippedSlot::init(const Vec2& position, int positionIndex, BQUIMapSpecialWeaponRoom* room)
{
    if (!engine::Sprite::init()) return false;
    _room = room;
    setCascadeOpacityEnabled(true);
    child(kPlaceholder, this, -3, true);
    setPosition(position);
    _positionIndex = positionIndex;
    if (engine::SpriteFrame* frame =
            engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("items_power_dizezu_frame_0001.png")) {
        setSpriteFrame(frame);
    } else {
        engine::log("ERROR: BQUIMapSpecialWeaponEquippedSlot: no frame items_power_dizezu_frame_0001.png");
    }
    _icon = engine::Sprite::create();
    _icon->setAnchorPoint(Vec2(0.0f, 0.0f));
    addChild(_icon, -2);
    _glow = child("items_power_dizezu_frame_glow.png", this, -1, false);
    _countLabel = BQUIUtils::createLabel("x0", "fonts/Comic_Book.ttf", 17, engine::RGBByteColor(255, 255, 255),
                                         Vec2(62.0f, 38.0f), engine::Size::ZERO, Vec2(0.5f, 1.0f));
    if (_countLabel != nullptr) addChild(_countLabel, 2);
    _whiteFrame = child("items_frame_white.png", this, -1, false);
    // Needs _icon, the label and _positionIndex, so it follows their setup.
    refresh();
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithSceneGraphPriority(
        engine::EventListenerCustom::create("bq_event_buy_item", [this](engine::EventCustom*) { updateCount(); }), this);
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    // A cancelled touch takes the same path, so the room's slot-touch flag is cleared and a drag
    // is brought to an end.
    listener->onTouchCancelled = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void BQUIMapSpecialWeaponEquippedSlot::setDragIcon(engine::Sprite* icon)
{
    if (icon == _dragIcon) return;
    // Retains the new icon before letting go of the old one; outside a drag the icon has no
    // parent, and this reference is what keeps it alive.
    if (icon != nullptr) icon->retain();
    if (_dragIcon != nullptr) _dragIcon->release();
    _dragIcon = icon;
}

void BQUIMapSpecialWeaponEquippedSlot::setIconFrame(const std::string& frame)
{
    engine::SpriteFrame* found = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    if (found == nullptr) {
        engine::log("ERROR: BQUIMapSpecialWeaponEquippedSlot: no frame %s", frame.c_str());
        found = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(kPlaceholder);
    }
    if (found != nullptr) _icon->setSpriteFrame(found);
    // Each change of frame makes a fresh drag icon, so a pointer to the earlier one is good only
    // while someone else retains it.
    setDragIcon(copyOf(_icon));
}

void BQUIMapSpecialWeaponEquippedSlot::refresh()
{
    _equippedItem = BQGamePowerUps::getInstance()->getPowerUpAtPosition(_positionIndex);
    // A drag icon still in the room must be taken out now: setIconFrame replaces _dragIcon, and
    // the old sprite would stay on screen with nothing pointing to it.
    if (_dragIcon != nullptr && _dragIcon->getParent() != nullptr) _dragIcon->removeFromParentAndCleanup(true);
    if (_equippedItem != 0) {
        setIconFrame(BQUtils::getValue(BQGamePowerUps::getInstance()->getPowerUpConfig(_equippedItem), "equipped_icon")
                         .asString());
        updateCount();
    } else {
        setIconFrame(kPlaceholder);
        if (_countLabel != nullptr) _countLabel->setString("0");
    }
}

void BQUIMapSpecialWeaponEquippedSlot::updateCount()
{
    const int amount = _equippedItem != 0 ? BQGamePowerUps::getInstance()->getPowerUpAmount(_equippedItem) : 0;
    if (_countLabel != nullptr) _countLabel->setString(std::to_string(amount));
}

void BQUIMapSpecialWeaponEquippedSlot::equipItem(int item)
{
    // For example, putting item 7 into position 1 that holds item 4 first deselects 4 at position
    // 1, then selects 7 there; the room then refreshes all slots, since the change may affect
    // another slot too.
    if (_equippedItem != 0) unequipItem();
    BQGamePowerUps::getInstance()->setPowerUpSelected(item, true, _positionIndex);
    if (_room != nullptr) _room->refreshSlots();
    if (_room != nullptr && _room->isChoosingSlot()) {
        BQUIMapRoomMotion::flashOut(_whiteFrame, 255.0f, 0.666f);
    }
}

void BQUIMapSpecialWeaponEquippedSlot::unequipItem()
{
    BQGamePowerUps::getInstance()->setPowerUpSelected(_equippedItem, false, _positionIndex);
    refresh();
}

// The slot's position counts from the panel's lower left corner, the panel's own position from its
// centre, so half the panel is taken off. For a panel of 200 by 200 at (173, 355), the slot at
// (-28, 85) gives (45, 340).
Vec2 BQUIMapSpecialWeaponEquippedSlot::roomPosition() const
{
    const engine::Node* base = getParent();
    if (base == nullptr) return getPosition();
    const engine::Size size = base->getContentSize();
    return base->getPosition() + getPosition() - Vec2(size.width / 2.0f, size.height / 2.0f);
}

void BQUIMapSpecialWeaponEquippedSlot::flyIconFrom(BQUIMapSpecialWeaponEquippedSlot* other)
{
    if (other == nullptr || _room == nullptr) return;
    _icon->setVisible(false);
    _arriving = true;
    // Must run before the icons change and while the drag is still marked: the copy shows the
    // other slot's present icon, and a dragged one starts where the finger left it.
    const bool fromDrag = other->isDragging() && other->getDragIcon() != nullptr;
    BQUIMapRoomMotion::flyIconIn(_room, copyOf(other->getIcon()),
                                 fromDrag ? other->getDragIcon()->getPosition() : other->roomPosition(), fromDrag,
                                 roomPosition(), [this] { onIconArrived(); });
}

void BQUIMapSpecialWeaponEquippedSlot::flyIconBack()
{
    if (_room == nullptr) return;
    _icon->setVisible(false);
    _arriving = true;
    // Locks the room until onIconArrived unlocks it; the drop that found no target has already
    // cleared the busy flag in endSlotChoice.
    _room->setBusy(true);
    const Vec2 from = _dragIcon != nullptr ? _dragIcon->getPosition() : roomPosition();
    BQUIMapRoomMotion::flyIconBack(_room, copyOf(_icon), from, roomPosition(), [this] { onIconArrived(); });
}

void BQUIMapSpecialWeaponEquippedSlot::onIconArrived()
{
    _icon->setVisible(true);
    _arriving = false;
    if (_room != nullptr) _room->setBusy(false);
}

void BQUIMapSpecialWeaponEquippedSlot::startWobble()
{
    stopAllActions();
    runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
        engine::RotateTo::create(0.1f, 1.0f), engine::RotateTo::create(0.1f, -1.0f))));
    BQUIMapRoomMotion::pulseGlow(_glow);
}

void BQUIMapSpecialWeaponEquippedSlot::resetState()
{
    stopAllActions();
    // Stopping the wobble leaves the slot at whatever angle it had, so angle and scale are put
    // back by hand.
    setRotation(0.0f);
    setScale(1.0f);
    _dragging = false;
    _highlighted = false;
    _glow->stopAllActions();
    _glow->setVisible(false);
}

void BQUIMapSpecialWeaponEquippedSlot::setHighlighted(bool on)
{
    // The room calls this for each slot at each drag move; without this check the scaling would
    // start over each time and not finish.
    if (on == _highlighted) return;
    stopAllActions();
    runAction(engine::ScaleTo::create(0.15f, on ? 1.15f : 1.0f));
    _highlighted = on;
}

void BQUIMapSpecialWeaponEquippedSlot::acceptDrop(bool accept, int draggedItem)
{
    if (accept && _room != nullptr) _room->swapEquippedItems(_equippedItem, draggedItem);
}

bool BQUIMapSpecialWeaponEquippedSlot::isTouchInside(engine::Touch* touch) const
{
    return BQUIMapRoomSprites::touchInside(const_cast<BQUIMapSpecialWeaponEquippedSlot*>(this), touch);
}

bool BQUIMapSpecialWeaponEquippedSlot::onTouchBegan(engine::Touch* touch, engine::Event* /*event*/)
{
    if (_room == nullptr || _room->isClosing() || _room->isBusy() || _room->isSlotTouchActive()) return false;
    // An empty slot has nothing to drag or look up, so it takes touches during a slot choice
    // alone.
    if (!_room->isChoosingSlot() && _equippedItem == 0) return false;
    if (_arriving || !isTouchInside(touch)) return false;
    BQUIUtils::pressScale(this, true, 1.0f);
    _room->setSlotTouchActive(true);
    return true;
}

void BQUIMapSpecialWeaponEquippedSlot::onTouchMoved(engine::Touch* touch, engine::Event* /*event*/)
{
    if (_room == nullptr) return;
    const Vec2 point = _room->convertToNodeSpace(touch->getLocation());
    if (!_dragging) {
        // A small slip stays a tap: moving by (6, 8) is exactly 10 and does not start a drag, (8,
        // 8) is about 11.3 and does. During a slot choice there is no dragging.
        if (_room->isChoosingSlot() || touch->getLocation().distance(touch->getStartLocation()) <= kDragDistance) {
            return;
        }
        _dragging = true;
        _dragOffset = BQUIMapRoomMotion::pickUpIcon(_room, _dragIcon, roomPosition(), point);
        _room->startSlotDrag(_equippedItem, touch);
        _icon->setVisible(false);
    }
    if (_dragIcon != nullptr) _dragIcon->setPosition(point + _dragOffset);
    _room->highlightDropTarget(_equippedItem, touch);
}

void BQUIMapSpecialWeaponEquippedSlot::onTouchEnded(engine::Touch* touch, engine::Event* /*event*/)
{
    if (_room == nullptr) return;
    _room->setSlotTouchActive(false);
    if (_dragging) {
        // The room's drop ends the drag (and resets this slot), so the item is read first.
        const int item = _equippedItem;
        engine::Sprite* dragged = _dragIcon;
        // A successful drop refreshes the slots, which releases and replaces _dragIcon; this extra
        // reference keeps the sprite until the cleanup below.
        if (dragged != nullptr) dragged->retain();
        const bool dropped = _room->dropOnSlot(item, touch);
        if (!dropped) {
            // flyIconBack starts from the drag icon's position, so the sprite the finger moved has
            // to be _dragIcon again.
            if (dragged != nullptr && dragged != _dragIcon) setDragIcon(dragged);
            flyIconBack();
        }
        if (dragged != nullptr) {
            if (dragged->getParent() != nullptr) dragged->removeFromParentAndCleanup(true);
            dragged->release();
        }
        return;
    }
    if (!isTouchInside(touch)) return;
    if (_room->isChoosingSlot()) {
        if (BQUIMapSpecialWeaponRoomScrollPortrait* selected = _room->getSelectedPortrait()) {
            // Comes before endSlotChoice, because equipItem flashes the white frame only while a
            // choice is on; the glow below comes after it, because resetState stops and hides the
            // glow.
            equipItem(selected->getPowerUpType());
        }
        _room->endSlotChoice();
        _glow->setVisible(true);
        _glow->stopAllActions();
        _glow->runAction(engine::RepeatForever::create(
            engine::Sequence::createWithTwoActions(engine::FadeOut::create(0.33f), engine::Hide::create())));
        _glow->runAction(engine::ScaleTo::create(0.33f, 1.1f));
    } else {
        engine::ui::ListView* list = _room->getItemList();
        if (list != nullptr) {
            const auto& items = list->getItems();
            // A tap outside a choice looks for the equipped item in the list, jumps to its
            // portrait and selects it.
            for (ssize_t i = 0; i < items.size(); ++i) {
                auto* portrait = dynamic_cast<BQUIMapSpecialWeaponRoomScrollPortrait*>(items.at(i));
                if (portrait == nullptr || portrait->getPowerUpType() != _equippedItem) continue;
                list->setBounceEnabled(false);
                list->jumpToItem(i, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
                list->setBounceEnabled(true);
                portrait->select(true);
                break;
            }
        }
        BQUIMapRoomMotion::flashOut(_whiteFrame);
        _room->endSlotChoice();
    }
    // Last, because endSlotChoice resets the slot and would stop this animation.
    BQUIUtils::playPressAnimation(this, "generic_button", 1.0f);
}
