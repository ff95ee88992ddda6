/*
 * Stores projectiles while no target is found and launches them together when one turns up.
 * canExecute searches for a target and picks the animation, start takes the animated course or
 * releases at once, and execAction releases, shoots or charges. Two lists carry the state between
 * executions: each charge takes a place out of _shootPositions and adds a bullet to
 * _chargedProjectiles, and a release empties the second and refills the first from the settings.
 */
#include "game/skills/BQSkillUnitAnimationRangeWithCharge.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/skills/BQSkillTrace.h"

#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

bool BQSkillUnitAnimationRangeWithCharge::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    _shootPositions = BQUtils::getValue(_settings, "shoot_positions").asValueVector();
    _hasShootAnimation = BQUtils::getBool(_settings, "has_shoot_animation", true);
    return true;
}

ValueMap BQSkillUnitAnimationRangeWithCharge::chooseProjectile()
{
    const Value& projectile = BQUtils::getValue(_settings, "proyectile");
    if (projectile.getType() == Value::Type::MAP) return projectile.asValueMap();
    // Any other type or an empty list gives an empty map, which also keeps the draw below from
    // running without weights.
    if (projectile.getType() != Value::Type::VECTOR || projectile.asValueVector().empty()) return ValueMap();
    const ValueVector& entries = projectile.asValueVector();
    std::vector<float> weights;
    weights.reserve(entries.size());
    // The weights keep the order of the entries, so the drawn index fits both lists.
    for (const Value& entry : entries) weights.push_back(BQUtils::getValue(entry.asValueMap(), "priority").asFloat());
    const int index = BQUtils::randomIndexByWeight(weights);
    return entries[static_cast<std::size_t>(index)].asValueMap();
}

bool BQSkillUnitAnimationRangeWithCharge::isValidTarget(BQUnit* unit)
{
    if (!BQSkill::isValidTarget(unit) || _owner == nullptr) return false;
    const bool towardsFloor = BQUtils::getValue(chooseProjectile(), "towards_floor").asBool();
    const Vec2 point = towardsFloor ? BQTarget::aimPoint(unit) : unit->getFloorPosition();
    const float rangeMin = static_cast<float>(BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "range_min")));
    const float range = static_cast<float>(BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "range")));
    return BQUtils::isInRangeBand(point, _owner->getEffectivePosition(), rangeMin, range);
}

bool BQSkillUnitAnimationRangeWithCharge::canExecute()
{
    if (!BQSkill::canExecute()) return false;
    if (_ownerUnit != nullptr) {
        if (_ownerUnit->isFighting(false)) return false;
        if (_ownerUnit->getWalkType() != BQUnit::kPathWalker && _ownerUnit->isMoving()) return false;
    }
    // The search stands first so that it runs even when a position is free; its result decides
    // between shooting and charging.
    if (!findTargets() && _shootPositions.empty()) return false;
    if (_fixedTarget == nullptr || _chargedProjectiles.empty()) {
        setKeySuffix(_fixedTarget != nullptr && _hasShootAnimation ? "_chargeShoot" : "_charge");
    }
    return true;
}

void BQSkillUnitAnimationRangeWithCharge::start()
{
    // The immediate release needs a target, no shoot animation and at least one stored projectile.
    // A shot with nothing stored still goes through the animation.
    if (_fixedTarget == nullptr || _hasShootAnimation || _chargedProjectiles.empty()) {
        BQSkillUnitAnimation::start();
        return;
    }
    // This branch starts no animation that would lead to the action and the end, so both are
    // called here, in that order.
    BQSkill::start();
    act();
    finish();
}

void BQSkillUnitAnimationRangeWithCharge::execAction()
{
    if (_owner == nullptr) return;
    if (!_chargedProjectiles.empty() && _fixedTarget != nullptr) {
        // The loop erases from the member list, so it walks a copy.
        const engine::Vector<BQBullet*> charged = _chargedProjectiles;
        BQSkillTrace::recordOn(this, "release " + std::to_string(charged.size()), _fixedTarget->getUnit());
        for (BQBullet* bullet : charged) {
            bullet->launch(_fixedTarget, nullptr);
            _chargedProjectiles.eraseObject(bullet);
        }
        // All places are free again after the release, so charging can begin anew with the full
        // list.
        _shootPositions = BQUtils::getValue(_settings, "shoot_positions").asValueVector();
        return;
    }
    // Charging needs a free position; a target is shot from the floor when there is none.
    if (_fixedTarget == nullptr && _shootPositions.empty()) return;
    // getShootPosition also notes the drawn place in _shootPositionIndex, which the erase further
    // down relies on. No other draw may come in between.
    BQBullet* bullet = BQBulletFactory::getInstance()->create(chooseProjectile(), getShootPosition(), _fixedTarget, _owner, _level);
    if (bullet == nullptr) return;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToTop(bullet, 0);
    if (_fixedTarget != nullptr) {
        BQSkillTrace::recordOn(this, "shot", _fixedTarget->getUnit());
        return;
    }
    _chargedProjectiles.pushBack(bullet);
    BQGameObject* keeper = _owner->getHost() != nullptr ? _owner->getHost() : _owner;
    keeper->addSpawnedObject(bullet);
    // The used place is taken out so that the next charge picks another. Three positions allow
    // three charges, after which canExecute refuses until a target is found.
    if (_shootPositionIndex >= 0 && _shootPositionIndex < static_cast<int>(_shootPositions.size())) {
        _shootPositions.erase(_shootPositions.begin() + _shootPositionIndex);
    }
    if (BQSkillTrace::isOn()) BQSkillTrace::record(this, ("charge " + std::to_string(_chargedProjectiles.size())).c_str());
}

void BQSkillUnitAnimationRangeWithCharge::onOwnerRemoved()
{
    BQSkillUnitAnimation::onOwnerRemoved();
    const engine::Vector<BQBullet*> charged = _chargedProjectiles;
    // Cleared before the bullets are removed, so that anything removeBullet sets off finds none of
    // them still stored.
    _chargedProjectiles.clear();
    for (BQBullet* bullet : charged) bullet->removeBullet();
}

Vec2 BQSkillUnitAnimationRangeWithCharge::getShootPosition()
{
    if (_shootPositions.empty()) {
        // -1 tells execAction that no place was used and nothing is to be erased.
        _shootPositionIndex = -1;
        return _owner->getFloorPosition();
    }
    _shootPositionIndex = BQUtils::randomInt(0, static_cast<int>(_shootPositions.size()) - 1);
    return _owner->getFloorPosition() + BQUtils::getVec2(_shootPositions[static_cast<std::size_t>(_shootPositionIndex)].asValueMap());
}
