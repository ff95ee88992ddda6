// BQUnit: damage and armour, death, rewards, the corpse, removal, respawning and the off-screen indicator.
#include "game/entities/BQUnit.h"

#include "engine/foundation/EventDispatcher.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/gameplay/BQFadeOut.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQSceneServices.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/gui/BQHealthBarBoss.h"
#include "game/modifiers/BQModifierShield.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/progress/BQGameAchievements.h"
#include "game/skills/BQSkill.h"
#include "game/skills/BQSkillShield.h"

#include <algorithm>
#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// The three kill-count achievements every enemy's death counts towards.
constexpr int kKillAchievements[] = {8, 9, 10};
// The last seconds of a corpse in which raising skills may take it.
constexpr float kRaisableSeconds = 4.0f;
constexpr float kCorpseFadeSeconds = 0.3f;
constexpr float kDeferredRemovalSeconds = 1.0f;
// Timers of the scheduler, not actions: stopping the unit's actions (a new animation) must not cancel them.
const char* const kDeferredRemovalKey = "bq_unit_deferred_removal";
const char* const kCorpseRaisableKey = "bq_unit_corpse_raisable";
const char* const kCorpseRemovalKey = "bq_unit_corpse_removal";
constexpr int kMaxArmor = 100;

} // namespace

// --- Health and armour ---

void BQUnit::setHealth(int health)
{
    _health = health;
    if (_selected) postInfoChanged();
}

void BQUnit::setMaxHealth(int health)
{
    _maxHealth = health;
    if (_selected) postInfoChanged();
}

void BQUnit::heal(int health)
{
    _health = std::min(_maxHealth, _health + health);
    if (_selected) postInfoChanged();
    onHealthChanged();
}

int BQUnit::addArmor(int value, int kind, bool setMode)
{
    if (!_armorModifiable) return 0;
    int& armor = kind == 0 ? _armor : _magicArmor;
    const int old = armor;
    if (setMode && value >= 0) {
        if ((kind == 0 || kind == 1) && old >= value) return 0;
        armor = value;
    } else {
        armor = std::clamp(old + value, 0, kMaxArmor);
    }
    if (_selected && armor != old) postInfoChanged();
    return armor - old;
}

int BQUnit::computeDamageAfterArmor(int damage, int damageType, int armorPenetration) const
{
    const float scaled = std::round(getDamageReceivedFactor() * static_cast<float>(damage));
    int armor = 0;
    if (damageType == 1) {
        armor = _magicArmor;
    } else if (damageType == 0 || damageType == 2) {
        armor = _armor;
    }
    // Armour beyond 100 would turn a hit into healing.
    armor = std::clamp(armor, 0, kMaxArmor);
    if (armor == 0) return std::max(0, static_cast<int>(scaled));
    int effective = armorPenetration == 0 ? armor : std::max(armor - armorPenetration, 0);
    if (damageType == 2) effective /= 2;
    const float dealt = std::round(scaled + scaled * static_cast<float>(effective) / -100.0f);
    return std::max(0, static_cast<int>(dealt));
}

bool BQUnit::receiveDamage(int damage, int damageType, int armorPenetration, const DamageCallback& onDamaged)
{
    if (_forwardDamageToParent) {
        auto* parent = dynamic_cast<BQUnit*>(getHost());
        return parent != nullptr && parent->receiveDamage(damage, damageType, 0, DamageCallback());
    }
    // A dead or leaving unit has nothing left to lose: a second lethal hit must not pay its death again.
    if (_immortal || isDead() || _removalStarted) return false;
    if (_shieldModifier != nullptr) {
        damage = _shieldModifier->absorbDamage(damage);
        if (damage == 0) return false;
    }
    if (_shieldSkill != nullptr) damage = _shieldSkill->absorbDamage(damage, damageType);
    const int dealt = computeDamageAfterArmor(damage, damageType, armorPenetration);
    // The death's listeners may let go of the unit before the callback hears of it.
    retain();
    _health -= dealt;
    if (_selected) postInfoChanged();
    _recentlyDamaged = true;
    if (_recentlyDamagedSkill != nullptr) _recentlyDamagedSkill->resetCooldown();
    if (_health > 0 || _immortal) {
        onHealthChanged();
    } else {
        die(true, true, true, true);
    }
    if (onDamaged) onDamaged(this, dealt);
    release();
    return dealt > 0;
}

// --- Explosions and kills ---

void BQUnit::explodeWithDefaultFx(int damage, int damageType, int armorPenetration, const DamageCallback& onDamaged)
{
    if (_immortal || isDead() || _removalStarted) return;
    if (computeDamageAfterArmor(damage, damageType, armorPenetration) >= _health && canExplode()) {
        explode("fx_unit_explode", onDamaged);
    } else {
        receiveDamage(damage, damageType, armorPenetration, onDamaged);
    }
}

ValueMap BQUnit::getFxConfig(const std::string& fxKey)
{
    BQGameSettings* store = BQGameSettings::getInstance();
    const ValueMap& defaults = BQUtils::getValue(store->unitsSettings, "default_config").asValueMap();
    ValueMap fx = BQUtils::getValue(BQUtils::getValue(defaults, "fx").asValueMap(), fxKey).asValueMap();
    for (const auto& entry : BQUtils::getValue(_settings, fxKey).asValueMap()) fx[entry.first] = entry.second;
    return BQCommonObjectFactory::resolveDescription(fx, 1, "BQUnit " + fxKey);
}

void BQUnit::explode(const std::string& fxKey, const DamageCallback& onDamaged)
{
    if (_immortal || isDead() || _removalStarted) return;
    if (BQUtils::getValue(BQUtils::getValue(_settings, fxKey).asValueMap(), "use_default_death").asBool()) {
        kill(true, true, onDamaged);
        return;
    }
    const ValueMap fx = getFxConfig(fxKey);
    const Vec2 position =
        BQUtils::getValue(fx, "use_position_floor").asBool() ? getFloorPosition() : getHitPosition();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene != nullptr && !fx.empty()) scene->addCommonObject(fx, position);
    kill(false, !BQUtils::getValue(fx, "remove_blood_decal").asBool(), onDamaged);
}

void BQUnit::kill(bool playDeathAnimation, bool leaveBloodDecal, const DamageCallback& onDamaged)
{
    if (_immortal || isDead() || _removalStarted) return;
    retain();
    _killed = true;
    die(playDeathAnimation, true, leaveBloodDecal, true);
    if (onDamaged) onDamaged(this, _health);
    if (!playDeathAnimation) {
        if (_awaitingRespawn) {
            setVisible(false);
        } else if (!isRemoved()) {
            removeUnit(true);
        }
    }
    release();
}

// --- Death ---

void BQUnit::die(bool playDeathAnimation, bool playSound, bool leaveBloodDecal, bool askSkills)
{
    // Once per life: the event, the rewards and the corpse must not come twice.
    if (_deathHandled || _removalStarted) return;
    _deathHandled = true;
    _health = 0;
    if (_selected) postInfoChanged();
    onHealthChanged();
    if (_lifeBar != nullptr) _lifeBar->hide();
    cancelAllSkills(true);
    if (_deathOnFloor) setHeight(0.0f);
    if (_selected) {
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->selectObject(nullptr);
    }
    // A body kept for its respawn never leaves the level, whose leaving ends a move order the unit waited for:
    // its death ends it instead, or the next tap would go to the fallen hero, not to the map.
    BQTouchTarget* target = BQTouchTarget::getInstance();
    if (_awaitingRespawn && target->isTarget(this)) target->clear();
    onDeselected();
    setEnabled(false);
    clearQueuedSkills();
    stopFighting();
    removeAllModifiers();
    _deathAnimationDone = false;
    if (leaveBloodDecal) createBloodDecal();
    hideOffscreenIndicator();
    // Listeners may let go of the unit: it stays alive until the death is through.
    retain();
    getEventDispatcher()->dispatchCustomEvent("bq_event_unit_death", this);
    bool goesOn = true;
    if (askSkills) {
        const engine::Vector<BQSkill*> skills = _skills;
        for (BQSkill* skill : skills) {
            if (!skill->onDeath(playDeathAnimation)) goesOn = false;
        }
    }
    if (goesOn) {
        giveDeathRewards();
        if (playSound) playDeathSound();
        if (playDeathAnimation) {
            this->playDeathAnimation();
        } else {
            _deathAnimationDone = true;
            if (!_awaitingRespawn) fadeOutCorpse();
        }
    }
    release();
}

void BQUnit::giveDeathRewards()
{
    if (_triggerDeathAchievements) addDeathAchievements();
    dropGems();
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addGold(_gold);
    hideShadowOnDeath();
}

void BQUnit::addDeathAchievements()
{
    BQGameAchievements* achievements = BQGameAchievements::getInstance();
    if (!BQArmy::isPlayerSide(_armyType)) {
        for (int index : kKillAchievements) achievements->addProgress(index, 1);
    }
    const Value& own = BQUtils::getValue(_settings, "achievement_on_dead");
    if (own.getType() != Value::Type::NONE) achievements->addProgress(own, 1);
}

void BQUnit::dropGems()
{
    if (_gems <= 0) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    scene->addLevelGems(_gems);
    ValueMap feedback = BQGameSettings::getInstance()->getCommonSettings("gems_feedback", _level);
    feedback["number"] = Value(BQUtils::toString(_gems));
    scene->addCommonObject(feedback, getFloorPosition() + _headPosition);
}

void BQUnit::playDeathSound()
{
    if (_deathSound.empty()) return;
    BQGameSoundEngine* sounds = BQGameSoundEngine::getInstance();
    if (_delayDeathSound == 0.0f || getScheduleNode() == nullptr) {
        sounds->playSound(_deathSound);
        return;
    }
    const std::string sound = _deathSound;
    getScheduleNode()->runAction(BQUtils::delayedCallback([sound] {
        BQGameSoundEngine::getInstance()->playSound(sound);
    }, _delayDeathSound));
}

void BQUnit::playDeathAnimation()
{
    const std::string name = _deathAnimationPrefix.empty() ? "death" : _deathAnimationPrefix + "Death";
    engine::ActionInterval* death = hasAnimation(name) ? createAnimate(name) : nullptr;
    if (death == nullptr) {
        // A body kept for its respawn has nothing more to play: its death is through.
        if (_awaitingRespawn) {
            _deathAnimationDone = true;
        } else {
            removeUnit(true);
        }
        return;
    }
    stopAnimations();
    runAction(engine::Sequence::create(death, engine::CallFunc::create([this] { onDeathAnimationFinished(); }),
                                       nullptr));
}

void BQUnit::onDeathAnimationFinished()
{
    _deathAnimationDone = true;
    if (!_awaitingRespawn) fadeOutCorpse();
}

void BQUnit::fadeOutCorpse()
{
    if (_fadeTime == 0.0f) {
        removeUnit(true);
        return;
    }
    // The fade is the corpse's look; raising and the removal are timers that a new animation cannot stop.
    runAction(engine::Sequence::create(engine::DelayTime::create(_fadeTime), BQFadeOut::create(kCorpseFadeSeconds),
                                       nullptr));
    getScheduler()->schedule([this](float) { setCanBeRaised(true); }, this, 0.0f, 0,
                             std::max(0.0f, _fadeTime - kRaisableSeconds), !isRunning(), kCorpseRaisableKey);
    getScheduler()->schedule([this](float) { removeUnit(false); }, this, 0.0f, 0, _fadeTime + kCorpseFadeSeconds,
                             !isRunning(), kCorpseRemovalKey);
}

void BQUnit::respawn()
{
    _deathHandled = false;
    setVisible(true);
    if (_shadow != nullptr) _shadow->setVisible(true);
    _blockingEnabled = true;
    if (_deathOnFloor) setHeight(BQUtils::getValue(_settings, "y_position_adjust").asFloat());
    setEnabled(true);
    heal(_maxHealth);
    if (_lifeBar != nullptr) _lifeBar->show();
    _insideTower = false;
    playIdleAnimation();
    setCanBeRaised(false);
    if (_walkType != kPathWalker) moveToRallyPoint(getMoveTarget(), true, false);
    if (_hero) getEventDispatcher()->dispatchCustomEvent("bq_hero_respawn", this);
}

// --- Removal ---

void BQUnit::removeUnit(bool deferred)
{
    // Announcing and erasing twice would tell listeners of a unit that is already gone.
    if (_removalStarted) return;
    _removalStarted = true;
    // The level's lists may hold the last references while the unit leaves them.
    retain();
    cleanUpBeforeRemoval();
    // What it made for itself (a box to shoot from, shots it keeps charged, its walk back from a tower) goes
    // with it: left, it would stay in the level for an owner that is gone.
    removeSpawnedObjects();
    hideOffscreenIndicator();
    setRemoved(true);
    cancelAllSkills(false);
    // Actions elsewhere may still hold a skill: their late calls must find it out of play.
    for (BQSkill* skill : _skills) skill->detachFromOwner();
    _skills.clear();
    forgetSkills();
    removeAllModifiers();
    hideSelection();
    leaveSquad();
    // A boss that leaves alive takes its bar along: the bar would go on showing it, full or stale. A dead
    // boss's empty bar stays until the interface hides it.
    if (_bossLifeBar != nullptr && !isDead()) {
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->removeBossHealthBar(_bossLifeBar);
    }
    _bossLifeBar = nullptr;
    if (!deferred) {
        removeFromScene();
    } else {
        setVisible(false);
        setCanBeRaised(true);
        getScheduler()->schedule([this](float) { removeFromScene(); }, this, 0.0f, 0, kDeferredRemovalSeconds,
                                 !isRunning(), kDeferredRemovalKey);
    }
    release();
}

void BQUnit::forgetSkills()
{
    // A skill that refused the cancel would otherwise stay current after its release.
    _currentSkill = nullptr;
    _mainSkill = nullptr;
    clearQueuedSkills();
    _idleFlipSkill = nullptr;
    _spikedArmorSkill = nullptr;
    _movementSkill = nullptr;
    _shieldSkill = nullptr;
    _extraGoldSkill = nullptr;
    _recentlyDamagedSkill = nullptr;
    _dodgeSkill = nullptr;
    _respawnSkill = nullptr;
    _spawnEntrySkill = nullptr;
}

void BQUnit::removeFromScene()
{
    if (_leftScene) return;
    _leftScene = true;
    if (BQSceneServices* scene = BQSceneServices::getFor(this)) {
        scene->notifyTargetRemoved(this);
        scene->removeEntity(this);
    } else {
        BQGameObject::removeFromScene();
    }
}

void BQUnit::cleanup()
{
    BQGameObject::cleanup();
    if (BQSceneServices* scene = BQSceneServices::getFor(this)) scene->removeTargetListener(this);
}

// --- Off-screen indicator ---

void BQUnit::showOffscreenIndicator()
{
    if (_offscreenIndicator == nullptr || _offscreenIndicator->getParent() != nullptr) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    scene->addToGUI(_offscreenIndicator, -1);
    _offscreenIndicator->stopAllActions();
    _offscreenIndicator->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::ScaleTo::create(0.4f, 0.95f), engine::ScaleTo::create(0.4f, 1.05f), nullptr)));
}

void BQUnit::hideOffscreenIndicator()
{
    if (_offscreenIndicator != nullptr && _offscreenIndicator->getParent() != nullptr) {
        _offscreenIndicator->removeFromParentAndCleanup(true);
    }
}
