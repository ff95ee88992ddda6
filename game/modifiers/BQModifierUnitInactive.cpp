/*
 * Takes its holds on the unit in init and gives them back in remove, where the isRemoved check
 * keeps a second call from releasing them twice.
 */
#include "game/modifiers/BQModifierUnitInactive.h"

#include "game/entities/BQUnit.h"

bool BQModifierUnitInactive::init(BQGameObject* target, engine::ValueMap settings)
{
    if (!acceptsUnitTarget(target, settings, "BQModifierUnitInactive")) return false;
    if (!BQModifier::init(target, std::move(settings))) return false;
    _unit->holdOutOfPlay();
    _unit->cancelAllSkills(true);
    _unit->setEnabled(false);
    if (leaveInfoPanel()) {
        _unit->holdUnselectable();
        // Remembered so that remove releases only a selection hold taken here.
        _heldSelection = true;
    }
    return true;
}

void BQModifierUnitInactive::remove()
{
    if (isRemoved()) return;
    if (_heldSelection) _unit->releaseUnselectable();
    _heldSelection = false;
    _unit->releaseOutOfPlay();
    _unit->enableWhenFree();
    BQModifier::remove();
}
