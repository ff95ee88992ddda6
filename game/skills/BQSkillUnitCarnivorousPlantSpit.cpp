/*
 * Turns the teleport skill's release point into a projectile thrown by the plant. The start copies
 * that point from the teleport skill and makes it the fixed target, which also decides the way the
 * plant faces. When the animation reaches its action, the controller is asked whether the plant is
 * dead, and only then is the bullet built and put on the scene.
 */
#include "game/skills/BQSkillUnitCarnivorousPlantSpit.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitCarnivorousPlantController.h"
#include "game/skills/BQSkillUnitCarnivorousPlantTeleport.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQSkillUnitCarnivorousPlantSpit::canExecute()
{
    return BQSkill::canExecute();
}

void BQSkillUnitCarnivorousPlantSpit::start()
{
    if (_owner != nullptr) {
        // Looked up at each start because the point moves on as victims come out; without a
        // teleport skill the previous point stays.
        if (auto* teleport = dynamic_cast<BQSkillUnitCarnivorousPlantTeleport*>(_owner->getSkill("carnivorous_plant_teleport"))) {
            _destinationPoint = teleport->getReleasePoint();
        }
    }
    // Set before the base start, so that the animation begins with the new target already in
    // place.
    setFixedTarget(BQTarget::create(_destinationPoint, false));
    BQSkillUnitAnimation::start();
}

void BQSkillUnitCarnivorousPlantSpit::execAction()
{
    auto* controller = _owner != nullptr ? dynamic_cast<BQSkillUnitCarnivorousPlantController*>(
                                               _owner->getSkillByKey("carnivorous_plant_controller"))
                                         : nullptr;
    if (controller != nullptr && controller->isKilled()) return;
    spit();
}

void BQSkillUnitCarnivorousPlantSpit::spit()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return;
    const Value& offset = BQUtils::getValue(_settings, _owner->isFlippedX() ? "shoot_position_flipped" : "shoot_position");
    const Vec2 from = _owner->getPosition() + (offset.getType() == Value::Type::MAP ? BQUtils::getVec2(offset.asValueMap()) : Vec2());
    // Aims at the point stored at the start, so a catch made meanwhile does not move this shot.
    BQBullet* projectile = BQBulletFactory::getInstance()->create(BQUtils::getValue(_settings, "proyectile").asValueMap(), from,
                                                                  BQTarget::create(_destinationPoint, false), _owner, _level);
    if (projectile == nullptr) return;
    scene->addToTop(projectile, 0);
    BQSkillTrace::record(this, "spit");
}

void BQSkillUnitCarnivorousPlantSpit::faceTarget()
{
    if (!_flipTowardTarget || _owner == nullptr || _fixedTarget == nullptr) return;
    _owner->flipX(_fixedTarget->getHitPosition().x > _owner->getEffectivePosition().x);
}
