/*
 * Picks targets for a unit and fires projectiles at them, or stores projectiles on the owner while
 * there is nothing to aim at. canExecute() searches and decides, start() chooses between a silent
 * charge and the animation, and execAction() calls shoot() for each projectile. _heldProjectiles
 * links the charging casts to the later release, and _extraProjectileIndex links a shot to its
 * delayed followers. With locked shooting, finish() keeps the skill current and updateCustom()
 * starts the next shot. Several steps call BQSkill directly in order to get past the animation or
 * the lock.
 */
#include "game/skills/BQSkillUnitAnimationRange.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/skills/BQSkillTrace.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Held projectiles hover over the owner's own picture.
constexpr int kHeldProjectileZ = 2;

// The {"x", "y"} of a map, or of its entry under the key when it has one.
Vec2 offsetFor(const ValueMap& offsets, const std::string& key)
{
    // With {"up": {"x": 3, "y": 20}} and the key "up" the result is (3, 20); a plain {"x": 10,
    // "y": 30} gives (10, 30) for every key.
    const Value& entry = BQUtils::getValue(offsets, key);
    if (entry.getType() == Value::Type::MAP) return BQUtils::getVec2(entry.asValueMap());
    return BQUtils::getVec2(offsets);
}

// "damage_min" and "damage_max" of a description at the level.
std::pair<float, float> damageOf(const ValueMap& description, int level)
{
    return {static_cast<float>(BQUtils::getIntForLevel(level, BQUtils::getValue(description, "damage_min"))),
            static_cast<float>(BQUtils::getIntForLevel(level, BQUtils::getValue(description, "damage_max")))};
}

} // namespace

BQSkillUnitAnimationRange::~BQSkillUnitAnimationRange() = default;

bool BQSkillUnitAnimationRange::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    _shootPosition = BQUtils::getValue(_settings, "shoot_position").asValueMap();
    // Without its own flipped offsets the skill uses the unflipped ones as they are; x is not
    // mirrored.
    _shootPositionFlipped = BQUtils::hasValue(_settings, "shoot_position_flipped")
                                ? BQUtils::getValue(_settings, "shoot_position_flipped").asValueMap()
                                : _shootPosition;
    _isLocked = false;
    _shouldLockShooting = BQUtils::getValue(_settings, "should_lock_shooting").asBool();
    if (BQUtils::hasValue(_settings, "extra_proyectiles")) {
        _hasExtraProjectiles = true;
        _extraProjectileIndex = 0;
        _extraProjectiles = BQUtils::getValue(_settings, "extra_proyectiles").asValueVector();
        _extraProjectileShootPositions = BQUtils::getValue(_settings, "extra_proyectiles_shoot_position").asValueVector();
    }
    _preferChangeTarget = BQUtils::getValue(_settings, "prefer_change_target").asBool();
    _retargetRequested = false;
    // Only the first description decides whether targets are judged by their aim point. It may be
    // a map, the head of a "proyectile" list or the head of "proyectiles".
    const Value& single = BQUtils::getValue(_settings, "proyectile");
    ValueMap first;
    if (single.getType() == Value::Type::MAP) {
        first = single.asValueMap();
    } else {
        const ValueVector& list = single.getType() == Value::Type::VECTOR
                                      ? single.asValueVector()
                                      : BQUtils::getValue(_settings, "proyectiles").asValueVector();
        if (!list.empty()) first = list.front().asValueMap();
    }
    _towardsFloor = BQUtils::getValue(first, "towards_floor").asBool();
    return true;
}

void BQSkillUnitAnimationRange::loadLevelData()
{
    BQSkillUnitAnimation::loadLevelData();
    const Value& single = BQUtils::getValue(_levelSettings, "proyectile");
    _hasSingleProjectile = single.getType() == Value::Type::MAP;
    _projectile = _hasSingleProjectile ? single.asValueMap() : ValueMap();
    // A "proyectile" list stands for "proyectiles".
    _projectiles = single.getType() == Value::Type::VECTOR ? single.asValueVector()
                                                           : BQUtils::getValue(_levelSettings, "proyectiles").asValueVector();
    // A level without this key keeps the pre-charge state and maximum of the level loaded before
    // it.
    if (BQUtils::hasValue(_levelSettings, "pre_charge")) {
        _hasPreCharge = true;
        _preChargeMax = BQUtils::getIntForLevel(
            _level, BQUtils::getValue(BQUtils::getValue(_levelSettings, "pre_charge").asValueMap(), "max"));
    }
}

bool BQSkillUnitAnimationRange::hasChargeRoom() const
{
    return _hasPreCharge && static_cast<int>(_heldProjectiles.size()) < _preChargeMax;
}

bool BQSkillUnitAnimationRange::ownerFights() const
{
    return _ownerUnit != nullptr && _ownerUnit->isFighting(false);
}

bool BQSkillUnitAnimationRange::canExecute()
{
    if (!BQSkillUnitAnimation::canExecute()) return false;
    const bool room = hasChargeRoom();
    const bool fights = ownerFights();
    // A fighting owner skips this search, so found stays false and the branch below is taken.
    bool found = !fights && findTargets();
    if (fights || !found) {
        if (_isLocked) {
            _isLocked = false;
            // The own finish() would set the lock again when locked shooting is on, so the base
            // one is called.
            BQSkill::finish();
        }
        if (!room) return false;
        // From here on the free place alone allows the cast. The search still runs, so that
        // start() and execAction() can tell whether there is something to aim at.
        found = findTargets();
    }
    if (!found && !room) return false;
    _retargetRequested = false;
    return true;
}

void BQSkillUnitAnimationRange::start()
{
    // A dead aim counts as none. When no place is free the animation plays instead.
    if (_hasPreCharge && !(getAimTarget() != nullptr && getAimTarget()->isAlive()) && hasChargeRoom()) {
        // Charging: one projectile made at once, no animation.
        BQSkill::start();
        act();
        // Called on BQSkill, so a charge neither locks the skill nor goes through the animated
        // finish.
        BQSkill::finish();
        return;
    }
    BQSkillUnitAnimation::start();
}

void BQSkillUnitAnimationRange::releaseHeldProjectiles(BQTarget* target)
{
    engine::Node* top = BQUtils::getGameplayLayer("top");
    // The member list is emptied before any launch, so a projectile in flight no longer counts
    // against the charge limit. The target must not be null here; execAction() checks it first.
    const engine::Vector<BQBullet*> held = _heldProjectiles;
    _heldProjectiles.clear();
    BQSkillTrace::recordOn(this, "release " + std::to_string(held.size()), target->getUnit());
    for (BQBullet* bullet : held) bullet->launch(target, top);
}

void BQSkillUnitAnimationRange::execAction()
{
    if (_owner == nullptr) return;
    // A looping cast grants experience only while _loopCount is 1, not again on each cycle.
    if (_loopTime == 0 || _loopCount == 1) grantExperience();
    if (_hasRetarget) acquireTarget();

    BQTarget* aim = getAimTarget();
    bool charging = false;
    // With a pre-charge there are three cases: a live aim and held projectiles release them all
    // and make no new one; a live aim with none held gives an ordinary shot; no live aim adds one
    // held projectile, or nothing when the maximum is reached.
    if (_hasPreCharge) {
        if (aim != nullptr && aim->isAlive()) {
            if (!_heldProjectiles.empty()) {
                releaseHeldProjectiles(aim);
                return;
            }
        } else {
            if (static_cast<int>(_heldProjectiles.size()) >= _preChargeMax) return;
            // A dead target has to be dropped as well, because getShootPosition() uses the charge
            // offsets only when there is no aim at all.
            setFixedTarget(nullptr);
            _targets.clear();
            charging = true;
        }
    }

    const engine::Vector<BQTarget*> targets = _targets;
    // A charge made after the animation began keeps the animation's pick like any other shot.
    ValueMap description = _projectile;
    if (_hasSingleProjectile && BQUtils::getValue(_settings, "use_random_proyectile").asBool() &&
        _randomAnimationIndex >= 0) {
        // Written into the local copy, so _projectile keeps the level's own data.
        description["index_animation"] = Value(_randomAnimationIndex);
    }
    if (charging) {
        // Nothing to aim at: one projectile of the first description is held.
        if (_hasSingleProjectile) {
            shoot(description, nullptr);
        } else if (!_projectiles.empty()) {
            shoot(_projectiles.front().asValueMap(), nullptr);
        }
    } else if (_hasSingleProjectile) {
        if (_maxTargets == 1) {
            shoot(description, _fixedTarget);
        } else {
            for (BQTarget* target : targets) shoot(description, target);
        }
    } else if (!_projectiles.empty()) {
        const int descriptions = static_cast<int>(_projectiles.size());
        const int listed = static_cast<int>(targets.size());
        // The shorter list repeats its last entry. Three descriptions and two targets give the
        // pairs 0-0, 1-1 and 2-1; one description and three targets send the same projectile to
        // each.
        const int count = std::max(descriptions, listed);
        for (int i = 0; i < count; ++i) {
            BQTarget* target = _maxTargets == 1 ? _fixedTarget : (listed > 0 ? targets.at(std::min(i, listed - 1)) : nullptr);
            shoot(_projectiles[static_cast<std::size_t>(std::min(i, descriptions - 1))].asValueMap(), target);
        }
    }

    // Each shot schedules the next one. Delays of 0.1 and 0.2 give three shots, at 0, 0.1 and 0.3
    // s; the third finds the index at 2, the size of the list, and sets it back to 0.
    if (_hasExtraProjectiles) {
        if (_extraProjectileIndex < static_cast<int>(_extraProjectiles.size())) {
            const float delay = _extraProjectiles[static_cast<std::size_t>(_extraProjectileIndex)].asFloat();
            _owner->runAction(BQUtils::delayedCallback(bindCallback([this] { act(); }), delay));
            // Raised at once, so the delayed shot already sees 1 and takes the first entry of the
            // extra release positions.
            ++_extraProjectileIndex;
        } else {
            _extraProjectileIndex = 0;
        }
    }
    if (_preferChangeTarget) _retargetRequested = true;
}

Vec2 BQSkillUnitAnimationRange::getShootPosition()
{
    // Only for a projectile about to be held. It is not in the list yet, so with two held the
    // count is 3 and the third place's offset is used.
    if (_hasPreCharge && getAimTarget() == nullptr) {
        Vec2 offset = BQUtils::getVec2(_shootPosition);
        if (BQUtils::hasValue(_settings, "shoot_position_precharge")) {
            const int count = static_cast<int>(_heldProjectiles.size()) + 1;
            offset = BQUtils::getVec2(BQUtils::getMapForLevel(count, BQUtils::getValue(_settings, "shoot_position_precharge")));
        }
        return BQUtils::getOffsetFromAnchor(_owner, offset);
    }
    const bool flipped = _owner->isFlippedX();
    ValueMap offsets = flipped ? _shootPositionFlipped : _shootPosition;
    if (_extraProjectileIndex > 0 && !_extraProjectileShootPositions.empty()) {
        // A list shorter than the extra shots repeats its last entry.
        const std::size_t index = std::min(static_cast<std::size_t>(_extraProjectileIndex - 1),
                                           _extraProjectileShootPositions.size() - 1);
        const ValueMap& entry = _extraProjectileShootPositions[index].asValueMap();
        // A flipped owner falls back to the entry's normal position when it has no flipped one.
        const char* key = flipped && BQUtils::hasValue(entry, "shoot_position_flipped") ? "shoot_position_flipped"
                                                                                        : "shoot_position";
        offsets = BQUtils::getValue(entry, key).asValueMap();
    }
    // The key joins the facing and the current side: "up" and "_left" would look for "up_left",
    // and offsetFor() takes the plain offset when there is no such entry.
    std::string direction = _angleAnimation;
    if (!_sides.empty() && _sideIndex >= 0 && _sideIndex < static_cast<int>(_sides.size())) {
        direction += _sides[static_cast<std::size_t>(_sideIndex)].asString();
    }
    return _owner->getFloorPosition() + offsetFor(offsets, direction);
}

void BQSkillUnitAnimationRange::shoot(ValueMap description, BQTarget* target)
{
    if (_owner == nullptr) return;
    // Without a pre-charge a projectile with nowhere to go is not made.
    if (target == nullptr && !_hasPreCharge) return;
    // The position is worked out before the projectile is listed or the side moves on, and
    // getShootPosition() relies on both.
    BQBullet* bullet = BQBulletFactory::getInstance()->create(description, getShootPosition(), target, _owner, _level);
    if (bullet != nullptr) {
        if (target != nullptr) {
            BQSkillTrace::recordOn(this, "shot", target->getUnit());
            if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToTop(bullet, 0);
        } else {
            _heldProjectiles.pushBack(bullet);
            if (BQSkillTrace::isOn()) BQSkillTrace::record(this, ("charge " + std::to_string(_heldProjectiles.size())).c_str());
            _owner->addChild(bullet, kHeldProjectileZ);
        }
    }
    // Two sides give 0, 1, 0, 1. The side moves on even when the factory made nothing, but not
    // when the shot was refused above.
    if (!_sides.empty()) _sideIndex = (_sideIndex + 1) % static_cast<int>(_sides.size());
}

void BQSkillUnitAnimationRange::finish()
{
    _extraProjectileIndex = 0;
    if (!_shouldLockShooting) {
        BQSkillUnitAnimation::finish();
        return;
    }
    // The owner is told that the skill has finished while the skill itself stays open; _isLocked
    // then lets updateCustom() look for the next shot.
    if (_owner == nullptr) return;
    _owner->onSkillFinished();
    if (_ownerUnit != nullptr) _ownerUnit->playIdleAnimation();
    _isLocked = true;
}

void BQSkillUnitAnimationRange::updateCustom()
{
    if (!_isLocked || _owner == nullptr) return;
    if (_dontCastWhileFighting && ownerFights()) {
        BQSkill::finish();
        return;
    }
    // More than a test: it searches for targets, and it may drop the lock and finish the skill
    // itself when it finds none.
    if (canExecute()) {
        start();
        // The lock is lifted while the shot runs; finish() sets it again afterwards.
        _isLocked = false;
    }
}

bool BQSkillUnitAnimationRange::isValidTarget(BQUnit* unit)
{
    if (!BQSkillUnitAnimation::isValidTarget(unit) || _owner == nullptr) return false;
    const Vec2 point = _towardsFloor ? BQTarget::aimPoint(unit) : unit->getFloorPosition();
    // The lower limit is read per level, so an upgrade can change how close a target may stand.
    const float rangeMin = static_cast<float>(BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "range_min")));
    return BQUtils::isInRangeBand(point, _owner->getEffectivePosition(), rangeMin, static_cast<float>(getRange()));
}

void BQSkillUnitAnimationRange::upgradeToLevel(int level)
{
    BQSkillUnitAnimation::upgradeToLevel(level);
    // Uses _level as the base class left it, not the argument.
    for (BQBullet* bullet : _heldProjectiles) bullet->setLevel(_level);
}

bool BQSkillUnitAnimationRange::onDeath(bool byAttack)
{
    // The member list is emptied first, so removing a projectile cannot change the list being
    // walked.
    const engine::Vector<BQBullet*> held = _heldProjectiles;
    _heldProjectiles.clear();
    for (BQBullet* bullet : held) bullet->removeBullet();
    return BQSkillUnitAnimation::onDeath(byAttack);
}

bool BQSkillUnitAnimationRange::consumeRetargetRequest()
{
    const bool requested = _retargetRequested;
    // Reading clears the request, so one request is answered with true only once.
    _retargetRequested = false;
    return requested;
}

void BQSkillUnitAnimationRange::playActionAnimation()
{
    if (BQUtils::getValue(_settings, "has_retarget_on_loop").asBool()) acquireTarget();
    BQSkillUnitAnimation::playActionAnimation();
}

ValueMap BQSkillUnitAnimationRange::getInfo()
{
    // With several descriptions only the first one is shown.
    const ValueMap description = _hasSingleProjectile ? _projectile
                                 : _projectiles.empty() ? ValueMap()
                                                        : _projectiles.front().asValueMap();
    std::pair<float, float> damage = damageOf(description, _level);
    const Value& modifier = BQUtils::getValue(description, "modifier");
    // The modifier counts only when both bounds are 0. A modifier "damage" of 5 with a multiplier
    // of 1.2 shows 6 as both minimum and maximum; without that key its own "damage_min" and
    // "damage_max" are used.
    if (damage.first == 0.0f && damage.second == 0.0f && modifier.getType() == Value::Type::MAP) {
        const ValueMap& entry = modifier.asValueMap();
        if (BQUtils::hasValue(entry, "damage")) {
            const float both = static_cast<float>(BQUtils::getIntForLevel(_level, BQUtils::getValue(entry, "damage")));
            damage = {both, both};
        } else {
            damage = damageOf(entry, _level);
        }
    }
    const float multiplier = _owner != nullptr ? _owner->getDamageMultiplier() : 1.0f;
    return ValueMap{{"damage", Value(ValueMap{{"min", Value(multiplier * damage.first)}, {"max", Value(multiplier * damage.second)}})},
                    {"cooldown", Value(getEffectiveCooldown())},
                    {"range", Value(getRange())}};
}
