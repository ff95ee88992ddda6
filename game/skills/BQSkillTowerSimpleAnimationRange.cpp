/*
 * Chooses targets in range of the owner and turns the skill's action moment into projectiles.
 * canExecute searches with isValidTarget, which uses the flight time and floor flag that
 * loadLevelData took from the level's projectile; execAction then gets bullets from the factory
 * and places them in a layer. With "pre_charge", a single-target shot without a live target stays
 * in _chargedBullets as a child of the owner, until an action with a live target launches the
 * whole list. The animation suffix and the action time depend on that same list, so they have to
 * be settled before execAction empties it.
 */
#include "game/skills/BQSkillTowerSimpleAnimationRange.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQTowerUnit.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Charged projectiles sit on the tower above its own picture.
constexpr int kChargedBulletZ = 2;

// Gives a default Vec2 when the value under the key is not a map, so callers can add the result
// without first checking that the setting exists.
Vec2 pointOf(const ValueMap& settings, const char* key)
{
    const Value& point = BQUtils::getValue(settings, key);
    return point.getType() == Value::Type::MAP ? BQUtils::getVec2(point.asValueMap()) : Vec2();
}

} // namespace

BQSkillTowerSimpleAnimationRange::~BQSkillTowerSimpleAnimationRange() = default;

bool BQSkillTowerSimpleAnimationRange::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillTowerSimpleAnimation::init(owner, std::move(settings))) return false;
    // The flag comes from the general settings and the maximum from the level's. loadLevelData
    // refreshes only the maximum, so a level change never turns charging on or off.
    if (BQUtils::hasValue(_settings, "pre_charge")) {
        _hasPreCharge = true;
        _preChargeMax = BQUtils::getIntForLevel(
            _level, BQUtils::getValue(BQUtils::getValue(_levelSettings, "pre_charge").asValueMap(), "max"));
    }
    _aimsAtFloor = BQUtils::getValue(getMainProjectile(), "towards_floor").asBool();
    return true;
}

void BQSkillTowerSimpleAnimationRange::loadLevelData()
{
    BQSkillTowerSimpleAnimation::loadLevelData();
    // Reset before reading, so a level without a projectile does not keep aiming with the previous
    // level's flight time.
    _flightTime = 0.0f;
    const ValueMap projectile = getMainProjectile();
    // Read once per level: target checks ask it for every unit in every search.
    _aimsAtFloor = BQUtils::getValue(projectile, "towards_floor").asBool();
    if (!projectile.empty()) _flightTime = BQBullet::readTrajectorySettings(projectile);
    if (BQUtils::hasValue(_levelSettings, "pre_charge")) {
        _preChargeMax = BQUtils::getIntForLevel(
            _level, BQUtils::getValue(BQUtils::getValue(_levelSettings, "pre_charge").asValueMap(), "max"));
    }
}

ValueMap BQSkillTowerSimpleAnimationRange::getMainProjectile() const
{
    // Any _maxTargets other than 1 uses the "proyectiles" list, whose first entry is returned as
    // it stands; only the single "proyectile" is resolved for the level.
    if (!hasSeveralTargets()) {
        const Value& projectile = BQUtils::getValue(_levelSettings, "proyectile");
        if (projectile.getType() == Value::Type::NONE) return {};
        return BQUtils::getMapForLevel(_level, projectile);
    }
    const ValueVector& projectiles = BQUtils::getValue(_settings, "proyectiles").asValueVector();
    if (projectiles.empty()) return {};
    return projectiles.front().asValueMap();
}

bool BQSkillTowerSimpleAnimationRange::isAimingAtFloor()
{
    return _aimsAtFloor;
}

bool BQSkillTowerSimpleAnimationRange::isValidTarget(BQUnit* unit)
{
    if (!BQSkillTowerSimpleAnimation::isValidTarget(unit)) return false;
    const Vec2 centre = _ownerTower != nullptr ? _ownerTower->getBasePosition() : _owner->getPosition();
    // With a flight time of 0.5, a floor-aimed shot judges the unit by its aim point half a second
    // ahead: one about to leave the range is refused, one about to enter it is accepted. Other
    // shots use where it stands now.
    const Vec2 point = isAimingAtFloor() ? BQTarget::aimPoint(unit, _flightTime) : unit->getFloorPosition();
    return BQUtils::isInRangeBand(point, centre, 0.0f, static_cast<float>(getRange()));
}

bool BQSkillTowerSimpleAnimationRange::canExecute()
{
    if (!BQSkillTowerSimpleAnimation::canExecute()) return false;
    // The result is kept instead of returned at once, because a failed search may still lead to a
    // charging shot: with a maximum of 3 and 2 held the skill goes on, with 3 held it stops.
    const bool found = findTargets();
    // With nothing in range, a skill that charges shoots on while it holds fewer than its maximum.
    if (!found && !(_hasPreCharge && static_cast<int>(_chargedBullets.size()) != _preChargeMax)) return false;
    if (getFoundTarget() != nullptr && !_chargedBullets.empty() && BQUtils::hasValue(_settings, "animation_charged_sufix")) {
        setAnimationSuffix(BQUtils::getValue(_settings, "animation_charged_sufix").asString());
    } else {
        // Cleared on each plain pass, otherwise the suffix of an earlier charged shot would go on
        // selecting the charged animations.
        setAnimationSuffix("");
    }
    return true;
}

float BQSkillTowerSimpleAnimationRange::getActionTime()
{
    // The same test of target and held bullets as for the suffix in canExecute, so the charged
    // animation and its action time go together. Once the list is empty the plain time is
    // returned.
    if (getFoundTarget() != nullptr && !_chargedBullets.empty() && BQUtils::hasValue(_settings, "action_time_charge")) {
        return BQUtils::getValue(_settings, "action_time_charge").asFloat();
    }
    return BQSkillTowerSimpleAnimation::getActionTime();
}

void BQSkillTowerSimpleAnimationRange::execAction()
{
    if (_owner == nullptr) return;
    // Must come before the target is read: everything below, the shoot position included, works on
    // the newly acquired one.
    if (_hasRetarget) acquireTarget();
    BQTarget* target = getFoundTarget();
    const bool alive = target != nullptr && target->isAlive();
    if (_hasPreCharge) {
        if (alive && !_chargedBullets.empty()) {
            engine::Node* top = BQUtils::getGameplayLayer("bullets");
            // The loop walks a copy while the member is already empty, so nothing that a launch
            // sets off can alter the list being walked. This action then fires no new projectile.
            const engine::Vector<BQBullet*> charged = _chargedBullets;
            _chargedBullets.clear();
            for (BQBullet* bullet : charged) bullet->launch(target, top);
            return;
        }
        // A live target with nothing charged gets a plain shot, also from a skill that holds its maximum of
        // none; without one the projectile waits on the tower while there is room for it.
        if (!alive) {
            // A target that dies between canExecute and the action can lead here with a full list:
            // with 3 of 3 held, nothing is made.
            if (static_cast<int>(_chargedBullets.size()) >= _preChargeMax) return;
            // Both the fixed target and the list are dropped so that getFoundTarget returns null;
            // getShootPosition relies on that to choose its charging branch.
            setFixedTarget(nullptr);
            _targets.clear();
            target = nullptr;
        }
    }
    if (target != nullptr && !target->isAlive() && BQUtils::getValue(_settings, "lost_target_inactive").asBool()) {
        target->setUnit(nullptr);
    }

    BQBulletFactory* factory = BQBulletFactory::getInstance();
    if (!hasSeveralTargets()) {
        ValueMap projectile = getMainProjectile();
        // Only a charging skill may create a projectile without a target.
        if (target == nullptr && !_hasPreCharge) return;
        BQBullet* bullet = factory->create(std::move(projectile), getShootPosition(), target, _owner, _level);
        if (bullet == nullptr) return;
        if (target != nullptr) {
            addBulletToLayer(bullet);
        } else {
            // Listed for the later launch and attached to the owner, so it sits in the owner's own
            // coordinates until then.
            _chargedBullets.pushBack(bullet);
            _owner->addChild(bullet, kChargedBulletZ);
        }
        return;
    }
    const engine::Vector<BQTarget*> targets = _targets;
    const ValueVector& projectiles = BQUtils::getValue(_settings, "proyectiles").asValueVector();
    if (targets.empty() || projectiles.empty()) return;
    const int targetCount = static_cast<int>(targets.size());
    const int projectileCount = static_cast<int>(projectiles.size());
    // The last target and the last description serve the rest.
    for (int i = 0; i < std::max(targetCount, projectileCount); ++i) {
        // With 3 targets and 2 descriptions the pairs are 0-0, 1-1 and 2-1; with 1 target and 3
        // descriptions all three go to target 0.
        const ValueMap& projectile = projectiles[std::min(i, projectileCount - 1)].asValueMap();
        BQTarget* aimed = targets.at(std::min(i, targetCount - 1));
        if (BQBullet* bullet = factory->create(projectile, getShootPosition(), aimed, _owner, _level)) {
            addBulletToLayer(bullet);
        }
    }
}

Vec2 BQSkillTowerSimpleAnimationRange::getShootPosition()
{
    BQTarget* target = getFoundTarget();
    // Relative to the owner, because this projectile becomes its child. The shooter and fallback
    // branches below add the owner's position instead.
    if (_hasPreCharge && target == nullptr) return pointOf(_settings, "shoot_position");
    if (target != nullptr && BQUtils::hasValue(_settings, "offset_position_target")) {
        target->refresh();
        return target->getHitPosition() + pointOf(_settings, "offset_position_target");
    }
    if (_ownerTower != nullptr && _ownerTower->hasShooters()) {
        return _owner->getPosition() + _ownerTower->getCurrentShooter()->getShootPosition();
    }
    return _owner->getPosition() + pointOf(_settings, "shoot_position");
}

void BQSkillTowerSimpleAnimationRange::addBulletToLayer(BQBullet* bullet)
{
    if (BQUtils::hasValue(_settings, "proyectile_layer")) {
        const std::string name = BQUtils::getValue(_settings, "proyectile_layer").asString();
        BQTarget* target = getFoundTarget();
        // A projectile that starts by the target measures its height from the target's floor, any
        // other from the owner's y.
        const float reference = target != nullptr && BQUtils::hasValue(_settings, "offset_position_target")
                                    ? target->getFloorPosition().y
                                    : _owner->getPositionY();
        // A bullet at y 340 over a reference of 300 gets height 41.
        bullet->setHeight(bullet->getPositionY() - reference + 1.0f);
        if (engine::Node* layer = BQUtils::getGameplayLayer(name)) {
            layer->addChild(bullet);
            return;
        }
        engine::log("ERROR: skill %s of \"%s\": no gameplay layer \"%s\" for its projectiles, the top layer takes them",
                    getId().c_str(), _owner->getName().c_str(), name.c_str());
    }
    // Also reached when the named layer does not exist, so the projectile still gets a parent.
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToTop(bullet, 0);
}

ValueMap BQSkillTowerSimpleAnimationRange::getInfo()
{
    ValueMap projectile;
    const ValueVector& projectiles = BQUtils::getValue(_settings, "proyectiles").asValueVector();
    // The level's "proyectile" wins here whatever the number of targets, unlike in
    // getMainProjectile.
    if (BQUtils::hasValue(_levelSettings, "proyectile")) {
        projectile = BQUtils::getMapForLevel(_level, BQUtils::getValue(_levelSettings, "proyectile"));
    } else if (!projectiles.empty()) {
        projectile = projectiles.front().asValueMap();
    }
    // Without an owner the damage is reported unscaled; with a multiplier of 1.5, a range of 10 to
    // 20 is reported as 15 to 30.
    const float multiplier = _owner != nullptr ? _owner->getDamageMultiplier() : 1.0f;
    const float damageMin = static_cast<float>(BQUtils::getIntForLevel(_level, BQUtils::getValue(projectile, "damage_min")));
    const float damageMax = static_cast<float>(BQUtils::getIntForLevel(_level, BQUtils::getValue(projectile, "damage_max")));
    return ValueMap{{"damage", Value(ValueMap{{"min", Value(multiplier * damageMin)}, {"max", Value(multiplier * damageMax)}})},
                    {"cooldown", Value(getEffectiveCooldown())},
                    {"range", Value(getRange())}};
}
