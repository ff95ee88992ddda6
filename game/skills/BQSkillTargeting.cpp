// The target search of BQSkill: the unit and crowd searches, the target conditions, retargeting from one
// hit to the next, forgetting units that leave, and the miss and shield rolls.
#include "game/skills/BQSkill.h"

#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"

#include <algorithm>
#include <cmath>

using engine::Value;
using engine::ValueMap;

namespace {

constexpr int kShieldProtectionUpgrade = 35;

// Each "custom_fills" entry names a fill the object must hold with that value.
bool matchesCustomFills(const ValueMap& settings, const BQGameObject* object)
{
    // A true entry asks for the value 1 and a false one for 0. One mismatch refuses the object;
    // without entries it passes.
    for (const auto& fill : BQUtils::getValue(settings, "custom_fills").asValueMap()) {
        if (!object->matchesCustomFill(fill.first, fill.second.asBool() ? 1 : 0)) return false;
    }
    return true;
}

// The vertical (or horizontal) offsets of the two points from the owner's have the same sign, or one is 0.
bool sameSide(float owner, float unit, float target)
{
    // With the owner at 100 and the target at 160, a unit at 130 gives (-30) * (-60) = 1800, the
    // same side; a unit at 80 gives 20 * (-60) = -1200, the other side.
    return (owner - unit) * (owner - target) >= 0.0f;
}

} // namespace

// --- The searches ---

bool BQSkill::findTargets()
{
    return _isCrowdsTarget ? findCrowdTargets() : findUnitTargets();
}

// Stores the result in _fixedTarget when _maxTargets is 1 and in _targets otherwise; acquireTarget
// reads by the same split, so the two must change together.
bool BQSkill::findUnitTargets()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) {
        clearFoundTargets();
        return false;
    }
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    const engine::Vector<BQTarget*> found = scene->findUnits(army, _maxTargets, _searchType, _isValidTargetFunction);
    // Too few units count as none: with a minimum of 3, two found units are dropped and the
    // earlier targets are cleared as well.
    if (static_cast<int>(found.size()) < _minTargets) {
        clearFoundTargets();
        return false;
    }
    // With "min_targets" 0 an empty search still succeeds, without a target.
    if (_maxTargets == 1) {
        setFixedTarget(found.empty() ? nullptr : found.front());
    } else {
        _targets = found;
    }
    return true;
}

bool BQSkill::findCrowdTargets()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQTarget* target = nullptr;
    if (scene != nullptr && _owner != nullptr) {
        const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
        // The search gets two tests: one for whether a unit may be a target at all, and one for
        // whether it stands close enough to a crowd's centre.
        target = scene->findCrowdsOfUnits(army, _crowdMinTargets, _findBest, _isValidTargetFunction,
                                          _isInRangeFunction, _findRandom);
    }
    if (target == nullptr) {
        clearFoundTargets();
        return false;
    }
    setFixedTarget(target);
    return true;
}

void BQSkill::clearFoundTargets()
{
    setFixedTarget(nullptr);
    _targets.clear();
    // After a failed ordinary search the skill waits _cooldownWait before it is due again. A
    // failed retarget happens while the skill is already at work, so its cooldown is left alone.
    if (!_isRetargeting) _remainingCooldown = _cooldownWait;
}

// Makes the stored target current for this hit and notes it in _hitTargets, then, if needed,
// prepares the one for the next hit. The replacement goes only into _fixedTarget or _targets and
// becomes _target at the next call.
void BQSkill::acquireTarget()
{
    // While set, isValidTarget also asks isValidRetarget, and clearFoundTargets spares the
    // cooldown. It must be cleared at the end, or later ordinary searches would refuse units
    // already hit.
    _isRetargeting = true;
    BQTarget* current = _maxTargets == 1 ? _fixedTarget : (_targets.empty() ? nullptr : _targets.front());
    setTarget(current);
    if (_target != nullptr) _hitTargets.pushBack(_target);

    // The request is asked for last, so with a missing or dead target consumeRetargetRequest is
    // not called.
    if (_target == nullptr || !_target->isAlive() || consumeRetargetRequest()) {
        bool moved = false;
        if (_targets.size() > 1) {
            // The front entry is the current target. From A, B and C with B dead, A is erased, B
            // is skipped and C is next, without a search.
            _targets.erase(0);
            while (!_targets.empty() && !_targets.front()->isAlive()) _targets.erase(0);
            // A list whose every remaining target died searches anew instead of ending with nothing.
            moved = !_targets.empty();
        }
        if (!moved && !findTargets()) {
            // The failed search has emptied both stores, so the old target is put back where the
            // next call will look for it. A living one can then be hit again; only a dead or
            // missing one marks the target as lost.
            if (_target != nullptr && _maxTargets == 1) setFixedTarget(_target);
            if (_target != nullptr && _maxTargets != 1) _targets.pushBack(_target);
            if (_target == nullptr || !_target->isAlive()) _targetLost = true;
        }
    }
    _isRetargeting = false;
}

// --- Conditions ---

bool BQSkill::isValidTarget(BQUnit* unit)
{
    // The checks below can only refuse, so a unit has to pass them all. The null check comes first
    // because the others read the unit.
    if (unit == nullptr) return false;
    if (unit->isDead() && !_targetsDeadUnits) return false;
    if (unit->isFlying() && !_targetsFlyingUnits) return false;
    if (_targetsOnlyArmoredUnits && !unit->hasArmor()) return false;
    if (_targetsOnlyMagicArmoredUnits && unit->getMagicArmor() < 1) return false;
    if (_excludeMe && unit == _owner) return false;
    if ((_excludeHero && unit->isHero()) || (_excludeBoss && unit->isBoss())) return false;
    if (_hasTargetNameLists && BQUtils::isExcludedByName(_excludesTargets, _includesTargets, unit->getName())) {
        return false;
    }
    if (_hasExcludeModifierId && unit->hasModifier(_excludeModifierId)) return false;
    if (_targetsSilenceableUnits && !unit->hasSilenceableSkill()) return false;
    if (!matchesCustomFills(_settings, unit)) return false;
    if (_isRetargeting && !isValidRetarget(unit)) return false;
    if (_hasFilterOnlyIfWalkType && unit->getWalkType() != _filterOnlyIfWalkType) return false;
    // The limit is rounded to a whole health value: 0.25 of 130 is 32.5 and becomes 33, so a unit
    // with 33 health passes and one with 34 is refused.
    if (_hasTargetMaxHealthPercentage &&
        static_cast<float>(unit->getHealth()) >
            std::round(_targetMaxHealthPercentage * static_cast<float>(unit->getMaxHealth()))) {
        return false;
    }
    return true;
}

// The shorter test for objects that need not be units, such as towers: it leaves out death,
// flight, armor and the retarget rules.
bool BQSkill::isValidTargetObject(BQGameObject* object)
{
    if (object == nullptr) return false;
    if (_excludeMe && object == _owner) return false;
    if (_hasTargetNameLists && BQUtils::isExcludedByName(_excludesTargets, _includesTargets, object->getName())) {
        return false;
    }
    if (_hasExcludeModifierId && object->hasModifier(_excludeModifierId)) return false;
    return matchesCustomFills(_settings, object);
}

bool BQSkill::isInRange(BQUnit* unit, const engine::Vec2& center)
{
    // Measured from the centre the crowd search proposes, not from the owner.
    return BQUtils::isInRangeBand(unit->getPosition(), center, 0.0f, static_cast<float>(_crowdRange));
}

bool BQSkill::isValidRetarget(BQUnit* unit)
{
    // With no current target there is no side to compare with, so the candidate passes.
    if (_target == nullptr) return true;
    // The candidate must lie on the same side of the owner as the current target, above or below,
    // left or right; with both settings on it must satisfy both.
    if (_owner != nullptr && (_retargetSameUpOrDown || _retargetSameLeftOrRight)) {
        const engine::Vec2 owner = _owner->getFloorPosition();
        const engine::Vec2 candidate = unit->getFloorPosition();
        const engine::Vec2& target = _target->getFloorPosition();
        if (_retargetSameUpOrDown && !sameSide(owner.y, candidate.y, target.y)) return false;
        if (_retargetSameLeftOrRight && !sameSide(owner.x, candidate.x, target.x)) return false;
    }
    // Compares units, not target objects, since a new search may wrap the same unit in another
    // BQTarget. Entries whose unit has left hold null and match no candidate.
    return std::none_of(_hitTargets.begin(), _hitTargets.end(),
                        [unit](BQTarget* hit) { return hit->getUnit() == unit; });
}

// --- Units that leave ---

void BQSkill::onObjectRemoved(BQGameObject* object)
{
    if (object == nullptr) return;
    if (_fixedTarget != nullptr) _fixedTarget->onUnitRemoved(object);
    if (_target != nullptr) _target->onUnitRemoved(object);
    for (BQTarget* target : _targets) {
        // Only the unit is cleared and the entry stays, so the list keeps its order and is not
        // changed while it is walked.
        if (target->getUnit() == object) target->setUnit(nullptr);
    }
    for (BQTarget* target : _hitTargets) {
        if (target->getUnit() == object) target->setUnit(nullptr);
    }
}

// --- Miss and shield rolls ---

void BQSkill::addMissChance(float chance)
{
    // Changes add up within 0 to 1: 0.9 plus 0.3 gives 1, and 0.2 with -0.5 gives 0. A negative
    // value lowers the chance.
    _missChance = std::min(1.0f, std::max(0.0f, _missChance + chance));
}

bool BQSkill::rollMiss()
{
    // The test for 0 is needed because of the <=: a draw of exactly 0 would otherwise miss even
    // without a miss chance.
    return _missChance != 0.0f && BQUtils::random01() <= _missChance;
}

void BQSkill::grantExperience()
{
    if (_xpMultiplier == 0.0f || _ownerUnit == nullptr) return;
    // Grows with the level: a multiplier of 1.5 at level 4 gives 6, credited to the unit under
    // this skill's id.
    _ownerUnit->addExperience(getId(), _xpMultiplier * static_cast<float>(_level));
}

bool BQSkill::rollShieldProtection(BQUnit* unit)
{
    if (unit == nullptr || !unit->isHero()) return false;
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    // The upgrade is asked first, so no random number is drawn while it is inactive.
    return upgrades->isUpgradeActive(kShieldProtectionUpgrade) && BQUtils::random01() <= upgrades->getShieldProtection();
}
