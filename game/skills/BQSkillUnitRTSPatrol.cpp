/*
 * Picks the closest accepted enemy and walks the unit to a point beside it. canExecute runs the
 * search, with isValidTarget storing the best candidate in _fixedTarget as a side effect. start
 * fixes an offset from that target, updateCustom follows the moving target with it, and finish
 * lets the target go.
 */
#include "game/skills/BQSkillUnitRTSPatrol.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"

using engine::Vec2;

namespace {

constexpr int kMeetingEllipse = 50;
// Degrees of random spread to either side of the base direction, so defenders do not all head for
// one spot.
constexpr int kMeetingSpread = 30;

} // namespace

bool BQSkillUnitRTSPatrol::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _patrolRange = BQUtils::getValue(_settings, "range_patrol").asInt();
    return true;
}

bool BQSkillUnitRTSPatrol::canExecute()
{
    if (_ownerUnit == nullptr || _ownerUnit->getBlockType() != 3 || !BQSkill::canExecute()) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return false;
    // Cleared first, because isValidTarget measures each candidate against the target already
    // held.
    setFixedTarget(nullptr);
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    // The result is ignored: the filter refuses every unit, and what counts is the target it
    // leaves behind.
    scene->hasUnits(army, 1, _isValidTargetFunction);
    if (_fixedTarget == nullptr || _fixedTarget->getUnit() == nullptr) return false;
    // A target already within melee reach needs no walk, so the patrol does not start.
    return !BQUtils::isInRangeBand(_ownerUnit->getPosition(), _fixedTarget->getUnit()->getFloorPosition(), 0.0f,
                                   _ownerUnit->getRtsMeleeRange());
}

bool BQSkillUnitRTSPatrol::isValidTarget(BQUnit* unit)
{
    if (_ownerUnit == nullptr || !BQSkill::isValidTarget(unit)) return false;
    if (unit->canBeBlocked() &&
        !BQUtils::isInRangeBand(unit->getFloorPosition(), _ownerUnit->getRallyPoint(), 0.0f,
                                static_cast<float>(_patrolRange))) {
        return false;
    }
    const Vec2 owner = _ownerUnit->getPosition();
    BQUnit* current = _fixedTarget != nullptr ? _fixedTarget->getUnit() : nullptr;
    // Only a farther unit is refused, so on a tie the later one wins: distances 120, 80 and 80 end
    // with the third unit.
    if (current != nullptr && owner.distance(unit->getFloorPosition()) > owner.distance(current->getFloorPosition())) {
        return false;
    }
    setFixedTarget(BQTarget::create(unit));
    return false;
}

void BQSkillUnitRTSPatrol::start()
{
    BQSkill::start();
    BQUnit* target = _fixedTarget != nullptr ? _fixedTarget->getUnit() : nullptr;
    if (_ownerUnit == nullptr || target == nullptr) return;
    const Vec2 at = target->getPosition();
    const int facing = at.x < _ownerUnit->getPositionX() ? 270 : 90;
    const int angle = static_cast<int>(BQUtils::randomFloat(static_cast<float>(facing - kMeetingSpread),
                                                            static_cast<float>(facing + kMeetingSpread)));
    const Vec2 onEllipse = BQUtils::getPointOnRangeEllipse(angle, kMeetingEllipse, at);
    // The offset is the ellipse point mirrored through the target: for a target at (200, 100) and
    // a point at (160, 110) it is (40, -10), which makes the meeting point (240, 90).
    _meetingOffset = at - onEllipse;
    _ownerUnit->faceTowards(at + _meetingOffset, true);
}

void BQSkillUnitRTSPatrol::updateCustom()
{
    BQUnit* target = _fixedTarget != nullptr ? _fixedTarget->getUnit() : nullptr;
    if (_ownerUnit != nullptr && target != nullptr) {
        const Vec2 meeting = target->getPosition() + _meetingOffset;
        // A patrol range of 200 lets the meeting point drift up to 300 from the rally point before
        // the unit gives up.
        const float area = kLeaveFactor * static_cast<float>(_patrolRange);
        if (BQUtils::isInRangeBand(meeting, _ownerUnit->getRallyPoint(), 0.0f, area)) {
            if (!_ownerUnit->hasArrived(meeting)) {
                _ownerUnit->faceTowards(meeting, false);
                _ownerUnit->moveTowards(meeting, 0.0f);
                return;
            }
            // Reached only on arrival; a lost target or one out of the area goes straight to
            // finish without entering melee.
            _ownerUnit->setInMelee(true);
        }
    }
    finish();
}

void BQSkillUnitRTSPatrol::finish()
{
    setFixedTarget(nullptr);
    BQSkill::finish();
}

bool BQSkillUnitRTSPatrol::tryAbort()
{
    finish();
    return true;
}
