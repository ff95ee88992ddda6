/*
 * Adds an icy tint to damage over time: the mix starts at 0 and goes through stepIcyTintMix on
 * each update that leaves the modifier in place, and both customRemove and removeEffects release
 * the tint after the base has run.
 */
#include "game/modifiers/BQModifierWinterLordDamageOvertime.h"

bool BQModifierWinterLordDamageOvertime::init(BQGameObject* target, engine::ValueMap settings)
{
    if (!BQModifierOverTimeDamage::init(target, std::move(settings))) return false;
    _freezeMix = 0.0f;
    applyIcyTint();
    setIcyTintMix(_freezeMix);
    return true;
}

void BQModifierWinterLordDamageOvertime::update()
{
    BQModifierOverTimeDamage::update();
    if (isRemoved()) return;
    _freezeMix = stepIcyTintMix(_freezeMix);
}

void BQModifierWinterLordDamageOvertime::customRemove()
{
    BQModifierOverTimeDamage::customRemove();
    releaseIcyTint();
}

void BQModifierWinterLordDamageOvertime::removeEffects()
{
    BQModifierOverTimeDamage::removeEffects();
    releaseIcyTint();
}
