/*
 * Shoots from a box at random points around the unit's tower. canExecute draws the point and
 * stores it as the fixed target, start picks the animation from it and schedules the shot, and
 * execAction builds the projectile for the same target. The box is made once at init and only
 * reopened afterwards.
 */
#include "game/skills/BQSkillUnitRangeOnABox.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQBox.h"
#include "game/skills/BQSkillTrace.h"

using engine::ValueMap;
using engine::Vec2;

bool BQSkillUnitRangeOnABox::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    // The owner is used unchecked here, so this skill needs one at init.
    _box = BQBox::create(BQUtils::getValue(_settings, "box").asValueMap(), _owner->getPosition());
    if (_box != nullptr) {
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToEntities(_box, 0);
        _owner->addSpawnedObject(_box);
    }
    return true;
}

bool BQSkillUnitRangeOnABox::canExecute()
{
    if (!BQSkill::canExecute()) return false;
    BQTower* tower = _ownerUnit != nullptr ? _ownerUnit->getTower() : nullptr;
    if (tower == nullptr) return false;
    // Drawn only after the base conditions and the tower check pass, since each success replaces
    // the fixed target.
    BQTarget* target = tower->createTargetAtRandomHolderPoint();
    if (target == nullptr) return false;
    setFixedTarget(target);
    return true;
}

void BQSkillUnitRangeOnABox::start()
{
    BQSkill::start();
    if (_owner == nullptr || _fixedTarget == nullptr) return;
    // A target straight above or below the owner, at equal x, counts as right.
    const char* name = _fixedTarget->getFloorPosition().x < _owner->getPositionX() ? "shootLeft" : "shootRight";
    // Two timers run side by side: the end of the animation calls finish, and _actionTime calls
    // act.
    _owner->runAction(BQUtils::spawnWithDelayedCallback(createOwnerAnimate(name), bindCallback([this] { finish(); }),
                                                        bindCallback([this] { act(); }), _actionTime));
    if (_box != nullptr) {
        // A shot that comes while the box still opens opens it again from the start.
        _box->stopAllActions();
        _box->open();
    }
}

void BQSkillUnitRangeOnABox::execAction()
{
    if (_owner == nullptr || _fixedTarget == nullptr) return;
    // Read from the level settings, so the projectile can differ from level to level.
    const ValueMap description = BQUtils::getValue(_levelSettings, "proyectile").asValueMap();
    BQBullet* bullet = BQBulletFactory::getInstance()->create(description, getShootPosition(), _fixedTarget, _owner, _level);
    if (bullet == nullptr) return;
    BQSkillTrace::recordOn(this, "shot", _fixedTarget->getUnit());
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToTop(bullet, 0);
}

// Uses _owner unchecked; execAction tests it before calling.
Vec2 BQSkillUnitRangeOnABox::getShootPosition()
{
    BQGameObject* host = _owner->getHost();
    return host != nullptr ? host->getPosition() : _owner->getPosition();
}
