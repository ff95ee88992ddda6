/*
 * Holds the mammoth's close combat skills and one that acts while no enemy is near. The melee
 * skill needs a living opponent; the ancestral force strikes the same way and then spreads fear
 * around the struck unit. The whirlwind turns most calls of start into a count and attacks only
 * once the count has passed its trigger, with damage taken from the melee skill's range. The
 * passive reverses the usual target test and puts its modifier on its own owner.
 */
#include "game/skills/heroes/BQSkillHeroMammothMelee.h"

#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;

bool BQSkillHeroMammothMelee::canExecute()
{
    if (!BQSkillUnitAnimationMelee::canExecute()) return false;
    BQUnit* opponent = getOpponent();
    return opponent != nullptr && !opponent->isDead();
}

void BQSkillHeroMammothAncestralForce::execAction()
{
    BQUnit* struck = getOpponent();
    if (struck != nullptr) struck->retain();
    BQSkillUnitAnimationMelee::execAction();
    if (struck == nullptr || _owner == nullptr) return;
    const engine::Vec2 point = struck->getEffectivePosition();
    BQUtils::spawnCommonObjects(BQUtils::getValue(_settings, "effects"), 1, point, _owner->isFlippedX());
    frighten(struck, point);
    struck->release();
}

// Applies the "fear_modifier" to units around the point and returns how many the scene reports as
// reached, or 0 without a "fear" map, scene or owner. Range and target limit are both 1 when not
// set.
int BQSkillHeroMammothAncestralForce::frighten(BQUnit* struck, const engine::Vec2& point)
{
    const Value& fear = BQUtils::getValue(_settings, "fear");
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (fear.getType() != Value::Type::MAP || scene == nullptr || _owner == nullptr) return 0;
    const ValueMap& config = fear.asValueMap();
    const float range = BQUtils::hasValue(config, "fear_range") ? BQUtils::getValue(config, "fear_range").asFloat() : 1.0f;
    const int maxTargets =
        BQUtils::hasValue(config, "fear_max_targets") ? BQUtils::getValue(config, "fear_max_targets").asInt() : 1;
    const Value& modifier = BQUtils::getValue(config, "fear_modifier");
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), 0);
    int reached = 0;
    scene->findUnitsAndRunMethod(
        army, maxTargets,
        [&](BQUnit* unit) {
            // The struck unit is left out, as the point is its own position and it would otherwise
            // take up one of the targets.
            if (unit == struck || unit->isDead() || unit->getEffectivePosition().distance(point) > range) return false;
            BQSkillTrace::recordOn(this, "fear", unit);
            BQModifierFactory::getInstance()->applyModifiers(unit, modifier, _level, false, _owner->getArmyType());
            return true;
        },
        [&reached](int count) { reached = count; });
    // Filled in by the second callback. Both callbacks capture locals by reference, so they must
    // have run before this return.
    return reached;
}

bool BQSkillHeroMammothWhirlwind::canExecute()
{
    if (!BQSkillUnitAnimationMultipleTargetOnArea::canExecute() || _ownerUnit == nullptr) return false;
    // Having an opponent is not enough: the owner must also be in melee with it.
    return _ownerUnit->getOpponent() != nullptr && _ownerUnit->isInMelee();
}

void BQSkillHeroMammothWhirlwind::loadLevelData()
{
    BQSkillUnitAnimationMultipleTargetOnArea::loadLevelData();
    // Absent: the trigger keeps its value.
    if (BQUtils::hasValue(_settings, "attack_count_trigger")) {
        _trigger = BQUtils::getIntForLevel(_level, BQUtils::getValue(_settings, "attack_count_trigger"));
    }
}

// With a trigger of 3, the first two calls only count, the third switches the skill to automatic,
// and the fourth attacks, returns it to manual and clears the count. The base start is reached
// only by that attacking call. A trigger of 0 attacks on the first call, since 1 is already above
// it.
void BQSkillHeroMammothWhirlwind::start()
{
    ++_counter;
    if (_counter == _trigger) {
        BQSkillTrace::record(this, "armed");
        setAutomatic();
        return;
    }
    if (_counter > _trigger) {
        BQSkillUnitAnimationMultipleTargetOnArea::start();
        setManualOnly();
        _counter = 0;
        return;
    }
    BQSkillTrace::record(this, "counted");
}

bool BQSkillHeroMammothWhirlwind::onDeath(bool byAttack)
{
    // Undoes an armed whirlwind as well as a partial count, so the next life starts counting from
    // zero.
    setManualOnly();
    _counter = 0;
    return BQSkillUnitAnimationMultipleTargetOnArea::onDeath(byAttack);
}

void BQSkillHeroMammothWhirlwind::applyToTarget(BQUnit* unit)
{
    if (_owner == nullptr) return;
    BQSkillTrace::recordOn(this, "hit", unit);
    const Value& modifier = BQUtils::getValue(_settings, "modifier");
    if (modifier.getType() != Value::Type::NONE) {
        BQModifierFactory::getInstance()->applyModifiers(unit, modifier, _level, false, BQArmy::kNoSource);
    }
    const Value& hitFx = BQUtils::getValue(_settings, "hit_fx");
    if (hitFx.getType() == Value::Type::MAP) BQUtils::spawnCommonObject(hitFx.asValueMap(), 0, unit->getHitPosition(), false);
    // The melee skill's current range, so its upgrades count here too.
    auto* melee = dynamic_cast<BQSkillUnitAnimationMelee*>(_owner->getSkillByKey(kMeleeKey));
    // Without the melee skill there is no range to roll from: the modifier and the effect have
    // been applied, but no damage follows.
    if (melee == nullptr) return;
    const int rolled = BQUtils::randomInt(melee->getDamageMin(), melee->getDamageMax());
    // The fraction is dropped: a roll of 15 at 1.5 gives 22. Only the range comes from the melee
    // skill; damage type and armour points are this skill's own.
    const int damage = static_cast<int>(static_cast<float>(rolled) * _owner->getDamageMultiplier());
    unit->receiveDamage(damage, _damageType, _ignoreArmorPoints, nullptr);
}

bool BQSkillHeroMammothPassive::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    // Set after the base init so that it replaces whatever type that left.
    _type = kUntyped;
    return true;
}

bool BQSkillHeroMammothPassive::canExecute()
{
    if (!BQSkill::canExecute() || _owner == nullptr) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return false;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    // The test is negated: one or more units that pass the filter hold the skill back, and an
    // empty field lets it run.
    return !scene->hasUnits(army, 1, _isValidTargetFunction);
}

bool BQSkillHeroMammothPassive::isValidTarget(BQUnit* unit)
{
    if (!BQSkill::isValidTarget(unit)) return false;
    return unit->getFloorPosition().distance(_owner->getFloorPosition()) <= static_cast<float>(getRange());
}

void BQSkillHeroMammothPassive::start()
{
    if (_owner == nullptr) return;
    // Reset before the modifier is looked at, so a skill without one still waits out its cooldown
    // instead of being ready again at once.
    resetCooldown();
    const Value& modifier = BQUtils::getValue(_settings, "modifier");
    if (modifier.getType() == Value::Type::NONE) return;
    BQSkillTrace::record(this, "helps");
    BQModifierFactory::getInstance()->applyModifiers(_owner, modifier, _level, false, BQArmy::kNoSource);
}
