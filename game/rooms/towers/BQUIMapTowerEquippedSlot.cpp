/*
 * Runs one slot of the equipped towers: it shows the tower stored for its position and turns
 * touches into selecting, equipping or dragging. The tower store is the source of truth;
 * refreshIcon() copies it into _tower, where a negative number means an empty slot. A touch claims
 * the room's pressed flag when it begins, may become a drag handled together with the room, and
 * gives the flag back when it ends. While a separate sprite flies to the slot, the slot is hidden
 * and _animating refuses touches.
 */
#include "game/rooms/towers/BQUIMapTowerEquippedSlot.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Touch.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/ui/ListView.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQActionBrightness.h"
#include "game/gameplay/BQGameObject.h"
#include "game/map/BQUIUtils.h"
#include "game/progress/BQGameSave.h"
#include "game/rooms/BQUIMapRoomMotion.h"
#include "game/rooms/BQUIMapRoomSprites.h"
#include "game/rooms/towers/BQUIMapTowerRoom.h"
#include "game/rooms/towers/BQUIMapTowerRoomScrollPortrait.h"

#include <new>

using engine::Vec2;

namespace {

const Vec2 kDecorPlace(45.0f, 45.0f);
const char* const kBlank = "towerselect_quickmenu_icon_blank.png";
constexpr float kUnlockSeconds = 1.166f;

// Never returns null: a missing frame gives an empty sprite, so the glow, padlock and white
// overlay are used elsewhere without checks. Each starts hidden and is switched on when needed.
engine::Sprite* decor(const std::string& frame, engine::Node* parent, int z = 0)
{
    engine::Sprite* made = engine::Sprite::createWithSpriteFrameName(frame);
    if (made == nullptr) {
        engine::log("ERROR: BQUIMapTowerEquippedSlot: no frame %s", frame.c_str());
        made = engine::Sprite::create();
    }
    made->setPosition(kDecorPlace);
    made->setVisible(false);
    parent->addChild(made, z);
    return made;
}

} // namespace

BQUIMapTowerEquippedSlot* BQUIMapTowerEquippedSlot::create(const Vec2& position, int slotPosition,
                                                           BQUIMapTowerRoom* room)
{
    auto* slot = new (std::nothrow) BQUIMapTowerEquippedSlot();
    if (slot == nullptr) return nullptr;
    if (!slot->init(position, slotPosition, room)) {
        delete slot;
        return nullptr;
    }
    slot->autorelease();
    return slot;
}

BQUIMapTowerEquippedSlot::~BQUIMapTowerEquippedSlot()
{
    if (_dragIcon != nullptr) _dragIcon->release();
}

// The slot holds its own reference because the icon is outside the node tree except during a drag.
// The new icon is retained before the old one is released, so passing the same sprite again
// doesn't destroy it.
void BQUIMapTowerEquippedSlot::setDragIcon(engine::Sprite* icon)
{
    if (icon != nullptr) icon->retain();
    if (_dragIcon != nullptr) _dragIcon->release();
    _dragIcon = icon;
}

bool BQUIMapTowerEquippedSlot::init(const Vec2& position, int slotPosition, BQUIMapTowerRoom* room)
{
    if (!engine::Sprite::init()) return false;
    _room = room;
    setCascadeOpacityEnabled(true);
    setPosition(position);
    _slotPosition = slotPosition;
    _glow = decor("towerselect_quickmenu_icons_glow.png", this);
    _padlock = decor("towerselect_quickmenu_unlock_padlock.png", this);
    _white = decor("towerselect_quickmenu_icons_white.png", this);
    // Has to run before the lock checks, since it sets _tower and the second check asks whether
    // the slot is empty.
    refreshIcon();
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    if (BQTowerMetagameData::getInstance()->isSlotLocked(slotPosition)) {
        _locked = true;
        _padlock->setVisible(true);
    }
    // A second reason to lock: an empty slot stays shut until the unlock has been shown once. Only
    // this case listens for the event that plays it; a slot locked by the store alone does not.
    if (_tower < 0 && !BQGameSave::getInstance()->getUnlockTowerShowed()) {
        _locked = true;
        _padlock->setVisible(true);
        dispatcher->addEventListenerWithSceneGraphPriority(
            engine::EventListenerCustom::create("unlock_tower_slot", [this](engine::EventCustom*) { playUnlock(); }),
            this);
    }
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    // A cancelled touch ends like a lifted one, otherwise the room's pressed flag would stay set
    // and no slot would accept a touch again.
    listener->onTouchCancelled = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void BQUIMapTowerEquippedSlot::refreshIcon()
{
    BQTowerMetagameData* store = BQTowerMetagameData::getInstance();
    _tower = store->getTowerAtPosition(_slotPosition);
    // Taken off the tree first: setDragIcon() below gives up only the slot's reference, and a
    // parent would keep the old icon on screen.
    if (_dragIcon != nullptr && _dragIcon->getParent() != nullptr) _dragIcon->removeFromParentAndCleanup(true);
    std::string frame = kBlank;
    if (_tower >= 0) {
        frame = BQUtils::getValue(store->getTowerConfig(_tower), "equipped_icon").asString();
    }
    setSpriteFrame(frame);
    // An empty slot gets no drag icon, which is also what keeps onTouchMoved() from starting a
    // drag.
    setDragIcon(_tower >= 0 ? engine::Sprite::createWithSpriteFrameName(frame) : nullptr);
}

void BQUIMapTowerEquippedSlot::unequip()
{
    // The store is told while _tower still names the old tower; refreshIcon() then overwrites it.
    BQTowerMetagameData::getInstance()->setTowerSelected(_tower, false, _slotPosition);
    refreshIcon();
}

void BQUIMapTowerEquippedSlot::assignTower(BQUIMapTowerRoomScrollPortrait* portrait)
{
    if (portrait == nullptr) return;
    // The old tower leaves the store before the new one enters. With tower 3 in the slot and a
    // portrait of tower 5, the store gets 3 deselected, then 5 selected, both for this position.
    if (_tower >= 0) unequip();
    BQTowerMetagameData::getInstance()->setTowerSelected(portrait->getTower(), true, _slotPosition);
    if (_room != nullptr) _room->refreshSlots();
    // The flash and the tower's sound belong to equip mode; outside it the assignment is complete
    // at this point.
    if (_room == nullptr || !_room->isEquipMode()) return;
    BQUIMapRoomMotion::flashOut(_white, 255.0f, 0.666f);
    const std::string sound = portrait->getSound();
    if (!sound.empty()) BQGameSoundEngine::getInstance()->playSound(sound);
}

void BQUIMapTowerEquippedSlot::highlight()
{
    // During a slot drag an empty slot is no target, as dropping there would leave no tower to
    // swap with.
    if (_locked || (_room != nullptr && _room->isSlotDrag() && _tower < 0)) return;
    stopAllActions();
    runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
        engine::RotateTo::create(0.1f, 1.0f, 0.0f), engine::RotateTo::create(0.1f, -1.0f, 0.0f))));
    BQUIMapRoomMotion::pulseGlow(_glow);
}

// Stopping actions leaves the slot at whatever angle and scale it had reached, so both are reset
// by hand. This is also where _dragging ends; onTouchEnded() leaves it set.
void BQUIMapTowerEquippedSlot::unhighlight()
{
    stopAllActions();
    setRotation(0.0f);
    setScale(1.0f);
    _targetScaled = false;
    _dragging = false;
    _glow->stopAllActions();
    _glow->setVisible(false);
}

void BQUIMapTowerEquippedSlot::setTargetScale(bool on)
{
    // The _targetScaled check lets this be called on every move of a drag: repeated calls with the
    // same value don't restart the 0.15 second scaling.
    if (_locked || _tower < 0 || _targetScaled == on) return;
    stopAllActions();
    runAction(engine::ScaleTo::create(0.15f, on ? 1.15f : 1.0f));
    _targetScaled = on;
}

// Adds just one level of parent: a container at (100, 20) and a slot at (45, 0) give (145, 20).
// That is right only while the container hangs directly in the room and is not scaled.
Vec2 BQUIMapTowerEquippedSlot::placeInRoom() const
{
    const engine::Node* container = getParent();
    return (container != nullptr ? container->getPosition() : Vec2()) + getPosition();
}

Vec2 BQUIMapTowerEquippedSlot::touchInRoom(engine::Touch* touch) const
{
    return _room != nullptr ? _room->convertToNodeSpace(touch->getLocation()) : touch->getLocation();
}

bool BQUIMapTowerEquippedSlot::isTouchInside(engine::Touch* touch)
{
    return BQUIMapRoomSprites::touchInside(this, touch);
}

bool BQUIMapTowerEquippedSlot::onTouchBegan(engine::Touch* touch, engine::Event* /*event*/)
{
    // The room's pressed flag allows one slot touch at a time across all slots.
    if (_room == nullptr || _room->isClosing() || _locked || _room->isSlotDrag() || _room->isSlotPressed()) {
        return false;
    }
    // Outside equip mode an empty slot has no tower to select or drag; in equip mode it can
    // receive one.
    if (!_room->isEquipMode() && _tower < 0) return false;
    if (!isTouchInside(touch) || _animating) return false;
    BQUIUtils::pressScale(this, true, 1.0f);
    // Set only once the touch is accepted, because a refused touch gets no ended call to clear it.
    _room->setSlotPressed(true);
    return true;
}

void BQUIMapTowerEquippedSlot::onTouchMoved(engine::Touch* touch, engine::Event* /*event*/)
{
    if (_room == nullptr) return;
    // Until the finger has gone further than kDragStart from where it began, the touch remains a
    // tap. Equip mode never starts a drag, since there a touch means assigning the chosen
    // portrait.
    if (!_dragging) {
        // Touch points pass through the view's scale: a hair over 10 is still 10.
        if (touch->getLocation().distance(touch->getStartLocation()) <= kDragStart + 1e-3f || _room->isEquipMode() ||
            _dragIcon == nullptr) {
            return;
        }
        _dragging = true;
        // The offset keeps the icon from jumping to the finger: with an offset of (-5, 8), a
        // finger at (300, 200) holds the icon at (295, 208).
        _dragOffset = BQUIMapRoomMotion::pickUpIcon(_room, _dragIcon, placeInRoom(), touchInRoom(touch));
        _room->beginSlotDrag(_tower, touch);
        setVisible(false);
        return;
    }
    _dragIcon->setPosition(touchInRoom(touch) + _dragOffset);
    _room->updateSlotDrag(_tower, touch);
}

void BQUIMapTowerEquippedSlot::onTouchEnded(engine::Touch* touch, engine::Event* /*event*/)
{
    if (_room == nullptr) return;
    // Cleared before anything can return, so the other slots accept touches again however this one
    // ends.
    _room->setSlotPressed(false);
    std::string sound;
    if (_dragging) {
        const bool swapped = _room->dropSlotDrag(_tower, touch);
        // Must come before the icon is removed below, as the flight starts from where the icon was
        // let go.
        if (!swapped) flyBack();
        BQGameSoundEngine::getInstance()->playSound("balloon_in");
        if (_dragIcon != nullptr) _dragIcon->removeFromParentAndCleanup(true);
    }
    // A drag let go over its own slot passes this check and goes on as a tap.
    if (!isTouchInside(touch)) return;
    // Remembered here because leaveEquipMode() runs before the second use. It can't be called
    // earlier either: assignTower() asks the room for the mode to decide on its flash and sound.
    const bool equipMode = _room->isEquipMode();
    if (!equipMode) {
        _room->selectPortraitOfTower(_tower, true);
        engine::ui::ListView* list = _room->getPortraitList();
        BQUIMapTowerRoomScrollPortrait* selected = _room->getSelectedPortrait();
        if (list != nullptr && selected != nullptr) {
            // Bounce is off just for the jump, so centring a portrait near either end doesn't pull
            // the list past its edge.
            list->setBounceEnabled(false);
            list->jumpToItem(selected->getListIndex(), Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
            list->setBounceEnabled(true);
        }
        BQUIMapRoomMotion::flashOut(_white);
    } else {
        assignTower(_room->getSelectedPortrait());
    }
    _room->leaveEquipMode();
    if (equipMode) {
        _glow->setVisible(true);
        _glow->stopAllActions();
        _glow->runAction(engine::Spawn::createWithTwoActions(
            engine::RepeatForever::create(
                engine::Sequence::createWithTwoActions(engine::FadeOut::create(0.33f), engine::Hide::create())),
            engine::ScaleTo::create(0.33f, 1.1f)));
        _room->flashPortrait();
        sound = "hero_select";
    }
    BQUIUtils::playPressAnimation(this, sound, 1.0f);
}

void BQUIMapTowerEquippedSlot::flyIconFrom(BQUIMapTowerEquippedSlot* other)
{
    if (other == nullptr || _room == nullptr) return;
    setVisible(false);
    _animating = true;
    // Copies the frame the other slot shows at the time of the call, so refreshing that slot
    // beforehand changes what flies.
    engine::Sprite* flier = engine::Sprite::createWithSpriteFrame(other->getSpriteFrame());
    if (flier == nullptr) flier = engine::Sprite::create();
    // If the other slot was being dragged, the flight starts from the icon under the finger
    // instead of the slot's place.
    const bool fromDrag = other->isDragging() && other->getDragIcon() != nullptr;
    BQUIMapRoomMotion::flyIconIn(_room, flier, fromDrag ? other->getDragIcon()->getPosition() : other->placeInRoom(),
                                 fromDrag, placeInRoom(), [this] {
                                     setVisible(true);
                                     _animating = false;
                                 });
}

// The return flight of a drag without a swap: this slot's own picture travels from the drag icon's
// last position, and the slot reappears when it lands.
void BQUIMapTowerEquippedSlot::flyBack()
{
    if (_room == nullptr) return;
    setVisible(false);
    _animating = true;
    engine::Sprite* flier = engine::Sprite::createWithSpriteFrame(getSpriteFrame());
    if (flier == nullptr) flier = engine::Sprite::create();
    BQUIMapRoomMotion::flyIconBack(_room, flier, _dragIcon != nullptr ? _dragIcon->getPosition() : placeInRoom(),
                                   placeInRoom(), [this] {
                                       setVisible(true);
                                       _animating = false;
                                   });
}

void BQUIMapTowerEquippedSlot::dropOn(bool chosen, int draggedTower)
{
    // Only the slot picked as the target acts; it supplies its own tower and leaves the exchange
    // to the room.
    if (chosen && _room != nullptr) _room->swapTowers(_tower, draggedTower);
}

// Opens the slot at once, so touches are accepted while the effects still play. The padlock
// brightens and grows for 1.166 seconds and disappears as the shaking stops; the slot's brightness
// then fades back over 0.9 seconds, ending at about 2.07.
void BQUIMapTowerEquippedSlot::playUnlock()
{
    _locked = false;
    _padlock->runAction(engine::Sequence::createWithTwoActions(
        engine::Spawn::createWithTwoActions(BQActionBrightness::create(0.0f, 1.0f, kUnlockSeconds),
                                            engine::ScaleTo::create(kUnlockSeconds, 1.2f)),
        engine::Hide::create()));
    engine::Action* shake = engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
        engine::RotateTo::create(0.1f, 2.0f), engine::RotateTo::create(0.1f, -2.0f)));
    // The shake repeats forever and runs beside the brightness sequence, which therefore has to
    // stop it by pointer and then straighten the slot, left somewhere between -2 and 2 degrees.
    runAction(shake);
    runAction(engine::Sequence::create(BQActionBrightness::create(0.0f, 0.6f, kUnlockSeconds),
                                       engine::CallFunc::create([this, shake] { stopAction(shake); }),
                                       engine::CallFunc::create([this] { setRotation(0.0f); }),
                                       BQActionBrightness::create(0.6f, 0.0f, 0.9f), nullptr));
    engine::Sprite* glow = engine::Sprite::createWithSpriteFrameName("towerselect_quickmenu_unlock_glow.png");
    if (glow != nullptr) {
        glow->setPosition(kDecorPlace);
        glow->setOpacity(0);
        addChild(glow, 2);
        // Starts as the padlock goes: opacity reaches 178 at about 1.4 seconds, holds until about
        // 1.63 and is back to zero at about 2.03.
        glow->runAction(engine::Sequence::create(engine::DelayTime::create(kUnlockSeconds),
                                                 engine::FadeTo::create(0.233f, 178), engine::DelayTime::create(0.233f),
                                                 engine::FadeOut::create(0.4f), nullptr));
    }
    if (_room != nullptr) {
        // The effect is optional: without its settings or object an error is logged and the unlock
        // still completes and is recorded.
        const engine::ValueMap fx = BQUtils::getValue(_room->getUiSettings(), "fx_unlock").asValueMap();
        BQGameObject* effect = fx.empty() ? nullptr : BQGameObject::create(fx, kDecorPlace);
        if (effect != nullptr) {
            effect->setVisible(false);
            addChild(effect, 2);
            engine::ActionInterval* run = effect->createAnimate("run");
            if (run != nullptr) {
                effect->runAction(engine::Sequence::create(engine::DelayTime::create(kUnlockSeconds),
                                                           engine::Show::create(), run, engine::RemoveSelf::create(),
                                                           nullptr));
            }
        } else {
            engine::log("ERROR: BQUIMapTowerEquippedSlot: no unlock effect");
        }
    }
    // Without a request the flag would be lost when the room closes before anything else changed.
    BQGameSave::getInstance()->setUnlockTowerShowed(true);
    BQGameSave::getInstance()->setSaveRequested(true);
}
