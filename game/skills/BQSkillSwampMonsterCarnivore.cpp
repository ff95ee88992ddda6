/*
 * Heals the owner on demand from outside. A caller passes the monster to healOwnerOf, which finds
 * the skill by its key and calls healOwner; the share healed comes from loadLevelData.
 */
#include "game/skills/BQSkillSwampMonsterCarnivore.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkillTrace.h"

#include <string>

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
    // The cast drops the fraction: a factor of 0.25 with a maximum health of 130 gives 32.5 and
    // heals 32.
    const int amount = static_cast<int>(_healthFactor * static_cast<float>(_ownerUnit->getMaxHealth()));
    _ownerUnit->heal(amount);
    if (BQSkillTrace::isOn()) BQSkillTrace::record(this, ("heal " + std::to_string(amount)).c_str());
}

void BQSkillSwampMonsterCarnivore::healOwnerOf(BQGameObject* monster)
{
    if (monster == nullptr) return;
    // The cast also gives null when the key holds a skill of another class, and then nothing is
    // healed.
    if (auto* carnivore = dynamic_cast<BQSkillSwampMonsterCarnivore*>(monster->getSkillByKey("swamp_monster_carnivore"))) {
        carnivore->healOwner();
    }
}
