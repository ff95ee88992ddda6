/*
 * Counts down a timer on each fixed step and drops a short-lived puff sprite whenever it runs out.
 * Only a cloud whose part is "front" does so, and only while the unit two levels above it in the
 * scene tree is moving. Puffs are added to the gameplay scene, not to the cloud, so they stay
 * behind as the dragon flies on.
 */
#include "game/entities/BQCOHeroDinayunCloud.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"

BQCOHeroDinayunCloud* BQCOHeroDinayunCloud::create()
{
    return createEmptyInstance<BQCOHeroDinayunCloud>();
}

void BQCOHeroDinayunCloud::fixedUpdate(float dt)
{
    BQGameObject::fixedUpdate(dt);
    if (_part != "front" || getParent() == nullptr) return;
    auto* dragon = dynamic_cast<BQUnit*>(getParent()->getParent());
    // Standing still pauses the timer without resetting it. It starts at 0, so the first moving
    // step puffs at once.
    if (dragon == nullptr || !dragon->isMoving()) return;
    _puffTimer -= dt;
    if (_puffTimer > 0.0f) return;
    puff();
    _puffTimer = BQUtils::randomUniform(0.5f, 1.0f);
}

void BQCOHeroDinayunCloud::puff()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    engine::Sprite* puff = engine::Sprite::createWithSpriteFrameName(kPuffFrame);
    if (scene == nullptr || puff == nullptr) return;
    puff->setOpacity(0);
    puff->setPosition(getPosition() + getParent()->getParent()->getPosition());
    // Each puff lives 1.3 s: 0.3 s to appear, then 1 s fading and shrinking together. That
    // outlasts the interval between puffs, so several can overlap.
    puff->runAction(engine::Sequence::create(
        engine::FadeTo::create(0.3f, 255),
        engine::Spawn::createWithTwoActions(engine::FadeOut::create(1.0f), engine::ScaleTo::create(1.0f, 0.3f)),
        engine::RemoveSelf::create(true), nullptr));
    scene->addToTop(puff, -1);
}
