#include "game/modifiers/BQModifierFreeze.h"

#include <algorithm>

namespace {

constexpr float kMaxFreezeMix = 0.65f;
constexpr float kFreezeMixPerSecond = 1.5f;

} // namespace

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
    _freezeMix = std::min(kMaxFreezeMix, _freezeMix + kFreezeMixPerSecond * _lastStepTime);
    setIcyTintMix(_freezeMix);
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
