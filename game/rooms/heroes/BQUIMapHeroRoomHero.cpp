// BQUIMapHeroRoom: the shown hero: its texts, level, experience, stats and passive skills, its selection for
// battle, and the purchase and reset of its skill levels.
#include "game/rooms/BQUIMapRoomMotion.h"
#include "game/rooms/heroes/BQUIMapHeroRoom.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/ListView.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gui/BQUITooltip.h"
#include "game/map/BQUIUtils.h"
#include "game/progress/BQGameProgress.h"
#include "game/rooms/heroes/BQUIMapHeroRoomScrollPortrait.h"
#include "game/rooms/heroes/BQUIMapHeroRoomSkillItem.h"
#include "game/rooms/heroes/BQUIMapInfoItemHeroRoomPassiveSkill.h"
#include "game/rooms/BQUIHelp.h"
#include "game/rooms/BQUIProgressBar.h"

#include <cmath>

using engine::RGBAByteColor;
using engine::RGBByteColor;
using engine::Vec2;

namespace {

// Opacity runs from 0 to 255, so a dimmed text keeps about 16 percent (40 / 255). fadeText narrows
// the value to uint8_t, so it has to stay within that range.
constexpr float kDimmed = 40.0f;
constexpr float kTextFade = 0.1f;
constexpr int kTooltipZ = 3;
constexpr int kEffectZ = 2;
constexpr int kPassiveZ = 1;
// Keys into the hero's stats map, in the order of _statBars: entry i fills bar i, so a change of
// order here must be matched where the bars and their icons are made.
const char* const kStats[4] = {"stat_health", "stat_armor", "stat_damage", "stat_speed"};
const char* const kLockedFrame = "map_ui_common_portraits_big_button_0003.png";
const char* const kSelectedFrame = "map_ui_common_portraits_big_button_0002.png";
const char* const kSelectFrame = "map_ui_common_portraits_big_button_0001.png";

// Running actions are stopped first, so a dim followed quickly by a restore cannot leave two fades
// pulling the same opacity. This ends every action on the label, not just fades.
void fadeText(engine::Node* label, float opacity)
{
    if (label == nullptr) return;
    label->stopAllActions();
    label->runAction(engine::FadeTo::create(kTextFade, static_cast<uint8_t>(opacity)));
}

} // namespace

// The -1 is the value that the other methods test for with hero < 0 before they ask BQGameHeroes
// anything.
int BQUIMapHeroRoom::getShownHero() const
{
    return _currentPortrait != nullptr ? _currentPortrait->getHeroIndex() : -1;
}

std::string BQUIMapHeroRoom::lockedTitle(const std::string& format, int unlockLevel)
{
    // Level 22 is shown as 22, 23 as 20 and 25 as 22: the shift starts just above 22, so different
    // levels can show the same number.
    const int shown = unlockLevel > 22 ? unlockLevel - 3 : unlockLevel;
    // The table's text is data, never a format: only its first number mark is replaced.
    for (std::size_t i = 0; i + 1 < format.size(); ++i) {
        // The loop's bound of i + 1 < size() keeps this look at the next character in range, and
        // an empty text skips the loop without an unsigned underflow.
        if (format[i] == '%' && (format[i + 1] == 'i' || format[i + 1] == 'd')) {
            // With "Level %i" and a shown number of 20 this gives "Level 20". Returning at the
            // first mark leaves later marks in the text as they are.
            return format.substr(0, i) + std::to_string(shown) + format.substr(i + 2);
        }
    }
    // A text without a number mark comes back unchanged, so the level is then not shown.
    return format;
}

float BQUIMapHeroRoom::xpPercent(int level, int xp, int low, int high)
{
    // Must come before the division: equal thresholds would divide by zero, and at the highest
    // level refreshHeroInfo passes 0 as the next threshold. Otherwise xp 150 between 100 and 300
    // gives 50 / 200, so 25 percent. The result lies within 0 to 100 as long as xp lies between
    // low and high.
    if (level >= kMaxHeroLevel || high == low) return 100.0f;
    return (static_cast<float>(xp) - static_cast<float>(low)) / (static_cast<float>(high) - static_cast<float>(low)) *
           100.0f;
}

// Changes the room's side only: big picture, texts, stats and select button. Lighting the new
// portrait's highlight and filling the skill icons is left to the portrait's show(), which calls
// this first.
void BQUIMapHeroRoom::showHero(BQUIMapHeroRoomScrollPortrait* portrait, bool animated)
{
    if (portrait == nullptr) return;
    // Has to run before the pointer is replaced, or the former portrait would stay lit. When the
    // same portrait is shown again, its own highlight goes out here and show() lights it again.
    if (_currentPortrait != nullptr) _currentPortrait->hideHighlight();
    _currentPortrait = portrait;
    // An empty frame name leaves the big picture as it is.
    if (_bigPortrait != nullptr && !portrait->getLargePortraitFrame().empty()) {
        _bigPortrait->setSpriteFrame(portrait->getLargePortraitFrame());
    }
    if (animated) flash(204.0f, 0.1333f);
    // Both refreshes find their hero through getShownHero(), so they must follow the assignment of
    // _currentPortrait.
    refreshHeroInfo();
    refreshSelectButton();
}

void BQUIMapHeroRoom::flash(float opacity, float seconds)
{
    BQUIMapRoomMotion::flashOut(_flashRect, opacity, seconds);
}

// Pulls everything afresh from BQGameHeroes for the shown hero. Each widget is tested on its own,
// so one that does not exist does not keep the others from being filled.
void BQUIMapHeroRoom::refreshHeroInfo()
{
    const int hero = getShownHero();
    if (hero < 0) return;
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    if (_nameLabel != nullptr) _nameLabel->setString(BQLocalization::translate(heroes->getNameText(hero)));
    if (_descriptionLabel != nullptr) {
        _descriptionLabel->setString(BQLocalization::translate(heroes->getDescriptionText(hero)));
    }
    if (_classLabel != nullptr) _classLabel->setString(BQLocalization::translate(heroes->getClassText(hero)));
    const int level = heroes->getLevel(hero);
    if (_levelLabel != nullptr) _levelLabel->setString(std::to_string(level));
    const engine::ValueMap stats = heroes->getStats(hero);
    for (int i = 0; i < 4; ++i) {
        if (_statBars[i] != nullptr) {
            // The cast drops the fraction, so a stat of 3.9 fills the bar as 3.
            _statBars[i]->setValue(static_cast<int>(BQUtils::getValue(stats, kStats[i]).asFloat()), false, 0.2f);
        }
    }
    const std::string damageIcon = heroes->getDamageIcon(hero);
    // An empty name keeps the icon's current frame.
    if (_damageIcon != nullptr && !damageIcon.empty()) _damageIcon->setSpriteFrame(damageIcon);
    // The highest level has no next threshold to ask for, so 0 stands in. xpPercent returns 100 on
    // the level alone and never uses that 0.
    if (_xpBar != nullptr) {
        _xpBar->setPercentage(xpPercent(level, heroes->getXp(hero), heroes->getLevelXp(level),
                                        level >= kMaxHeroLevel ? 0 : heroes->getNextLevelXp(level)));
    }
    refreshPassiveItems(heroes->getPassiveSkills(hero));
}

void BQUIMapHeroRoom::refreshPassiveItems(const engine::ValueVector& passiveSkills)
{
    // Walks a copy, so the loop stays valid even if a dismissal changes _passiveItems.
    for (BQUIMapInfoItemHeroRoomPassiveSkill* item : engine::Vector<BQUIMapInfoItemHeroRoomPassiveSkill*>(_passiveItems)) {
        item->dismiss();
    }
    _passiveItems.clear();
    // Tested after the old items are gone, so without a frame the list ends up empty instead of
    // holding the last hero's skills.
    if (_passiveFrame == nullptr) return;
    const int count = static_cast<int>(passiveSkills.size());
    // Centres the row on x = 102 with 80 between items: one item sits at 102, two at 62 and 142,
    // three at 22, 102 and 182.
    const float first = std::floor(102.0f - 40.0f * static_cast<float>(count - 1));
    for (int i = 0; i < count; ++i) {
        BQUIMapInfoItemHeroRoomPassiveSkill* item = BQUIMapInfoItemHeroRoomPassiveSkill::create();
        // Positions depend on i, not on the number of items made, so an item that cannot be
        // created leaves a gap and the others keep their places.
        if (item == nullptr) continue;
        item->setConfiguration(passiveSkills[static_cast<std::size_t>(i)].asValueMap());
        item->setPosition(Vec2(first + 80.0f * static_cast<float>(i), 37.0f));
        item->setCascadeOpacityEnabled(true);
        _passiveFrame->addChild(item, kPassiveZ);
        _passiveItems.pushBack(item);
    }
    // The group is completed before it is handed out, which is why this takes two loops: each item
    // receives the whole row, itself included.
    BQUIMapInfoItem::ItemList group;
    for (BQUIMapInfoItemHeroRoomPassiveSkill* item : _passiveItems) group.pushBack(item);
    for (BQUIMapInfoItemHeroRoomPassiveSkill* item : _passiveItems) item->setGroupItems(group);
}

// Uses _selectButton without a null test; refreshSelectButton and showSelectState return early
// when there is no button, and a new caller must do the same.
void BQUIMapHeroRoom::setSelectTitle(const std::string& text, const RGBByteColor& colour, const RGBAByteColor& outline,
                                     int outlineWidth, float fontSize)
{
    _selectButton->setTitleFontSize(fontSize);
    _selectButton->setTitleColor(colour);
    _selectButton->setTitleText(text);
    // Outline and scale are set on the title label itself, and again at each call, because the
    // outline differs between the locked, selected and selectable states.
    if (engine::Label* title = _selectButton->getTitleRenderer()) {
        title->enableOutline(outline, outlineWidth);
        title->setScale(_titleScale);
    }
}

void BQUIMapHeroRoom::refreshSelectButton()
{
    const int hero = getShownHero();
    if (_selectButton == nullptr || hero < 0) return;
    // showSelectState sets the textures, title and enabled flag that the locked branch below also
    // sets, so moving from a locked hero to an unlocked one leaves nothing of the locked look
    // behind.
    if (BQGameHeroes::getInstance()->isHeroUnlocked(hero)) {
        showSelectState();
        return;
    }
    _selectButton->loadTextures(kLockedFrame, kLockedFrame, kLockedFrame, engine::ui::Button::TextureResType::PLIST);
    _selectButton->setEnabled(false);
    const int unlockLevel = BQGameProgress::getInstance()->getHeroUnlockLevel(hero);
    // The locked text is set smaller than the other titles, 23 against 29, and with a thinner
    // outline.
    setSelectTitle(lockedTitle(BQLocalization::translate("HERO_LOCKED"), unlockLevel), RGBByteColor(53, 22, 18),
                   RGBAByteColor(226, 130, 118, 255), 2, 23.0f);
}

void BQUIMapHeroRoom::showSelectState()
{
    const int hero = getShownHero();
    if (_selectButton == nullptr || hero < 0) return;
    // Compares two different heroes: the one chosen for battle and the one being looked at. They
    // differ while the player browses the list.
    const bool selected = BQGameHeroes::getInstance()->getSelectedHero() == hero;
    const char* frame = selected ? kSelectedFrame : kSelectFrame;
    _selectButton->loadTextures(frame, frame, frame, engine::ui::Button::TextureResType::PLIST);
    if (selected) {
        setSelectTitle(BQLocalization::translate("SELECTED"), RGBByteColor(45, 32, 23),
                       RGBAByteColor(209, 176, 162, 255), 3, 29.0f);
    } else {
        setSelectTitle(BQLocalization::translate("SELECT"), RGBByteColor(49, 28, 69),
                       RGBAByteColor(205, 164, 255, 255), 3, 29.0f);
    }
    // The hero already chosen cannot be chosen again, so the button only answers touches while
    // another unlocked hero is shown.
    _selectButton->setEnabled(!selected);
}

void BQUIMapHeroRoom::onSelectTouch(engine::Ref* sender, int type)
{
    auto* button = dynamic_cast<engine::ui::Widget*>(sender);
    // A sender that is not a widget and touches during the exit are dropped before any feedback
    // plays.
    if (button == nullptr || isClosing()) return;
    const auto kind = static_cast<engine::ui::Widget::TouchEventType>(type);
    if (kind == engine::ui::Widget::TouchEventType::BEGAN) BQUIUtils::onTouchBeganScale(button);
    if (kind == engine::ui::Widget::TouchEventType::MOVED) BQUIUtils::onTouchMovedScale(button);
    // Beginning and moving give scale feedback only; a cancelled touch also stops here, so the
    // selection changes only on a completed tap.
    if (kind != engine::ui::Widget::TouchEventType::ENDED || _currentPortrait == nullptr) return;
    BQUIUtils::playPressAnimation(button, "hero_select");
    if (_heroList != nullptr) {
        // Every portrait's mark is cleared before the current one is set, so the former hero need
        // not be looked up. The cast passes over list items that are not portraits.
        for (engine::ui::Widget* item : _heroList->getItems()) {
            if (auto* portrait = dynamic_cast<BQUIMapHeroRoomScrollPortrait*>(item)) portrait->setSelectedMarkVisible(false);
        }
    }
    // Has to precede the event and refreshSelectButton: that refresh reads getSelectedHero() to
    // decide between "SELECT" and "SELECTED".
    BQGameHeroes::getInstance()->selectHero(_currentPortrait->getHeroIndex());
    if (!_currentPortrait->getSound().empty()) BQGameSoundEngine::getInstance()->playSound(_currentPortrait->getSound());
    getEventDispatcher()->dispatchCustomEvent("bq_event_change_hero");
    _currentPortrait->setSelectedMarkVisible(true);
    refreshSelectButton();
    flash(255.0f, 0.6666f);
}

void BQUIMapHeroRoom::selectSkillItem(BQUIMapHeroRoomSkillItem* item)
{
    if (_selectedSkillItem != nullptr) {
        BQUIMapHeroRoomSkillItem* old = _selectedSkillItem;
        // Cleared before deselect(), so a call back into this method from there would find nothing
        // selected and could not deselect the item twice.
        _selectedSkillItem = nullptr;
        old->deselect();
        if (_skillTooltip != nullptr) {
            _skillTooltip->removeFromParentAndCleanup(true);
            _skillTooltip = nullptr;
        }
    }
    // Null ends here with the tooltip closed but the hero texts untouched; a caller that wants
    // them bright again calls restoreHeroTexts itself, as buySkillLevel does.
    if (item == nullptr) return;
    _selectedSkillItem = item;
    // Asks for the next level's texts, the one a purchase would give: an item at level 0 describes
    // level 1.
    const engine::ValueMap texts =
        BQGameHeroes::getInstance()->getSkillTexts(getShownHero(), item->getKey(), item->getLevel() + 1);
    // Covers a tooltip that was open without a selected item, which the block above does not
    // reach.
    if (_skillTooltip != nullptr) {
        _skillTooltip->removeFromParentAndCleanup(true);
        _skillTooltip = nullptr;
    }
    _skillTooltip = BQUIHelp::createBalloon(
        Vec2(768.0f, 312.0f), 422.0f, Vec2(0.5f, 0.0f),
        BQLocalization::translate(BQUtils::getValue(texts, "description").asString()),
        BQLocalization::translate(BQUtils::getValue(texts, "name").asString()), item->getPosition(),
        BQUITooltip::kIntroPop);
    if (_skillTooltip != nullptr) addChild(_skillTooltip, kTooltipZ);
    for (BQUIMapHeroRoomSkillItem* skill : _skillItems) skill->refreshState();
    for (BQUIMapInfoItemHeroRoomPassiveSkill* passive : engine::Vector<BQUIMapInfoItemHeroRoomPassiveSkill*>(_passiveItems)) {
        passive->deselect(false, true);
    }
    dimHeroTexts();
}

// The level is stored first, then the icons, points and Reset button are refreshed from it, then
// the effect plays and the selection is dropped.
void BQUIMapHeroRoom::buySkillLevel()
{
    BQUIMapHeroRoomSkillItem* item = _selectedSkillItem;
    if (item == nullptr || _currentPortrait == nullptr) return;
    BQGameHeroes::getInstance()->setSkillLevel(getShownHero(), item->getKey(), item->getLevel() + 1);
    _currentPortrait->refreshSkills();
    const engine::ValueMap effect = BQUtils::getValue(_heroSettings, "fx_buy_skill").asValueMap();
    // The effect is decoration: if it cannot be created, the purchase still stands and the
    // selection is still closed below.
    if (BQGameObject* fx = BQGameObject::create(effect, item->getPosition())) {
        engine::ActionInterval* run = fx->createAnimate(item->isUltimate() ? "runUltimate" : "run");
        if (run != nullptr) {
            // The effect removes itself once its animation has run, so the room keeps no pointer
            // to it.
            fx->runAction(engine::Sequence::createWithTwoActions(run, engine::RemoveSelf::create(true)));
        } else {
            engine::log("ERROR: BQUIMapHeroRoom: the purchase effect has no animation %s",
                        item->isUltimate() ? "runUltimate" : "run");
            // Without an animation to wait for, the effect is removed straight away and does not
            // linger over the icon.
            fx->runAction(engine::RemoveSelf::create(true));
        }
        addChild(fx, kEffectZ);
    }
    // The tooltip describes the level just bought, so it is closed. That call does not brighten
    // the texts, hence the next line.
    selectSkillItem(nullptr);
    restoreHeroTexts();
}

void BQUIMapHeroRoom::resetSkills()
{
    // Nothing spent means nothing to give back, so the stored levels are left alone.
    if (_currentPortrait == nullptr || !hasSpentSkillPoints()) return;
    BQGameHeroes::getInstance()->resetSkills(getShownHero());
    _currentPortrait->refreshSkills();
}

// The portrait's refreshSkills calls this, so the button follows a change of hero, a purchase and
// a reset alike. Disabled, it also fades to about 55 percent (140 / 255).
void BQUIMapHeroRoom::refreshResetButton()
{
    if (_resetButton == nullptr) return;
    const bool spent = hasSpentSkillPoints();
    _resetButton->setEnabled(spent);
    _resetButton->setOpacity(spent ? 255 : 140);
    if (engine::Label* title = _resetButton->getTitleRenderer()) {
        title->enableOutline(spent ? RGBAByteColor(205, 164, 255, 255) : RGBAByteColor(118, 95, 155, 255), 3);
    }
}

void BQUIMapHeroRoom::setSkillPoints(int points)
{
    if (_skillPointsLabel != nullptr) _skillPointsLabel->setString(std::to_string(points));
}

bool BQUIMapHeroRoom::hasSpentSkillPoints() const
{
    const int hero = getShownHero();
    if (hero < 0) return false;
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    // Compares the points the hero's level has earned with those still available. With 6 earned
    // and 4 available, 2 are spent and the answer is true; with 6 and 6 it is false.
    return heroes->getLevelRewardPoints(heroes->getLevel(hero)) != heroes->getAvailableSkillPoints(hero);
}

// Fades just the description and the name, while class, level and stats stay at full strength.
void BQUIMapHeroRoom::dimHeroTexts()
{
    fadeText(_descriptionLabel, kDimmed);
    fadeText(_nameLabel, kDimmed);
}

void BQUIMapHeroRoom::restoreHeroTexts()
{
    fadeText(_descriptionLabel, 255.0f);
    fadeText(_nameLabel, 255.0f);
}
