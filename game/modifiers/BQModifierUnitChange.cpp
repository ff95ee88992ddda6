/*
 * Keeps applyChange and revertChange paired through level changes and removal, so one level's
 * change does not stack on another's.
 */
#include "game/modifiers/BQModifierUnitChange.h"

bool BQModifierUnitChange::init(BQGameObject* target, engine::ValueMap settings)
{
    if (!BQModifier::init(target, std::move(settings))) return false;
    // Set after the base init, so the setLevel inside it reverts nothing.
    _applied = true;
    return true;
}

void BQModifierUnitChange::setLevel(int level)
{
    if (_applied) revertChange();
    BQModifier::setLevel(level);
    applyChange();
}

void BQModifierUnitChange::remove()
{
    if (isRemoved()) return;
    if (_applied) revertChange();
    _applied = false;
    BQModifier::remove();
}
