/*
 * Stacks state sprites over a small tower picture and switches them as the tower is selected,
 * equipped, new or locked. init() reads the picture and sound from the tower's config and makes
 * the flash, equipped mark and selection frame hidden, while the lock and badge are added only
 * when the store's state asks for them. A tap ends in onTap(), which runs select(), where the room
 * is told, and then clears the tower's new state in the store. During the unlock tutorial the
 * badge waits for an event and arrives with a glow.
 */
#include "game/rooms/towers/BQUIMapTowerRoomScrollPortrait.h"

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
#include "game/app/BQLocalization.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"
#include "game/map/BQUIUtils.h"
#include "game/rooms/BQUIMapRoomMotion.h"
#include "game/rooms/towers/BQUIMapTowerRoom.h"

#include <new>

using engine::Vec2;

namespace {

// Makes a hidden sprite in the middle of the parent and adds it as a child. The place comes from
// the parent's content size, so that has to be set first: a parent of 100 by 80 gives (50, 40).
engine::Sprite* centred(const std::string& frame, engine::Node* parent)
{
    engine::Sprite* made = engine::Sprite::createWithSpriteFrameName(frame);
    if (made == nullptr) {
        engine::log("ERROR: BQUIMapTowerRoomScrollPortrait: no frame %s", frame.c_str());
        // An empty sprite takes the place of a missing frame, because select(), hideSelection()
        // and setEquippedMark() use the results without a null check.
        made = engine::Sprite::create();
    }
    const engine::Size& size = parent->getContentSize();
    made->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
    made->setVisible(false);
    parent->addChild(made);
    return made;
}

} // namespace

// Gives null when memory runs out or init() fails. Otherwise the portrait is autoreleased, so the
// caller has to add it to a parent or retain it before the pool is drained.
BQUIMapTowerRoomScrollPortrait* BQUIMapTowerRoomScrollPortrait::create(int tower, BQUIMapTowerRoom* room)
{
    auto* portrait = new (std::nothrow) BQUIMapTowerRoomScrollPortrait();
    if (portrait == nullptr) return nullptr;
    if (!portrait->init(tower, room)) {
        delete portrait;
        return nullptr;
    }
    portrait->autorelease();
    return portrait;
}

bool BQUIMapTowerRoomScrollPortrait::init(int tower, BQUIMapTowerRoom* room)
{
    if (!engine::ui::Layout::init()) return false;
    _tower = tower;
    _room = room;
    BQTowerMetagameData* store = BQTowerMetagameData::getInstance();
    const engine::ValueMap& config = store->getTowerConfig(tower);
    const std::string small = BQUtils::getValue(config, "room_portrait_small").asString();
    _image = engine::Sprite::createWithSpriteFrameName(small);
    if (_image == nullptr) {
        engine::log("ERROR: BQUIMapTowerRoomScrollPortrait: no frame %s", small.c_str());
        // Keeps _image usable, since its size sets the size of the whole portrait just below.
        _image = engine::Sprite::create();
    }
    _image->setCascadeOpacityEnabled(true);
    _sound = BQUtils::getValue(config, "sound").asString();
    const engine::Size size = _image->getContentSize();
    // Comes before the centred() calls and the badge, which all take their places from this size.
    setContentSize(size);
    _image->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
    addChild(_image);
    // The order of these three calls is the drawing order: the flash lies above the picture, the
    // equipped mark above the flash and the selection frame above both.
    _flash = centred("portraits_small_states_0003.png", this);
    _equippedMark = centred("portraits_small_states_0002.png", this);
    _selectionFrame = centred("portraits_small_states_0001.png", this);

    listenToTouches();
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();

    if (store->isTowerNew(tower)) {
        if (room != nullptr && room->isUnlockTutorial()) {
            // The listener is tied to this node and is removed with it, so the captured pointer is
            // not used after the portrait has gone. The event is matched by its name, which
            // BQUIMapTowerRoomUnlockController posts near the end of its sequence.
            dispatcher->addEventListenerWithSceneGraphPriority(
                engine::EventListenerCustom::create("set_new_slot", [this](engine::EventCustom*) { playNewUnlock(); }),
                this);
        } else {
            showNewBadge();
        }
    }
    // With both anchor and position at the lower left corner, the lock covers the picture from
    // that corner. A missing frame only leaves the lock out; the portrait is still made.
    if (!store->isTowerUnlocked(tower)) {
        _lockOverlay = engine::Sprite::createWithSpriteFrameName("portraits_small_states_0004.png");
        if (_lockOverlay != nullptr) {
            _lockOverlay->setAnchorPoint(Vec2(0.0f, 0.0f));
            addChild(_lockOverlay);
        }
    }
    // Lets a fade of the whole portrait reach the picture and the marks on it.
    setCascadeOpacityEnabled(true);
    return true;
}

// Makes the badge once. A later call returns early, so it does not bring back a badge that onTap()
// has hidden.
void BQUIMapTowerRoomScrollPortrait::showNewBadge()
{
    if (_newBadge != nullptr) return;
    _newBadge = engine::Sprite::createWithSpriteFrameName("portraits_small_new.png");
    if (_newBadge == nullptr) {
        engine::log("ERROR: BQUIMapTowerRoomScrollPortrait: no frame portraits_small_new.png");
        return;
    }
    const engine::Size size = getContentSize();
    // The badge is centred across the portrait, with its middle 20 points below the top edge: for
    // a height of 100 it sits at 80.
    _newBadge->setPosition(Vec2(size.width / 2.0f, size.height - 20.0f));
    addChild(_newBadge);
    const engine::Size badge = _newBadge->getContentSize();
    engine::Label* label = BQUIUtils::createLabel(
        BQLocalization::translate("MAP_NEW_ITEM"), BQLocalization::getFontPath("Comic_Book.ttf"), 16,
        engine::RGBByteColor(244, 255, 91), Vec2(badge.width / 2.0f, badge.height / 2.0f), engine::Size::ZERO,
        Vec2(0.5f, 0.5f));
    if (label != nullptr) {
        label->enableOutline(engine::RGBAByteColor(205, 105, 0, 255), 1);
        _newBadge->addChild(label);
    }
    _newBadge->setCascadeOpacityEnabled(true);
}

// The badge fades in while it grows to 1.24, holds that size for 0.1 seconds and shrinks back to
// 1, about 0.37 seconds in all. Only then does the glow, invisible until now, begin to show.
void BQUIMapTowerRoomScrollPortrait::playNewUnlock()
{
    showNewBadge();
    _unlockGlow = engine::Sprite::createWithSpriteFrameName("towerselect_portraits_small_unlock_glow.png");
    if (_unlockGlow != nullptr) {
        _unlockGlow->setAnchorPoint(Vec2(0.0f, 0.0f));
        _unlockGlow->setPosition(Vec2(1.0f, 2.0f));
        _unlockGlow->setOpacity(0);
        addChild(_unlockGlow);
    }
    if (_newBadge == nullptr) return;
    _newBadge->setOpacity(0);
    _newBadge->runAction(engine::Sequence::create(
        engine::Spawn::createWithTwoActions(engine::FadeIn::create(0.133f), engine::ScaleTo::create(0.133f, 1.24f)),
        engine::ScaleTo::create(0.1f, 1.24f), engine::ScaleTo::create(0.133f, 1.0f), engine::CallFunc::create([this] {
            // select() may have removed the glow and cleared the pointer while the badge was still
            // moving.
            if (_unlockGlow == nullptr) return;
            // The inner callback captures the sprite itself. It runs as the glow's own action, so
            // it stops when select() removes the glow with cleanup.
            engine::Sprite* glow = _unlockGlow;
            glow->runAction(engine::Sequence::createWithTwoActions(
                engine::FadeIn::create(0.5f), engine::CallFunc::create([glow] {
                    // An endless action cannot be a step of a sequence, so the pulse between 170
                    // and 255 is started from a callback once the fade in is over.
                    glow->runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
                        engine::FadeTo::create(0.3f, 170), engine::FadeTo::create(0.3f, 255))));
                })));
        }),
        nullptr));
}

void BQUIMapTowerRoomScrollPortrait::select(bool animated)
{
    // This test needs the tower to be still marked as new, which is why onTap() clears that mark
    // only after select(). In the other order the branch would be skipped and the glow would go on
    // pulsing.
    if (_room != nullptr && _room->isUnlockTutorial() && BQTowerMetagameData::getInstance()->isTowerNew(_tower) &&
        _unlockGlow != nullptr) {
        _unlockGlow->removeFromParentAndCleanup(true);
        _unlockGlow = nullptr;
    }
    _selectionFrame->setVisible(true);
    if (_room != nullptr) _room->selectTower(this, animated);
    // A selection without animation ends here with the frame fully opaque, and the press, lighting
    // and flash effects are left out.
    if (!animated) {
        _selectionFrame->setOpacity(255);
        return;
    }
    BQUIUtils::playPressAnimation(_image, "hero_scroll");
    _selectionFrame->setVisible(true);
    _selectionFrame->setScale(1.0f);
    BQUIMapRoomMotion::lightSelection(_selectionFrame);
    BQUIMapRoomMotion::flashOut(_flash);
}

void BQUIMapTowerRoomScrollPortrait::hideSelection()
{
    _selectionFrame->setVisible(false);
}

void BQUIMapTowerRoomScrollPortrait::setEquippedMark(bool on)
{
    _equippedMark->setVisible(on);
}

engine::Node* BQUIMapTowerRoomScrollPortrait::getPressFrame() const
{
    return _selectionFrame;
}

engine::ui::ListView* BQUIMapTowerRoomScrollPortrait::getScrollList() const
{
    return _room != nullptr ? _room->getPortraitList() : nullptr;
}

// A portrait without a room answers as if the room were closing, and isRoomTakingTouches() answers
// false for it.
bool BQUIMapTowerRoomScrollPortrait::isRoomClosing() const
{
    return _room == nullptr || _room->isClosing();
}

bool BQUIMapTowerRoomScrollPortrait::isRoomTakingTouches() const
{
    return _room != nullptr && !_room->isSlotDrag() && !_room->isEquipMode();
}

// Clearing the new state belongs to the tap and not to select(), so a selection made by code
// leaves the tower marked as new and its badge showing.
void BQUIMapTowerRoomScrollPortrait::onTap()
{
    select(true);
    BQTowerMetagameData::getInstance()->clearTowerNew(_tower);
    if (_newBadge != nullptr) _newBadge->setVisible(false);
}
