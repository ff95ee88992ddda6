/*
 * Each update of the owner unit goes through fixed priorities: the life time is counted down
 * first, then a running chase is continued, then a new target is looked for, and only when none
 * turns up does the random turning get its share of the time. _chasing picks the branch, and the
 * fixed target kept by the base class says who is chased; searchTarget sets both and chaseStep
 * relies on them. Both ways to die, arrival and expiry, go through killOwner.
 */
#include "game/skills/BQSkillUnitMoveToTargetAndDeath.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillTrace.h"

using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kTurnMin = 5.0f;
constexpr float kTurnMax = 8.0f;

} // namespace

bool BQSkillUnitMoveToTargetAndDeath::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _lifeLeft = BQUtils::getValue(_settings, "duration").asFloat();
    _chasing = false;
    _dead = false;
    drawTurnTimer();
    return true;
}

void BQSkillUnitMoveToTargetAndDeath::drawTurnTimer()
{
    _turnTimer = BQUtils::randomUniform(kTurnMin, kTurnMax);
}

bool BQSkillUnitMoveToTargetAndDeath::isValidTarget(BQUnit* unit)
{
    if (!BQSkill::isValidTarget(unit) || _owner == nullptr) return false;
    return BQUtils::isInRangeBand(unit->getFloorPosition(), _owner->getEffectivePosition(), 0.0f,
                                  static_cast<float>(BQUtils::getValue(_settings, "range").asInt()));
}

bool BQSkillUnitMoveToTargetAndDeath::searchTarget()
{
    // Cleared first, so a search that fails leaves the chase off and later updates take the
    // turning branch.
    _chasing = false;
    if (_owner == nullptr || !findTargets()) return false;
    engine::Vector<BQTarget*> found = getTargets();
    // A search may succeed yet give an empty list; the fixed target is then the one candidate.
    if (found.empty() && getFixedTarget() != nullptr) found.pushBack(getFixedTarget());
    BQTarget* nearest = nullptr;
    float best = 0.0f;
    const Vec2 here = _owner->getPosition();
    for (BQTarget* target : found) {
        if (target->getUnit() == nullptr) continue;
        const float distance = here.distance(target->getUnit()->getFloorPosition());
        // Strictly nearer only: on equal distances the first found stays.
        if (nearest == nullptr || distance < best) {
            nearest = target;
            best = distance;
        }
    }
    if (nearest == nullptr) return false;
    setFixedTarget(nearest);
    _chasing = true;
    BQSkillTrace::recordOn(this, "chase", nearest->getUnit());
    return true;
}

void BQSkillUnitMoveToTargetAndDeath::updateCustom()
{
    if (_ownerUnit == nullptr) return;
    _lifeLeft -= _deltaTime;
    if (_lifeLeft <= 0.0f) {
        // _dead may already be set by a kill on arrival; the time running out afterwards must not
        // kill the owner a second time.
        if (!_dead) {
            BQSkillTrace::record(this, "expired");
            killOwner();
        }
        return;
    }
    if (_chasing) {
        BQTarget* target = getFixedTarget();
        // chaseStep uses the fixed target without a null check, so it may be called only behind
        // this test.
        if (target != nullptr && target->isAlive()) {
            chaseStep();
        } else if (!searchTarget()) {
            // Nobody left in range: back to its own walk from where it stands.
            _ownerUnit->moveToRallyPoint(_ownerUnit->getPosition(), false, false);
            _ownerUnit->stopMovement();
            _ownerUnit->resumeWalking(true);
        }
        return;
    }
    if (searchTarget()) return;
    _turnTimer -= _deltaTime;
    if (_turnTimer > 0.0f) return;
    // With waits of 5 to 8, 6.5 on average, and a chance of 0.4, a turn comes about every 16 (6.5
    // / 0.4).
    if (BQUtils::random01() < kTurnChance) _ownerUnit->flipX(!_ownerUnit->isFlippedX());
    drawTurnTimer();
}

void BQSkillUnitMoveToTargetAndDeath::chaseStep()
{
    BQUnit* target = getFixedTarget()->getUnit();
    // Strictly nearer: with "range_to_death" 30, a distance of 29.9 kills the owner, while exactly
    // 30 takes another step.
    if (target->getPosition().distance(_ownerUnit->getPosition()) <
        static_cast<float>(BQUtils::getValue(_settings, "range_to_death").asInt())) {
        BQSkillTrace::recordOn(this, "reached", target);
        killOwner();
        return;
    }
    _ownerUnit->setDestination(target->getPosition());
    _ownerUnit->updateMovement();
    _ownerUnit->faceTowards(target->getPosition(), true);
}

void BQSkillUnitMoveToTargetAndDeath::killOwner()
{
    _dead = true;
    _ownerUnit->kill(true, true, BQUnit::DamageCallback());
}
