#include "game/skills/BQSkillUnitSelfDamageOverTime.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillTrace.h"

namespace {

// Not reduced by armour.
constexpr int kPlainDamage = 3;

} // namespace

void BQSkillUnitSelfDamageOverTime::loadLevelData()
{
    BQSkill::loadLevelData();
    _selfDamage = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "damage_over_time"));
}

void BQSkillUnitSelfDamageOverTime::start()
{
    if (_ownerUnit == nullptr) return;
    resetCooldown();
    BQSkillTrace::recordOn(this, "hit", _owner);
    // The death may let go of the unit before it is asked.
    BQUnit* unit = _ownerUnit;
    unit->retain();
    unit->receiveDamage(_selfDamage, kPlainDamage, 0, BQUnit::DamageCallback());
    if (unit->isDead()) unit->setRemoved(true);
    unit->release();
}
