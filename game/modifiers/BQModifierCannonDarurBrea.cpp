/*
 * Puts a separate explosion object among the entities at the tower, then hands on to the tower
 * block's own end. The explosion takes itself away, so it does not depend on how long the modifier
 * lasts.
 */
#include "game/modifiers/BQModifierCannonDarurBrea.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"

namespace {

constexpr float kExplosionHeight = 20.0f;
const engine::Vec2 kExplosionAnchor(0.5f, 0.24f);

} // namespace

void BQModifierCannonDarurBrea::customRemove()
{
    // Without this test, a further call during the release would add another explosion.
    if (isRemoved() || isUnblocking()) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQGameObject* explosion = scene != nullptr ? BQGameObject::create() : nullptr;
    if (explosion != nullptr) {
        explosion->setHeight(kExplosionHeight);
        explosion->setAnchorPoint(kExplosionAnchor);
        explosion->initAnimations(BQUtils::getValue(_settings, "animations_explotion").asValueMap());
        explosion->setPosition(_tower->getPosition());
        scene->addToEntities(explosion, 0);
        engine::ActionInterval* run = explosion->createAnimate("run");
        if (run != nullptr) {
            // RemoveSelf takes the object out after its one run; without a "run" animation nothing
            // would, so it goes at once.
            explosion->runAction(engine::Sequence::createWithTwoActions(run, engine::RemoveSelf::create(true)));
        } else {
            explosion->removeFromParentAndCleanup(true);
        }
    }
    BQModifierTowerBlock::customRemove();
}
