/*
 * Shares one silence count on the unit among all its silences, so the skills are touched only on
 * the steps from 0 to 1 and from 1 to 0.
 */
#include "game/modifiers/BQModifierSilence.h"

#include "game/entities/BQUnit.h"

#include <algorithm>

bool BQModifierSilence::init(BQGameObject* target, engine::ValueMap settings)
{
    if (!acceptsUnitTarget(target, settings, "BQModifierSilence")) return false;
    if (!BQModifier::init(target, std::move(settings))) return false;
    const int silences = _unit->getSilenceCount();
    _unit->setSilenceCount(silences + 1);
    if (silences == 0) _unit->silenceSkills();
    return true;
}

void BQModifierSilence::remove()
{
    if (isRemoved()) return;
    // With two silences this reads 2: the count drops to 1 and the skills stay silenced.
    const int silences = _unit->getSilenceCount();
    _unit->setSilenceCount(std::max(0, silences - 1));
    if (silences == 1) _unit->unsilenceSkills();
    BQModifier::remove();
}
