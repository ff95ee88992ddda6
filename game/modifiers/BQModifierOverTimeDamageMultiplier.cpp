/*
 * Multiplies the target's damage multiplier by the current stack factor and later divides it out,
 * so both calls need the same stack count.
 */
#include "game/modifiers/BQModifierOverTimeDamageMultiplier.h"

#include "game/gameplay/BQGameObject.h"

void BQModifierOverTimeDamageMultiplier::applyMultiplier()
{
    _target->setDamageMultiplier(_target->getDamageMultiplier() * getFactor());
}

void BQModifierOverTimeDamageMultiplier::removeMultiplier()
{
    _target->setDamageMultiplier(_target->getDamageMultiplier() / getFactor());
}
