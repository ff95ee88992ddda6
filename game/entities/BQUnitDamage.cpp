// BQUnit: damage and armour, death, rewards, the corpse, removal and the off-screen indicator.
#include "game/entities/BQUnit.h"

#include "engine/foundation/EventDispatcher.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQFadeOut.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQSceneServices.h"
#include "game/progress/BQGameAchievements.h"
#include "game/skills/BQSkill.h"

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

int BQUnit::computeDamageAfterArmor(int damage, int damageType, int armorPenetration) const
{
    const float scaled = std::round(_damageReceivedFactor * static_cast<float>(damage));
    int armor = 0;
    if (damageType == 1) {
        armor = _magicArmor;
    } else if (damageType == 0 || damageType == 2) {
        armor = _armor;
    }
    if (armor == 0) return static_cast<int>(scaled);
    int effective = armorPenetration == 0 ? armor : std::max(armor - armorPenetration, 0);
    if (damageType == 2) effective /= 2;
    return static_cast<int>(std::round(scaled + scaled * static_cast<float>(effective) / -100.0f));
}

bool BQUnit::receiveDamage(int damage, int damageType, int armorPenetration, const DamageCallback& onDamaged)
{
    if (_forwardDamageToParent) {
        auto* parent = dynamic_cast<BQUnit*>(getHost());
        return parent != nullptr && parent->receiveDamage(damage, damageType, 0, DamageCallback());
    }
    if (_immortal) return false;
    const int dealt = computeDamageAfterArmor(damage, damageType, armorPenetration);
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
    return dealt > 0;
}

// --- Explosions and kills ---

void BQUnit::explodeWithDefaultFx(int damage, int damageType, int armorPenetration, const DamageCallback& onDamaged)
{
    if (_immortal) return;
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
    return store->resolveCommonSettings(fx, 1);
}

void BQUnit::explode(const std::string& fxKey, const DamageCallback& onDamaged)
{
    if (_immortal) return;
    if (BQUtils::getValue(BQUtils::getValue(_settings, fxKey).asValueMap(), "use_default_death").asBool()) {
        kill(true, true, onDamaged);
        return;
    }
    const ValueMap fx = getFxConfig(fxKey);
    const Vec2 position =
        BQUtils::getValue(fx, "use_position_floor").asBool() ? getFloorPosition() : getHitPosition();
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addCommonObject(fx, position);
    kill(false, !BQUtils::getValue(fx, "remove_blood_decal").asBool(), onDamaged);
}

void BQUnit::kill(bool playDeathAnimation, bool leaveBloodDecal, const DamageCallback& onDamaged)
{
    if (_immortal) return;
    _killed = true;
    die(playDeathAnimation, true, leaveBloodDecal, true);
    if (onDamaged) onDamaged(this, _health);
    if (playDeathAnimation) return;
    if (_awaitingRespawn) {
        setVisible(false);
    } else if (!isRemoved()) {
        removeUnit(true);
    }
}

// --- Death ---

void BQUnit::die(bool playDeathAnimation, bool playSound, bool leaveBloodDecal, bool askSkills)
{
    _health = 0;
    if (_selected) postInfoChanged();
    onHealthChanged();
    cancelAllSkills(true);
    if (_deathOnFloor) setHeight(0.0f);
    if (_selected) {
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->selectObject(nullptr);
    }
    onDeselected();
    setEnabled(false);
    clearQueuedSkills();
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
        removeUnit(true);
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
    runAction(BQUtils::delayedCallback([this] { setCanBeRaised(true); }, _fadeTime - kRaisableSeconds));
    runAction(engine::Sequence::create(engine::DelayTime::create(_fadeTime), BQFadeOut::create(kCorpseFadeSeconds),
                                       engine::CallFunc::create([this] { removeUnit(false); }), nullptr));
}

void BQUnit::onDeselected()
{
    hideSelection();
    _selected = false;
}

// --- Removal ---

void BQUnit::removeUnit(bool deferred)
{
    // The level's lists may hold the last references while the unit leaves them.
    retain();
    cleanUpBeforeRemoval();
    hideOffscreenIndicator();
    setRemoved(true);
    cancelAllSkills(false);
    // Actions elsewhere may still hold a skill: their late calls must find it out of play.
    for (BQSkill* skill : _skills) skill->detachFromOwner();
    _skills.clear();
    forgetSkills();
    removeAllModifiers();
    hideSelection();
    if (!deferred) {
        removeFromScene();
    } else {
        setVisible(false);
        setCanBeRaised(true);
        runAction(BQUtils::delayedCallback([this] { removeFromScene(); }, kDeferredRemovalSeconds));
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
    _recentlyDamagedSkill = nullptr;
    _dodgeSkill = nullptr;
    _respawnSkill = nullptr;
    _spawnEntrySkill = nullptr;
}

void BQUnit::removeFromScene()
{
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
