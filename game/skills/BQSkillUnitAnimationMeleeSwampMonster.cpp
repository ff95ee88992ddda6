/*
 * Adds healing to the plain melee blow: after the inherited handling, a dead unit triggers the
 * owner's carnivore skill.
 */
#include "game/skills/BQSkillUnitAnimationMeleeSwampMonster.h"

#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillSwampMonsterCarnivore.h"

void BQSkillUnitAnimationMeleeSwampMonster::onOwnerDamaged(BQUnit* damagedUnit, int damage)
{
    BQSkillUnitAnimationMelee::onOwnerDamaged(damagedUnit, damage);
    if (damagedUnit != nullptr && damagedUnit->isDead()) BQSkillSwampMonsterCarnivore::healOwnerOf(_owner);
}
