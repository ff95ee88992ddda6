/*
 * Makes a unit rush along its path, hurting enemies around it at intervals. The start changes the
 * unit's speed, blocking and walk animation, and raises a flag saying so. Each update counts the
 * duration, moves the unit and strikes when a tick is due. Finishing and cancelling both go
 * through reset, which undoes the changes once.
 */
#include "game/skills/BQSkillUnitCharge.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;

namespace {

constexpr int kDefaultDamageType = 3;

} // namespace

bool BQSkillUnitCharge::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    if (BQUtils::hasValue(_settings, "damage")) {
        // A fixed "damage" of 12 sets both ends to 12, so every roll gives 12; otherwise the two
        // bounds are read separately.
        _damageMin = _damageMax = BQUtils::getValue(_settings, "damage").asInt();
    } else {
        _damageMin = BQUtils::getValue(_settings, "damage_min").asInt();
        _damageMax = BQUtils::getValue(_settings, "damage_max").asInt();
    }
    _elapsed = 0.0f;
    _tickTime = 0.0f;
    return true;
}

float BQSkillUnitCharge::speedMultiplier() const
{
    // Absent, the charge keeps the unit's pace; a factor of 0 would stop it for good, never to be divided out.
    const float multiplier = BQUtils::getFloat(_settings, "speed_multiplier", 1.0f);
    return multiplier > 0.0f ? multiplier : 1.0f;
}

bool BQSkillUnitCharge::canExecute()
{
    return BQSkill::canExecute() && _ownerUnit != nullptr && !_ownerUnit->isInMelee();
}

void BQSkillUnitCharge::start()
{
    BQSkill::start();
    if (_ownerUnit == nullptr) return;
    const Value& loop = BQUtils::getValue(_settings, "sound_loop");
    if (loop.getType() == Value::Type::MAP) playSound(loop.asValueMap());
    _ownerUnit->setCanBeBlocked(BQUtils::getValue(_settings, "can_be_blocked").asBool());
    // Multiplied in, not assigned, so factors set by others survive: 1.5 with a multiplier of 2
    // becomes 3, and reset divides it back to 1.5.
    _ownerUnit->setSpeedFactor(_ownerUnit->getSpeedFactor() * speedMultiplier());
    if (BQUtils::hasValue(_settings, "animation_prefix")) {
        _ownerUnit->setWalkAnimationPrefix(BQUtils::getValue(_settings, "animation_prefix").asString());
    }
    // Tells reset that there are changes to undo.
    _charging = true;
    _ownerUnit->returnToPath(25, 0, true, 50, false, false);
}

void BQSkillUnitCharge::updateCustom()
{
    if (_ownerUnit == nullptr) return;
    // Without "duration" the update never ends the charge by itself.
    if (BQUtils::hasValue(_settings, "duration")) {
        _elapsed += _deltaTime;
        if (_elapsed >= BQUtils::getValue(_settings, "duration").asFloat()) {
            finish();
            return;
        }
    }
    _ownerUnit->updateMovement();
    // A charge with no damage only moves and never searches for targets.
    if (_damageMin == 0 && _damageMax == 0) return;
    _tickTime += _deltaTime;
    if (_tickTime < BQUtils::getValue(_settings, "tick_time").asFloat()) return;
    // Restarts from zero and drops the excess: with a "tick_time" of 0.5 and steps of 0.2 s,
    // strikes come every 0.6 s.
    _tickTime = 0.0f;
    damageTick();
}

int BQSkillUnitCharge::damageTick()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return 0;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    const int damageType = BQUtils::getInt(_settings, "damage_type", kDefaultDamageType);
    const float range = static_cast<float>(BQUtils::getValue(_settings, "range").asInt());
    int hit = 0;
    scene->findUnitsAndRunMethod(
        army, BQUtils::getValue(_settings, "max_units").asInt(),
        [this, damageType, range, &hit](BQUnit* unit) {
            // Reach is measured from where the owner stands at this tick, so the struck area
            // travels with it.
            if (unit->isDead() || !BQUtils::isInRangeBand(unit->getPosition(), _owner->getPosition(), 0.0f, range)) {
                return false;
            }
            BQSkillTrace::recordOn(this, "struck", unit);
            // Rolled anew for each unit, so one tick can hurt its targets by different amounts.
            unit->receiveDamage(BQUtils::randomInt(_damageMin, _damageMax), damageType, 0, BQUnit::DamageCallback());
            ++hit;
            return true;
        },
        std::function<void(int)>());
    return hit;
}

void BQSkillUnitCharge::reset()
{
    _elapsed = 0.0f;
    _tickTime = 0.0f;
    // The timers are cleared in any case, but the unit is restored only once per charge; a second
    // division would leave it slower than before.
    if (_ownerUnit == nullptr || !_charging) return;
    _charging = false;
    _ownerUnit->setCanBeBlocked(true);
    _ownerUnit->setSpeedFactor(_ownerUnit->getSpeedFactor() / speedMultiplier());
    _ownerUnit->setWalkAnimationPrefix("");
    _ownerUnit->setFacing(BQUnit::kFacingNone);
}

void BQSkillUnitCharge::finish()
{
    const bool blockable = BQUtils::getValue(_settings, "can_be_blocked").asBool();
    // Only a charge that can be blocked restarts its cooldown here.
    if (blockable) resetCooldown();
    stopLoopingSound();
    const Value& finishSounds = BQUtils::getValue(_settings, "sound_finish");
    if (finishSounds.getType() == Value::Type::MAP) playSounds(finishSounds.asValueMap());
    reset();
    BQSkill::finish();
}

void BQSkillUnitCharge::onCanceled()
{
    // The unit gets its normal state back without the finishing sound or the cooldown restart.
    reset();
}

bool BQSkillUnitCharge::tryAbort()
{
    const bool blockable = BQUtils::getValue(_settings, "can_be_blocked").asBool();
    // An abort is a normal finish, and a charge that can't be blocked refuses it and runs on.
    if (blockable) finish();
    return blockable;
}
