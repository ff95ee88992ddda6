#include "game/modifiers/BQModifierHeroEiskaltFrozenThroat.h"

bool BQModifierHeroEiskaltFrozenThroat::init(BQGameObject* target, engine::ValueMap settings)
{
    if (!BQModifierUnitMainData::init(target, std::move(settings))) return false;
    _freezeMix = 0.0f;
    // The tint count is shared with the other icy kinds: the last one off puts the plain program back.
    applyIcyTint();
    setIcyTintMix(_freezeMix);
    return true;
}

void BQModifierHeroEiskaltFrozenThroat::update()
{
    _freezeMix = stepIcyTintMix(_freezeMix);
}

void BQModifierHeroEiskaltFrozenThroat::customRemove()
{
    BQModifierUnitMainData::customRemove();
    releaseIcyTint();
}

void BQModifierHeroEiskaltFrozenThroat::removeEffects()
{
    BQModifierUnitMainData::removeEffects();
    releaseIcyTint();
}
