/*
 * Adds healing to the instant kill: the inherited damage handling runs first, then a dead unit
 * triggers the owner's carnivore skill.
 */
#include "game/skills/BQSkillUnitAnimationMeleeInstakillSwampMonster.h"

#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillSwampMonsterCarnivore.h"

void BQSkillUnitAnimationMeleeInstakillSwampMonster::onOwnerDamaged(BQUnit* damagedUnit, int damage)
{
    BQSkillUnitAnimationMeleeInstakill::onOwnerDamaged(damagedUnit, damage);
    if (damagedUnit != nullptr && damagedUnit->isDead()) BQSkillSwampMonsterCarnivore::healOwnerOf(_owner);
}
