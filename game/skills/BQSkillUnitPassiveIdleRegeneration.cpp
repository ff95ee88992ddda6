/*
 * Heals a wounded unit a little at a time. canExecute holds all the conditions, and start heals
 * without testing them again. The healing points are read both at init and whenever level data is
 * loaded, the health threshold only at init.
 */
#include "game/skills/BQSkillUnitPassiveIdleRegeneration.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillTrace.h"

using engine::ValueMap;

bool BQSkillUnitPassiveIdleRegeneration::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _healingPoints = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "healing_points"));
    _overrideConditions = BQUtils::getValue(_settings, "override_conditions").asBool();
    _minHealthToActivate = BQUtils::hasValue(_settings, "min_health_to_activate")
                               ? BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "min_health_to_activate"))
                               : 1.0f;
    return true;
}

void BQSkillUnitPassiveIdleRegeneration::loadLevelData()
{
    BQSkill::loadLevelData();
    _healingPoints = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "healing_points"));
}

bool BQSkillUnitPassiveIdleRegeneration::canExecute()
{
    BQUnit* unit = _ownerUnit;
    if (unit == nullptr || !BQSkill::canExecute()) return false;
    // Full health is refused here because its share of 1.0 would pass the default threshold of 1.0
    // below.
    if (unit->getHealth() == unit->getMaxHealth()) return false;
    if (!_overrideConditions) {
        if (unit->isRecentlyDamaged()) return false;
        const int walkType = unit->getWalkType();
        // Movement holds back these two walk types only; a unit of another type may heal on the
        // move.
        if ((walkType == BQUnit::kRallyWalker || walkType == BQUnit::kFreeWalker) && unit->isMoving()) return false;
        if (unit->getOpponent() != nullptr) return false;
    }
    // The casts keep the fraction that integer division would lose: 30 of 120 gives 0.25, which
    // passes a threshold of 0.3 and fails one of 0.2.
    return static_cast<float>(unit->getHealth()) / static_cast<float>(unit->getMaxHealth()) <= _minHealthToActivate;
}

void BQSkillUnitPassiveIdleRegeneration::start()
{
    if (_ownerUnit == nullptr) return;
    BQSkillTrace::record(this, "heal");
    grantExperience();
    _ownerUnit->heal(_healingPoints);
    resetCooldown();
}
