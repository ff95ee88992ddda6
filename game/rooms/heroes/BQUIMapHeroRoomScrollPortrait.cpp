/*
 * Builds one hero's entry in the room's list and, when it is tapped, makes that hero the shown
 * one. The entry keeps its hero's configuration and a pointer to the room; showing it passes the
 * portrait to the room, which refreshes its panels, and then pushes the hero's skills into the
 * skill icons that all portraits share. The portrait of the hero chosen for battle does this
 * during its own creation, so the room has to have its widgets ready before it fills the list.
 */
#include "game/rooms/heroes/BQUIMapHeroRoomScrollPortrait.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "engine/ui/ListView.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/map/BQUIUtils.h"
#include "game/rooms/BQUIMapRoomMotion.h"
#include "game/rooms/heroes/BQUIMapHeroRoom.h"
#include "game/rooms/heroes/BQUIMapHeroRoomSkillItem.h"

#include <new>

using engine::Vec2;

namespace {

// The parent's content size must be set before this call, as the centre is taken from it. A
// missing frame is logged and replaced by an empty sprite, so callers can go on using the result.
engine::Sprite* centred(const std::string& frame, engine::Node* parent, bool visible)
{
    engine::Sprite* made = engine::Sprite::createWithSpriteFrameName(frame);
    if (made == nullptr) {
        engine::log("ERROR: BQUIMapHeroRoomScrollPortrait: no frame %s", frame.c_str());
        made = engine::Sprite::create();
    }
    const engine::Size& size = parent->getContentSize();
    made->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
    made->setVisible(visible);
    parent->addChild(made);
    return made;
}

} // namespace

BQUIMapHeroRoomScrollPortrait* BQUIMapHeroRoomScrollPortrait::create(int heroIndex, BQUIMapHeroRoom* room)
{
    auto* portrait = new (std::nothrow) BQUIMapHeroRoomScrollPortrait();
    if (portrait == nullptr) return nullptr;
    // The object is not yet in the autorelease pool here, so a failed init has to delete it
    // directly.
    if (!portrait->initWithHero(heroIndex, room)) {
        delete portrait;
        return nullptr;
    }
    // From here on the pool holds the only reference, so the caller must add the portrait to a
    // parent or retain it before the pool is drained.
    portrait->autorelease();
    return portrait;
}

bool BQUIMapHeroRoomScrollPortrait::initWithHero(int heroIndex, BQUIMapHeroRoom* room)
{
    if (!engine::ui::Layout::init()) return false;
    _heroIndex = heroIndex;
    _room = room;
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    _config = heroes->getHeroConfig(heroIndex);
    const std::string small = BQUtils::getValue(_config, "room_portrait_small").asString();
    _smallPortrait = engine::Sprite::createWithSpriteFrameName(small);
    if (_smallPortrait == nullptr) {
        engine::log("ERROR: BQUIMapHeroRoomScrollPortrait: no frame %s", small.c_str());
        _smallPortrait = engine::Sprite::create();
    }
    _smallPortrait->setCascadeOpacityEnabled(true);
    const engine::Size size = _smallPortrait->getContentSize();
    // Set before the first centred() call below, which reads this size to place its sprite.
    setContentSize(size);
    _smallPortrait->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
    addChild(_smallPortrait);
    _largePortraitFrame = BQUtils::getValue(_config, "room_portrait_large").asString();
    _sound = BQUtils::getValue(_config, "sound").asString();
    // The children share one z-order, so they draw in the order they are added: small portrait,
    // flash, selected mark, badge, highlight, lock.
    _flash = centred("portraits_small_states_0003.png", this, false);
    _selectedMark = centred("portraits_small_states_0002.png", this, false);
    // The badge exists only for heroes that are new at this moment; for others _newBadge stays
    // null, and onTap tests for that.
    if (heroes->isHeroNew(heroIndex)) {
        _newBadge = engine::Sprite::createWithSpriteFrameName("portraits_small_new.png");
        if (_newBadge != nullptr) {
            _newBadge->setPosition(Vec2(size.width / 2.0f, size.height - 20.0f));
            _newBadge->setCascadeOpacityEnabled(true);
            const engine::Size badge = _newBadge->getContentSize();
            engine::Label* label = BQUIUtils::createLabel(
                BQLocalization::translate("MAP_NEW_ITEM"), BQLocalization::getFontPath("Comic_Book.ttf"), 16,
                engine::RGBByteColor(244, 255, 91), Vec2(badge.width / 2.0f, badge.height / 2.0f),
                engine::Size::ZERO, Vec2(0.5f, 0.5f));
            if (label != nullptr) {
                label->enableOutline(engine::RGBAByteColor(205, 105, 0, 255), 1);
                _newBadge->addChild(label);
            }
            addChild(_newBadge);
        }
    }
    // Must exist before show(false) below, which uses the highlight without a null test.
    _highlight = centred("portraits_small_states_0001.png", this, false);
    // The hero chosen for battle is the one the room opens on. No animation plays, as the player
    // has not tapped anything.
    if (heroes->getSelectedHero() == heroIndex) {
        show(false);
        _selectedMark->setVisible(true);
    }
    if (!heroes->isHeroUnlocked(heroIndex)) {
        _lock = engine::Sprite::createWithSpriteFrameName("portraits_small_states_0004.png");
        if (_lock != nullptr) {
            // Anchored at its lower left corner and left at the default position, so the lock's
            // picture starts at the portrait's own corner.
            _lock->setAnchorPoint(Vec2(0.0f, 0.0f));
            addChild(_lock);
        }
    }
    listenToTouches();
    setCascadeOpacityEnabled(true);
    return true;
}

// Press feedback and the mark of the shown hero share this one sprite.
engine::Node* BQUIMapHeroRoomScrollPortrait::getPressFrame() const
{
    return _highlight;
}

engine::ui::ListView* BQUIMapHeroRoomScrollPortrait::getScrollList() const
{
    return _room != nullptr ? _room->getHeroList() : nullptr;
}

bool BQUIMapHeroRoomScrollPortrait::isRoomClosing() const
{
    // A portrait without a room counts as closing, so callers need not test the room separately.
    return _room == nullptr || _room->isClosing();
}

// Locked heroes are not turned away: they can be shown too, and the room's select button then
// displays the unlocking level.
void BQUIMapHeroRoomScrollPortrait::onTap()
{
    show(true);
    BQGameHeroes::getInstance()->clearHeroNew(_heroIndex);
    if (_newBadge != nullptr) _newBadge->setVisible(false);
}

void BQUIMapHeroRoomScrollPortrait::show(bool animated)
{
    if (_room == nullptr) return;
    // Comes before the highlight is lit, because showHero puts out the highlight of the previous
    // portrait, which may be this very one.
    _room->showHero(this, animated);
    if (animated) {
        BQUIUtils::playPressAnimation(_smallPortrait, "hero_scroll", 1.0f);
        _highlight->setVisible(true);
        _highlight->setScale(1.0f);
        BQUIMapRoomMotion::lightSelection(_highlight);
        BQUIMapRoomMotion::flashOut(_flash, 204.0f, 0.1333f);
    } else {
        // Reaches the lit state at once, where the animated branch leaves it to lightSelection.
        _highlight->setVisible(true);
        _highlight->setOpacity(255);
    }
    // Closes a tooltip that belongs to the previous hero's skill before the icons are given new
    // contents.
    _room->selectSkillItem(nullptr);
    refreshSkills();
}

// Runs after a change of hero, a purchase and a reset, and reads the hero's skill list from the
// configuration stored at creation.
void BQUIMapHeroRoomScrollPortrait::refreshSkills()
{
    if (_room == nullptr) return;
    const engine::Vector<BQUIMapHeroRoomSkillItem*> items = _room->getSkillItems();
    const engine::ValueVector skills = BQUtils::getValue(_config, "upgradable_skills").asValueVector();
    if (skills.size() != static_cast<std::size_t>(items.size())) {
        // Extra skills have no icon to show on; icons without a skill are hidden, not left on the last hero's.
        engine::log("ERROR: BQUIMapHeroRoomScrollPortrait: hero %d has %zu upgradable skills for %zd skill icons",
                    _heroIndex, skills.size(), items.size());
    }
    // With 5 icons and 3 skills, icons 0 to 2 are filled and 3 and 4 hidden. With 7 skills, the
    // first 5 are shown and the last 2 are only reported in the log.
    for (ssize_t i = 0; i < items.size(); ++i) {
        BQUIMapHeroRoomSkillItem* item = items.at(i);
        const bool configured = static_cast<std::size_t>(i) < skills.size();
        // Set in both directions, so an icon hidden for one hero comes back for the next.
        item->setVisible(configured);
        if (configured) item->setConfiguration(skills[static_cast<std::size_t>(i)].asValueMap());
    }
    // The points are those of this portrait's hero, while refreshResetButton looks at the room's
    // shown hero, so this portrait should be the shown one when the method is called.
    _room->setSkillPoints(BQGameHeroes::getInstance()->getAvailableSkillPoints(_heroIndex));
    _room->refreshResetButton();
}

void BQUIMapHeroRoomScrollPortrait::setSelectedMarkVisible(bool visible)
{
    if (_selectedMark != nullptr) _selectedMark->setVisible(visible);
}

void BQUIMapHeroRoomScrollPortrait::hideHighlight()
{
    // Only hides the sprite; its opacity and scale are set again when show() next lights it.
    if (_highlight != nullptr) _highlight->setVisible(false);
}
