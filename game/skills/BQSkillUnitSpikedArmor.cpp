/*
 * Deals damage back to a striker. init() hands the skill to its unit, through which
 * reflectDamage() can be reached, and loadLevelData() supplies the bounds for the roll.
 */
#include "game/skills/BQSkillUnitSpikedArmor.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"

using engine::ValueMap;

bool BQSkillUnitSpikedArmor::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _damageType = BQUtils::getValue(_settings, "damage_type").asInt();
    if (_ownerUnit != nullptr) _ownerUnit->setSpikedArmorSkill(this);
    _isDummy = true;
    return true;
}

void BQSkillUnitSpikedArmor::loadLevelData()
{
    BQSkill::loadLevelData();
    if (BQUtils::hasValue(_levelSettings, "damage")) {
        // A single "damage" wins over the pair: 8 sets both bounds to 8, so the roll has one
        // outcome.
        _damageMin = _damageMax = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "damage"));
    } else {
        _damageMin = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "damage_min"));
        _damageMax = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "damage_max"));
    }
}

void BQSkillUnitSpikedArmor::reflectDamage(BQUnit* attacker)
{
    // Below level 1 the attacker takes nothing.
    if (_level <= 0 || attacker == nullptr) return;
    attacker->receiveDamage(BQUtils::randomInt(_damageMin, _damageMax), _damageType, 0, nullptr);
}
