#include "game/modifiers/BQModifierWinterLordDamageOvertime.h"

#include <algorithm>

namespace {

constexpr float kMaxFreezeMix = 0.65f;
constexpr float kFreezeMixPerSecond = 1.5f;

} // namespace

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
    _freezeMix = std::min(kMaxFreezeMix, _freezeMix + kFreezeMixPerSecond * _lastStepTime);
    setIcyTintMix(_freezeMix);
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
