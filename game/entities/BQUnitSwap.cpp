// BQUnit: a unit replaced in place by one of another type, its level, heroes' experience and level-ups,
// taking it out of play and back, a soldier entering its tower, and carrying it on a host.
#include "game/entities/BQUnit.h"

#include "game/app/BQGameHeroes.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQHeroPortrait.h"
#include "game/progress/BQGameAchievements.h"
#include "game/skills/BQSkill.h"
#include "game/skills/BQSkillUnitFollowParent.h"
#include "game/skills/BQSkillUnitRespawn.h"

#include <cmath>

using engine::Vec2;

namespace {

constexpr int kMaxHeroLevel = 10;
constexpr int kSpecialTrainingUpgrade = 32;

} // namespace

// Creates the new unit at the same place and hands over movement, fight, loot and portrait. The
// old unit is not removed here. If creation fails the result is null, and the old unit stays but
// has already lost its modifiers.
BQUnit* BQUnit::swapUnit(const std::string& typeName, BQTower* tower, bool runSpawnSkill, bool keepGold)
{
    removeAllModifiers();
    BQUnit* next = BQUnitFactory::getInstance()->createUnit(typeName, getPosition(), tower, _armyType, 0,
                                                           _walkDirection, 1);
    if (next == nullptr) return nullptr;
    next->_blockingEnabled = _blockingEnabled;
    next->_deathAnimationDone = _deathAnimationDone;
    if (isDead()) {
        _health = 0;
        if (_selected) postInfoChanged();
        // The replacement of a soldier whose death has run out comes back through its respawn skill.
        auto* respawn = dynamic_cast<BQSkillUnitRespawn*>(next->_respawnSkill);
        if (next->_deathAnimationDone && respawn != nullptr) respawn->respawnOwner();
    }
    next->_destination = _destination;
    next->flipX(isFlippedX());
    next->_facing = _facing;
    next->setMoveTarget(getMoveTarget());
    if (isMoving()) next->playWalkAnimation();
    next->_inMelee = _inMelee;
    next->_opponent = _opponent;
    next->_meleeSide = _meleeSide;
    next->_meleeSpot = _meleeSpot;
    next->_engaged = _engaged;
    // The enemy must point at the new unit, or the pair would no longer hold each other and the
    // enemy would stay tied to the old one.
    if (_opponent != nullptr && !_opponent->isDead()) _opponent->_opponent = next;
    // A path walker also takes over its place on the path, not just its coordinates.
    if (_walkType == kPathWalker) next->setPositionwithData(getDataPath(false, 0));
    next->_walkType = _walkType;
    // Only a road walker's steps update the margin flag: off the roads the new unit keeps the old one's, not the
    // one its kind starts with, or it would stay out of every search for good.
    if (_walkType != kPathWalker) next->_inPathMargin = _inPathMargin;
    // Comes after the links and the walk type are copied, because it reads them to drop an
    // opponent that is gone.
    next->checkMeleeOpponent();
    // Without keepGold the new unit keeps the gold it was created with; gems are always carried
    // over.
    if (keepGold) next->_gold = _gold;
    next->_gems = _gems;
    BQSkill* spawn = next->getSkillByKey("spawn");
    if (spawn != nullptr && runSpawnSkill && !next->_insideTower) {
        spawn->start();
    } else if (_effectsHidden) {
        next->_blockingEnabled = true;
    }
    // The portrait is passed on, not rebuilt: it now shows the new unit and its health.
    if (_heroPortrait != nullptr) {
        next->_heroPortrait = _heroPortrait;
        _heroPortrait->setHero(next);
        _heroPortrait->updateHealthBar();
    }
    return next;
}

// Health and armor are computed first, so that the bars get the new maximum.
void BQUnit::setLevel(int level, int skillLevel)
{
    _level = level;
    updateHealthAndArmor();
    onMaxHealthChanged();
    upgradeSkillsToLevel(skillLevel);
}

// Adds scaled experience for heroes below level 10. With a level factor of 1.5 and no upgrade, an
// amount of 10 gives 15, so 40 becomes 55. The total is also stored under the hero's id unless
// that is -1.
void BQUnit::addExperience(const std::string& skillId, float amount)
{
    if (!_hero || _level >= kMaxHeroLevel) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    float gained = (scene != nullptr ? scene->getHeroLevelFactor(_level) : 1.0f) * amount;
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    if (upgrades->isUpgradeActive(kSpecialTrainingUpgrade)) gained *= upgrades->getSpecialTrainingMultiplier();
    _experience = static_cast<int>(std::round(gained) + static_cast<float>(_experience));
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    if (_heroPortrait != nullptr) _heroPortrait->updateXpBar();
    if (_heroId != -1) heroes->setXp(_heroId, _experience);
    if (_level > kMaxHeroLevel - 1) return;
    if (_experience >= heroes->getNextLevelXp(_level)) {
        levelUp();
        // Experience is never reset: one gain may be worth several levels.
        addExperience(skillId, 0.0f);
    }
}

// The level is raised before anything else, since the stored level, the portrait and the health
// all follow from it.
void BQUnit::levelUp()
{
    ++_level;
    if (_level == kMaxHeroLevel) {
        const engine::Value& achievement = BQUtils::getValue(_settings, "achievement_level10");
        if (achievement.getType() == engine::Value::Type::STRING) {
            BQGameAchievements::getInstance()->earn(achievement.asString(), true);
        }
    }
    if (_heroId != -1) BQGameHeroes::getInstance()->setLevel(_heroId, _level);
    if (_heroPortrait != nullptr) _heroPortrait->updateLevel();
    updateHealthAndArmor();
    if (_lifeBar != nullptr) _lifeBar->setMaxValue(_maxHealth, _health);
    onHealthChanged();
    if (BQSkill* effect = getSkillByKey("level_up")) startOrQueueSkill(effect);
}

// Takes the unit out of play without destroying it. Ending the fight also frees the enemy it held
// or the side it took.
void BQUnit::deactivate(bool removeFromLists)
{
    setInactive(true);
    _blockingEnabled = false;
    if (removeFromLists) {
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->notifyTargetRemoved(this);
    }
    cancelAllSkills(true);
    stopFighting();
    stopMovement();
    if (_lifeBar != nullptr) _lifeBar->hide();
    hideModifierEffects();
}

// Reverses the flags, bar and effects of deactivate and sends the unit walking again; the
// cancelled skills and the old fight are not restored.
void BQUnit::activate()
{
    setInactive(false);
    _blockingEnabled = true;
    if (_lifeBar != nullptr) _lifeBar->show();
    showModifierEffects();
    resumeWalking(true);
}

void BQUnit::enterTower()
{
    _insideTower = true;
    setVisible(false);
    if (_tower == nullptr) return;
    // With a "door" skill the soldier is put 1 above the tower's position: (300, 200) gives (300,
    // 201).
    if (_tower->hasSkillWithKey("door")) setPosition(_tower->getPosition() + Vec2(0.0f, 1.0f));
    _tower->admitSoldier(this);
}

// A carried unit reports its host's position, and one that follows a parent reports the parent's.
// Both ask in turn, so a chain of carriers ends at the outermost one.
Vec2 BQUnit::getEffectivePosition()
{
    if (!isFreeStanding()) {
        auto* host = dynamic_cast<BQGameObject*>(getHost());
        return host != nullptr ? host->getEffectivePosition() : getPosition();
    }
    if (BQSkillUnitFollowParent* follow = getFollowParentSkill()) {
        if (BQUnit* parent = follow->getParentUnit()) return parent->getEffectivePosition();
    }
    return getPosition();
}

void BQUnit::releaseFromHost()
{
    setFreeStanding(true);
    // The extra reference keeps the unit alive between leaving the old parent and joining the new
    // one; removing without cleanup lets its actions go on.
    retain();
    removeFromParentAndCleanup(false);
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToEntities(this, 0);
    release();
}

void BQUnit::mountOnHost()
{
    BQGameObject* host = getHost();
    // Checked before anything changes, so a unit without a host stays where it is.
    if (host == nullptr) return;
    setFreeStanding(false);
    retain();
    removeFromParentAndCleanup(false);
    host->addChildToAnimation(this);
    release();
}
