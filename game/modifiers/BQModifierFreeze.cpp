/*
 * Lays an icy tint over the stun it extends, running the stun's own step first and then starting,
 * deepening or releasing the tint.
 */
#include "game/modifiers/BQModifierFreeze.h"

bool BQModifierFreeze::init(BQGameObject* target, engine::ValueMap settings)
{
    if (!BQModifierStun::init(target, std::move(settings))) return false;
    _freezeMix = 0.0f;
    applyIcyTint();
    setIcyTintMix(_freezeMix);
    return true;
}

void BQModifierFreeze::update()
{
    BQModifierStun::update();
    // The stun's update may have ended the modifier, and the tint must not be stepped after that.
    if (isRemoved()) return;
    _freezeMix = stepIcyTintMix(_freezeMix);
}

void BQModifierFreeze::customRemove()
{
    BQModifierStun::customRemove();
    releaseIcyTint();
}

void BQModifierFreeze::removeEffects()
{
    BQModifierStun::removeEffects();
    releaseIcyTint();
}
