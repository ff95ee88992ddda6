#include "game/skills/BQSkillSwampMonsterCarnivore.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"

bool BQSkillSwampMonsterCarnivore::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    setManualOnly();
    return true;
}

void BQSkillSwampMonsterCarnivore::loadLevelData()
{
    BQSkill::loadLevelData();
    _healthFactor = BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "health_factor"));
}

void BQSkillSwampMonsterCarnivore::healOwner()
{
    if (!(_healthFactor > 0.0f) || _ownerUnit == nullptr || _ownerUnit->isDead()) return;
    _ownerUnit->heal(static_cast<int>(_healthFactor * static_cast<float>(_ownerUnit->getMaxHealth())));
}
