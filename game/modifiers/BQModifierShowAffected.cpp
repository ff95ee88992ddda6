#include "game/modifiers/BQModifierShowAffected.h"

#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"

bool BQModifierShowAffected::init(BQGameObject* target, engine::ValueMap settings)
{
    if (!acceptsUnitTarget(target, settings, "BQModifierShowAffected")) return false;
    if (!BQModifier::init(target, std::move(settings))) return false;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addShowAffected(this);
    return true;
}

void BQModifierShowAffected::remove()
{
    if (isRemoved()) return;
    // The marker may be the list's last reference: it lives on until the base removal has run.
    retain();
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->removeShowAffected(this);
    BQModifier::remove();
    release();
}
