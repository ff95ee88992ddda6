/*
 * Draws one skill of the hero shown in the room and turns two taps into a purchase.
 * setConfiguration takes key, level and cost from the hero's data, and refreshState then picks a
 * look from two questions: is this the room's selected item, and can the next level be bought. The
 * selection belongs to the room and the item asks for it, so the room must record a new selection
 * before it calls deselect or refreshState. The purchase is also left to the room; _confirmArmed
 * decides whether a second tap asks for it.
 */
#include "game/rooms/heroes/BQUIMapHeroRoomSkillItem.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Touch.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/map/BQUIUtils.h"
#include "game/rooms/BQUIMapRoomMotion.h"
#include "game/rooms/BQUIMapRoomSprites.h"
#include "game/rooms/heroes/BQUIMapHeroRoom.h"

#include <cstdio>
#include <new>

using engine::Vec2;

namespace {

const engine::RGBByteColor kAffordable(255, 248, 2);
const engine::RGBAByteColor kAffordableText(255, 248, 2, 255);
const engine::RGBAByteColor kUnaffordableText(155, 145, 130, 255);
const float kPipX[BQUIMapHeroRoomSkillItem::kPips] = {31.0f, 52.0f, 72.0f};

} // namespace

BQUIMapHeroRoomSkillItem* BQUIMapHeroRoomSkillItem::create(BQUIMapHeroRoom* room, bool ultimate)
{
    auto* item = new (std::nothrow) BQUIMapHeroRoomSkillItem();
    if (item == nullptr) return nullptr;
    if (!item->initWithConfiguration(room, ultimate)) {
        delete item;
        return nullptr;
    }
    // From here the autorelease pool holds the one reference, so the caller must add the item to a
    // parent or retain it before the pool drains.
    item->autorelease();
    return item;
}

bool BQUIMapHeroRoomSkillItem::initWithConfiguration(BQUIMapHeroRoom* room, bool ultimate)
{
    if (!engine::Sprite::init()) return false;
    _room = room;
    _ultimate = ultimate;
    _prefix = ultimate ? "heroroom_powers_hero_frame_" : "heroroom_powers_frame_";
    // The icon frame comes first because the item's content size is taken from it, and the layers
    // below are centred on that size.
    setSpriteFrame("heroroom_powers_icons_0001.png");
    const engine::Size size = getContentSize();
    const Vec2 centre(size.width / 2.0f, size.height / 2.0f);
    // Adds one centred child. A missing frame is logged and replaced by an empty sprite, so the
    // fields set from it can be used without null checks. The layers share z 0, so the order of
    // the calls below is the drawing order.
    auto layer = [this, &centre](const std::string& frame, bool visible) {
        engine::Sprite* made = engine::Sprite::createWithSpriteFrameName(frame);
        if (made == nullptr) {
            engine::log("ERROR: BQUIMapHeroRoomSkillItem: no frame %s", frame.c_str());
            made = engine::Sprite::create();
        }
        made->setPosition(centre);
        made->setVisible(visible);
        addChild(made);
        return made;
    };
    _frame = layer(_prefix + "0001.png", true);
    _stateOverlay = layer(_prefix + "0003.png", false);
    _selectedOverlay = layer(_prefix + "0002.png", false);
    _flash = layer(_prefix + "0005.png", false);
    _badge = layer(_prefix + "heropoints.png", true);
    _badge->setPosition(Vec2(size.width / 2.0f, 24.0f));
    _badge->setCascadeOpacityEnabled(true);
    _costLabel = BQUIUtils::createLabel("1", "fonts/Comic_Book.ttf", 16, kAffordable, Vec2(27.0f, 25.0f),
                                        engine::Size::ZERO, Vec2(0.0f, 1.0f));
    if (_costLabel != nullptr) _badge->addChild(_costLabel);
    const float shift = ultimate ? 1.5f : 0.0f;
    const float y = ultimate ? 94.0f : 92.0f;
    for (int i = 0; i < kPips; ++i) {
        engine::Sprite* pip = layer(_prefix + "level_0001.png", true);
        pip->setPosition(Vec2(kPipX[i] + shift, y));
        _pips.pushBack(pip);
    }
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    auto* touches = engine::EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    touches->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    touches->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    dispatcher->addEventListenerWithSceneGraphPriority(touches, this);
    // An info balloon opening closes this skill's tooltip.
    auto* infoSelected = engine::EventListenerCustom::create("on_map_info_selected", [this](engine::EventCustom*) {
        if (isSelectedItem()) _room->selectSkillItem(nullptr);
    });
    dispatcher->addEventListenerWithSceneGraphPriority(infoSelected, this);
    return true;
}

bool BQUIMapHeroRoomSkillItem::isSelectedItem() const
{
    return _room != nullptr && _room->getSelectedSkillItem() == this;
}

void BQUIMapHeroRoomSkillItem::setConfiguration(const engine::ValueMap& configuration)
{
    _key = BQUtils::getValue(configuration, "key").asString();
    _maxLevel = BQUtils::hasValue(configuration, "max_level") ? BQUtils::getValue(configuration, "max_level").asInt()
                                                               : kPips;
    const int hero = _room != nullptr ? _room->getShownHero() : -1;
    _level = BQGameHeroes::getInstance()->getSkillLevel(hero, _key);
    // With level 2 of 3, pips 0 and 1 get level_0003 and pip 2 gets level_0001; setNextPip then
    // marks pip 2 as next until refreshState below settles its look.
    for (int i = 0; i < kPips; ++i) {
        _pips.at(i)->setSpriteFrame(_prefix + (i < _level ? "level_0003.png" : "level_0001.png"));
    }
    if (_level >= _maxLevel) {
        _badge->setVisible(false);
    } else {
        _badge->setVisible(true);
        setNextPip("level_0002.png");
    }
    const std::string icon = BQUtils::getValue(configuration, "icon").asString();
    if (!icon.empty()) setSpriteFrame(icon);
    // _cost is the price of the level after the present one and must be set before refreshState,
    // which compares it with the hero's free points.
    _cost = BQUtils::getIntForLevel(_level + 1, BQUtils::getValue(configuration, "cost"));
    if (_costLabel != nullptr) {
        char text[16];
        std::snprintf(text, sizeof(text), "%i", _cost);
        _costLabel->setString(text);
    }
    refreshState();
}

void BQUIMapHeroRoomSkillItem::setNextPip(const char* suffix)
{
    // The next level's pip has the index of the current level: level 1 means pip 1, the second. A
    // level equal to kPips or to _maxLevel has no next pip, and the call does nothing.
    if (_level >= 0 && _level < kPips && _level < _maxLevel) _pips.at(_level)->setSpriteFrame(_prefix + suffix);
}

bool BQUIMapHeroRoomSkillItem::canBuyNextLevel() const
{
    const int hero = _room != nullptr ? _room->getShownHero() : -1;
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    // The hero index is tested first, so that -1 (no room) is not passed on to the hero queries.
    return hero >= 0 && heroes->isHeroUnlocked(hero) && heroes->getAvailableSkillPoints(hero) >= _cost &&
           _level < _maxLevel;
}

// An item that is not selected loses its overlay and its armed state, so the next tap on it can
// only select. A selected one is armed if the level can be bought; otherwise it gets the 0004
// overlay while levels remain, or no overlay at the maximum, where setConfiguration has already
// hidden the badge.
void BQUIMapHeroRoomSkillItem::refreshState()
{
    const bool affordable = canBuyNextLevel();
    if (!isSelectedItem()) {
        _confirmArmed = false;
        _stateOverlay->setVisible(false);
        setNextPip("level_0001.png");
        setAffordableLook(affordable);
        return;
    }
    if (affordable) {
        _confirmArmed = true;
        _stateOverlay->setSpriteFrame(_prefix + "0003.png");
        _stateOverlay->setVisible(true);
        setNextPip("level_0002.png");
        setAffordableLook(true);
        return;
    }
    _confirmArmed = false;
    if (_level < _maxLevel) {
        _stateOverlay->setSpriteFrame(_prefix + "0004.png");
        _stateOverlay->setVisible(true);
        setAffordableLook(false);
    } else {
        _stateOverlay->setVisible(false);
        setAffordableLook(true);
    }
}

void BQUIMapHeroRoomSkillItem::setAffordableLook(bool affordable)
{
    if (_costLabel != nullptr) _costLabel->setTextColor(affordable ? kAffordableText : kUnaffordableText);
    const char* program = affordable ? engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP
                                     : engine::GLProgram::SHADER_NAME_UI_GRAY_SCALE;
    if (engine::GLProgramState* state = engine::GLProgramState::getOrCreateWithGLProgramName(program)) {
        _badge->setGLProgramState(state);
    }
    // Takes back the level_0002 pip that setConfiguration may have just set, so that an
    // unaffordable level is not marked.
    if (!affordable) setNextPip("level_0001.png");
}

void BQUIMapHeroRoomSkillItem::deselect()
{
    _selectedOverlay->setVisible(false);
    // refreshState asks the room, so this clears the armed look only if the room no longer reports
    // this item as selected.
    refreshState();
}

bool BQUIMapHeroRoomSkillItem::isTouchInside(engine::Touch* touch)
{
    return BQUIMapRoomSprites::touchInside(this, touch);
}

bool BQUIMapHeroRoomSkillItem::onTouchBegan(engine::Touch* touch, engine::Event* /*event*/)
{
    // A hidden icon has no skill of the shown hero.
    if (!isVisible() || _room == nullptr || _room->isClosing() || !isTouchInside(touch)) return false;
    BQUIUtils::pressScale(this, true, 1.0f);
    return true;
}

void BQUIMapHeroRoomSkillItem::onTouchMoved(engine::Touch* touch, engine::Event* /*event*/)
{
    if (isTouchInside(touch)) {
        BQUIUtils::pressScale(this, true, 1.0f);
    } else {
        BQUIUtils::releaseScale(this, true, 1.0f);
    }
}

void BQUIMapHeroRoomSkillItem::onTouchEnded(engine::Touch* touch, engine::Event* /*event*/)
{
    if (!isTouchInside(touch) || _room == nullptr || _room->isClosing()) return;
    if (isSelectedItem()) {
        stopAllActions();
        runAction(engine::ScaleTo::create(0.05f, 1.0f));
        if (_confirmArmed) {
            BQGameSoundEngine::getInstance()->playSound("hero_skill_confirm");
            // No item is passed: this one is the room's selected item at this point. The refresh
            // afterwards disarms it when the new level or the remaining points rule out another
            // purchase.
            _room->buySkillLevel();
            refreshState();
        }
        return;
    }
    // Selecting does not arm by itself: _confirmArmed becomes true in refreshState, once the room
    // reports this item as selected.
    _room->selectSkillItem(this);
    _selectedOverlay->setVisible(true);
    playSelection();
}

void BQUIMapHeroRoomSkillItem::playSelection()
{
    BQUIUtils::playPressAnimation(this, "hero_skill_select", 1.0f);
    BQUIMapRoomMotion::lightSelection(_selectedOverlay);
    BQUIMapRoomMotion::flashOut(_flash, 204.0f, 0.1333f);
}
