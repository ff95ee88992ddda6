/*
 * Keeps _factor equal to what is on the target now, so that a new level or the removal can undo
 * exactly that through the subclass's hooks.
 */
#include "game/modifiers/BQModifierLevelledFactor.h"

#include "game/app/BQUtils.h"

void BQModifierLevelledFactor::loadLevelData(int level)
{
    BQModifier::loadLevelData(level);
    const float factor = BQUtils::getFloatForLevel(level, BQUtils::getValue(_pristineSettings, factorKey()));
    // An unchanged factor stays on untouched.
    if (factor == _factor) return;
    if (_factor != 0.0f) takeFactorOff(_factor);
    _factor = factor;
    if (_factor != 0.0f) putFactorOn(_factor);
}

void BQModifierLevelledFactor::remove()
{
    if (isRemoved()) return;
    if (_factor != 0.0f) takeFactorOff(_factor);
    _factor = 0.0f;
    BQModifier::remove();
}
