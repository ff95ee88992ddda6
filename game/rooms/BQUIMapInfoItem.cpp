/*
 * Runs an info icon that toggles an explanation balloon and keeps related icons from staying open
 * together. A touch that starts and ends on the icon calls select or deselect, depending on
 * _selected. select closes the selected items of two lists around its call to showInfo, the hook
 * where a subclass builds the balloon. setConfiguration supplies the frames and resets the item,
 * while onExit and dismiss empty the lists, whose entries are retained.
 */
#include "game/rooms/BQUIMapInfoItem.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Touch.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/map/BQUIUtils.h"

#include <memory>

namespace {

constexpr float kFadeSeconds = 0.166f;

void post(const char* event)
{
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(event);
}

} // namespace

bool BQUIMapInfoItem::init()
{
    if (!engine::Sprite::init()) return false;
    _selectedOverlay = engine::Sprite::create();
    addChild(_selectedOverlay);
    _selected = false;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    // A touch that onTouchBegan accepts is kept from the listeners behind the icon.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void BQUIMapInfoItem::onExit()
{
    engine::Sprite::onExit();
    // The items of a panel retain one another through these lists; leaving the scene breaks the cycle.
    clearLists();
}

void BQUIMapInfoItem::clearLists()
{
    _groupItems.clear();
    _otherGroupItems.clear();
}

// With this empty version _balloon stays null, so deselect then just clears the flag and hides the
// overlay.
void BQUIMapInfoItem::showInfo(bool /*withoutIntro*/) {}

void BQUIMapInfoItem::setConfiguration(const engine::ValueMap& configuration)
{
    // getConfiguration hands out the stored map itself, so a caller may pass that same map back;
    // the copy is skipped then.
    if (&configuration != &_configuration) _configuration = configuration;
    const std::string icon = BQUtils::getValue(_configuration, "icon").asString();
    if (!icon.empty()) setSpriteFrame(icon);
    auto selected = _configuration.find("icon_selected");
    if (selected != _configuration.end()) _selectedOverlay->setSpriteFrame(selected->second.asString());
    // Read after the icon's frame is set, because the frame decides the size: an 80 by 60 icon
    // centres the overlay at (40, 30).
    const engine::Size& size = getContentSize();
    _selectedOverlay->setPosition(engine::Vec2(size.width / 2.0f, size.height / 2.0f));
    // On an item without a balloon this makes no sound despite the true, since deselect returns
    // before reaching it.
    deselect(false, true);
}

void BQUIMapInfoItem::select()
{
    // A copy: closing an item may change the lists through the room's callbacks.
    const ItemList group = _groupItems;
    // This loop runs before _selected is set because the item may be in its own group list; the
    // other way round it would deselect itself here.
    for (BQUIMapInfoItem* item : group) {
        if (item->isSelected()) item->deselect(true, false);
    }
    _selected = true;
    _selectedOverlay->setVisible(true);
    if (_balloon == nullptr) showInfo(false);
    const ItemList others = _otherGroupItems;
    for (BQUIMapInfoItem* item : others) {
        if (item->isSelected()) item->deselect(true, true);
    }
    post("on_map_info_selected");
}

void BQUIMapInfoItem::deselect(bool removeAtOnce, bool playSound)
{
    _selected = false;
    _selectedOverlay->setVisible(false);
    // Without a balloon there is nothing to close, so neither the event nor the sound follows.
    if (_balloon == nullptr) return;
    if (removeAtOnce) {
        _balloon->removeFromParentAndCleanup(true);
        _balloon = nullptr;
    } else {
        post("on_tower_room_show_text");
        // The item is held until the fade's call is gone, whether it ran or the balloon went first.
        retain();
        std::shared_ptr<BQUIMapInfoItem> held(this, [](BQUIMapInfoItem* item) { item->release(); });
        // The fade runs on the balloon, not on the item, so it can go on after the item has left
        // its parent. The local pointer still names the node once _balloon is cleared.
        engine::Node* fading = _balloon;
        fading->runAction(engine::Sequence::createWithTwoActions(
            engine::FadeOut::create(kFadeSeconds), engine::CallFunc::create([held, fading] {
                // Cleared before the removal, so the item does not keep a pointer to a balloon
                // that may be gone.
                held->_balloon = nullptr;
                fading->removeFromParentAndCleanup(true);
            })));
    }
    if (playSound) BQGameSoundEngine::getInstance()->playSound("balloon_out");
}

void BQUIMapInfoItem::setGroupItems(const ItemList& items)
{
    if (&items != &_groupItems) _groupItems = items;
}

void BQUIMapInfoItem::setOtherGroupItems(const ItemList& items)
{
    if (&items != &_otherGroupItems) _otherGroupItems = items;
}

// The balloon is added to the item's parent, not to the item, so it has to be removed separately.
void BQUIMapInfoItem::dismiss()
{
    clearLists();
    if (_balloon != nullptr) {
        _balloon->removeFromParentAndCleanup(true);
        _balloon = nullptr;
    }
    // This stays last: with the lists emptied, the parent's reference may be the final one, and no
    // member may be used afterwards.
    removeFromParentAndCleanup(true);
}

// Press, drag and lift all use this test, so they agree on the same area.
bool BQUIMapInfoItem::isTouchInside(engine::Touch* touch)
{
    const engine::Vec2 point = convertToNodeSpace(touch->getLocation());
    return BQUtils::getTouchRect(this, 0.0f, 0.0f, 0.0f, 0.0f).containsPoint(point);
}

bool BQUIMapInfoItem::onTouchBegan(engine::Touch* touch, engine::Event* /*event*/)
{
    // Returning false declines the touch, so its moves and end do not come here.
    if (!isTouchInside(touch)) return false;
    BQUIUtils::pressScale(this, true, 1.0f);
    return true;
}

void BQUIMapInfoItem::onTouchMoved(engine::Touch* touch, engine::Event* /*event*/)
{
    if (isTouchInside(touch)) {
        BQUIUtils::pressScale(this, true, 1.0f);
    } else {
        BQUIUtils::releaseScale(this, true, 1.0f);
    }
}

void BQUIMapInfoItem::onTouchEnded(engine::Touch* touch, engine::Event* /*event*/)
{
    // Lifting outside the icon cancels the tap; the last move outside has already released the
    // scale.
    if (!isTouchInside(touch)) return;
    std::string sound;
    if (_selected) {
        // The sound name stays empty on this path because deselect plays "balloon_out" itself.
        deselect(false, true);
    } else {
        select();
        sound = "balloon_in";
    }
    BQUIUtils::playPressAnimation(this, sound, 1.0f);
}
