/*
 * Drains a target: the projectile starts at the target and flies to the owner's shoot position,
 * while the damage is dealt right after it is created. The damage callback keeps the dealt amount
 * in _lastDamage, and playOutAnimation turns a share of it into health for the owner. start also
 * sets a timer that closes the skill without a heal if it is still running by then.
 */
#include "game/skills/BQSkillUnitAnimationRangeReverse.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <memory>

using engine::Value;
using engine::ValueMap;

bool BQSkillUnitAnimationRangeReverse::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimationRange::init(owner, std::move(settings))) return false;
    _damageType = BQUtils::getInt(_settings, "damage_type", 3);
    _ignoreArmorPoints = BQUtils::getValue(_settings, "ignore_armor_points").asInt();
    _lastDamage = 0;
    return true;
}

void BQSkillUnitAnimationRangeReverse::loadLevelData()
{
    BQSkillUnitAnimationRange::loadLevelData();
    _damageMin = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "damage_min"));
    _damageMax = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "damage_max"));
    _damageRevertedFactor = BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "factor_damage_reverted"));
}

void BQSkillUnitAnimationRangeReverse::start()
{
    BQSkillUnitAnimationRange::start();
    // If the skill is no longer current after the base start, there is nothing left for the timer
    // to close.
    if (_owner == nullptr || _owner->getCurrentSkill() != this) return;
    const unsigned int run = ++_run;
    engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    node->runAction(BQUtils::delayedCallback(bindCallback([this, run] {
        // Both tests are needed: after a second start _run is 2 while the first timer still holds
        // 1, so that timer does nothing although the same skill is current again.
        if (run != _run || _owner->getCurrentSkill() != this) return;
        engine::log("skill %s of \"%s\": no projectile came back, ended %g s after its action", getId().c_str(),
                    _owner->getName().c_str(), static_cast<double>(kOutWatchdogSeconds));
        // Nothing came back, so nothing heals.
        BQSkillUnitAnimation::playOutAnimation();
    }), _actionTime + kOutWatchdogSeconds));
}

void BQSkillUnitAnimationRangeReverse::shoot(ValueMap description, BQTarget* target)
{
    if (_owner == nullptr || target == nullptr) return;
    const Value& modifier = BQUtils::getValue(_settings, "modifier");
    if (modifier.getType() != Value::Type::NONE) {
        BQModifierFactory::getInstance()->applyModifiers(target->getUnit(), modifier, _level, false,
                                                         _owner->getArmyType());
        // The target waits with the call, so it outlives a search that drops it meanwhile, and is let go of
        // also when the call is dropped unrun.
        target->retain();
        std::shared_ptr<BQTarget> held(target, [](BQTarget* each) { each->release(); });
        // The description and the held target are captured by value, so the later call doesn't
        // rely on the locals of this method.
        _owner->runAction(BQUtils::delayedCallback(
            bindCallback([this, description, held] { fireReversed(description, held.get()); }),
            BQUtils::getValue(_settings, "delay_in").asFloat()));
    } else {
        fireReversed(description, target);
    }
    // Moves on with each shot and wraps: two sides give 0, 1, 0. The test for an empty list also
    // prevents a modulo by zero.
    if (!_sides.empty()) _sideIndex = (_sideIndex + 1) % static_cast<int>(_sides.size());
}

void BQSkillUnitAnimationRangeReverse::fireReversed(const ValueMap& description, BQTarget* target)
{
    if (_owner == nullptr) return;
    // The target can die during "delay_in". No projectile will then come back to end the skill, so
    // it is closed here, through the base version and thus without a heal.
    if (!target->isAlive()) {
        BQSkillUnitAnimation::playOutAnimation();
        return;
    }
    target->refresh();
    // The projectile needs a target to fly to, so the owner's shoot position is wrapped in one;
    // the real target only supplies the starting point.
    BQTarget* home = BQTarget::create(getShootPosition(), false);
    BQBullet* bullet = BQBulletFactory::getInstance()->create(description, target->getModifierPosition(), home, _owner, _level);
    if (bullet != nullptr) {
        BQSkillTrace::recordOn(this, "shot", target->getUnit());
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToTop(bullet, 0);
    }
    BQUnit* unit = target->getUnit();
    if (unit != nullptr && target->isAlive() && (_damageMin != 0 || _damageMax != 0)) {
        // The callback passes on the amount that receiveDamage reports, so the heal follows the
        // damage dealt rather than the number rolled here.
        unit->receiveDamage(BQUtils::randomInt(_damageMin, _damageMax), _damageType, _ignoreArmorPoints,
                            [this](BQUnit* damaged, int dealt) { onOwnerDamaged(damaged, dealt); });
    }
}

void BQSkillUnitAnimationRangeReverse::playOutAnimation()
{
    // Asked before the closing: a closing without an end animation finishes the skill at once.
    const bool running = _owner != nullptr && _owner->getCurrentSkill() == this;
    BQSkillUnitAnimation::playOutAnimation();
    if (running && _damageRevertedFactor > 0.0f && _ownerUnit != nullptr) {
        // The cast drops the fraction: a factor of 0.5 and 25 damage heal 12.
        const int health = static_cast<int>(_damageRevertedFactor * static_cast<float>(_lastDamage));
        BQSkillTrace::record(this, ("heal " + std::to_string(health)).c_str());
        _ownerUnit->heal(health);
    }
}

void BQSkillUnitAnimationRangeReverse::onOwnerDamaged(BQUnit* damagedUnit, int damage)
{
    BQSkill::onOwnerDamaged(damagedUnit, damage);
    _lastDamage = damage;
}

ValueMap BQSkillUnitAnimationRangeReverse::getInfo()
{
    // Without an owner the bounds are shown as configured; a multiplier of 1.5 turns 10 and 20
    // into 15 and 30.
    const float multiplier = _owner != nullptr ? _owner->getDamageMultiplier() : 1.0f;
    return ValueMap{{"damage", Value(ValueMap{{"min", Value(multiplier * static_cast<float>(_damageMin))},
                                              {"max", Value(multiplier * static_cast<float>(_damageMax))}})},
                    {"cooldown", Value(getEffectiveCooldown())},
                    {"range", Value(getRange())}};
}
