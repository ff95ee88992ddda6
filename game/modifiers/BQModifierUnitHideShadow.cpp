/*
 * Turns the unit's shadow off at init and on again at removal; the shadow is looked up anew each
 * time, and a unit without one is accepted too.
 */
#include "game/modifiers/BQModifierUnitHideShadow.h"

#include "game/entities/BQUnit.h"

bool BQModifierUnitHideShadow::init(BQGameObject* target, engine::ValueMap settings)
{
    if (!acceptsUnitTarget(target, settings, "BQModifierUnitHideShadow")) return false;
    if (!BQModifier::init(target, std::move(settings))) return false;
    if (BQGameObject* shadow = _unit->getShadow()) shadow->setVisible(false);
    return true;
}

void BQModifierUnitHideShadow::remove()
{
    if (isRemoved()) return;
    if (BQGameObject* shadow = _unit->getShadow()) shadow->setVisible(true);
    BQModifier::remove();
}
