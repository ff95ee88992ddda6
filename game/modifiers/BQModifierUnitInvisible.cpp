/*
 * Hides the unit before clearing its other modifiers, and shows it again at removal; the modifiers
 * cleared at the start are not put back by remove.
 */
#include "game/modifiers/BQModifierUnitInvisible.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"

bool BQModifierUnitInvisible::init(BQGameObject* target, engine::ValueMap settings)
{
    if (!acceptsUnitTarget(target, settings, "BQModifierUnitInvisible")) return false;
    if (!BQModifier::init(target, std::move(settings))) return false;
    _unit->setVisible(false);
    removeOtherModifiers();
    return true;
}

void BQModifierUnitInvisible::remove()
{
    if (isRemoved()) return;
    _unit->setVisible(true);
    BQModifier::remove();
}
