/*
 * Sends the owner to a frozen unit, plays an eating animation there and kills the unit when the
 * action time is over. canExecute picks the victim, start works out where to stand, and
 * updateCustom walks there while checking that the victim is still alive and frozen. On arrival
 * playDevour schedules act, and execAction does the killing and healing. Both the bite and an
 * abort go through finish, which sends the owner back to its path.
 */
#include "game/skills/BQSkillUnitDevour.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillTrace.h"

namespace {

const char* const kFreezeId = "freeze";
constexpr float kApproachDistance = 20.0f;

} // namespace

bool BQSkillUnitDevour::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _actionTime = BQUtils::getValue(_settings, "action_time").asFloat();
    _healingPoints = BQUtils::getValue(_settings, "healing_points").asInt();
    _approachOffset = engine::Vec2(-kApproachDistance, 0.0f);
    _arrived = false;
    return true;
}

bool BQSkillUnitDevour::isValidTarget(BQUnit* unit)
{
    if (_owner == nullptr || !BQSkill::isValidTarget(unit) || !unit->hasModifier(kFreezeId)) return false;
    const float range = static_cast<float>(BQUtils::getValue(_settings, "range").asInt());
    return BQUtils::isInRangeBand(unit->getPosition(), _owner->getPosition(), 0.0f, range);
}

bool BQSkillUnitDevour::canExecute()
{
    if (!BQSkill::canExecute()) return false;
    if (_ownerUnit != nullptr && _ownerUnit->isInMelee()) return false;
    return findTargets() && _fixedTarget != nullptr;
}

void BQSkillUnitDevour::start()
{
    BQSkill::start();
    BQUnit* victim = _fixedTarget != nullptr ? _fixedTarget->getUnit() : nullptr;
    if (victim == nullptr || _ownerUnit == nullptr) return;
    // For a victim at x 100, a flipped one gives the offset -20 and the point 120, an unflipped
    // one the offset 20 and the point 80.
    const engine::Vec2 offset = victim->isFlippedX() ? _approachOffset : engine::Vec2() - _approachOffset;
    _approachPoint = victim->getPosition() - offset;
    _ownerUnit->faceTowards(_approachPoint, true);
    // Marks the owner as off its path for the walk; finish asks for the way back.
    _ownerUnit->setReturnToPathPending(true);
    BQSkillTrace::recordOn(this, "stalk", victim);
}

bool BQSkillUnitDevour::isTargetLost() const
{
    BQUnit* victim = _fixedTarget != nullptr ? _fixedTarget->getUnit() : nullptr;
    // The freeze matters only during the approach: after arrival updateCustom returns early, so a
    // victim that thaws during the animation is still eaten.
    return victim == nullptr || victim->isDead() || !victim->hasModifier(kFreezeId);
}

void BQSkillUnitDevour::updateCustom()
{
    // Stops the animation from being started again on each update after arrival.
    if (_arrived || _owner == nullptr) return;
    if (isTargetLost()) {
        BQSkillTrace::record(this, "lost");
        finish();
        return;
    }
    if (_owner->hasArrived(_approachPoint)) {
        _arrived = true;
        _owner->flipX(_fixedTarget->getUnit()->getPosition().x < _owner->getPosition().x);
        playDevour();
        return;
    }
    _owner->moveTowards(_approachPoint, 0.0f);
}

void BQSkillUnitDevour::playDevour()
{
    if (_owner == nullptr) return;
    if (_ownerUnit != nullptr) {
        _ownerUnit->stopAnimations();
    } else {
        _owner->stopAllActions();
    }
    _owner->runAction(engine::Spawn::createWithTwoActions(
        createOwnerAnimate(BQUtils::getValue(_settings, "animation_start").asString()),
        BQUtils::delayedCallback(bindCallback([this] { act(); }), _actionTime)));
}

void BQSkillUnitDevour::execAction()
{
    // The victim is held past the finish, which may let go of the target.
    BQTarget* target = _fixedTarget;
    if (target != nullptr) target->retain();
    // The skill ends before the kill, so the owner is already heading back when the victim dies.
    // The retained target is read only afterwards, and with no unit or a dead one there is neither
    // kill nor heal.
    finish();
    BQUnit* victim = target != nullptr ? target->getUnit() : nullptr;
    if (victim != nullptr && !victim->isDead()) {
        BQSkillTrace::recordOn(this, "devoured", victim);
        victim->kill(false, true, BQUnit::DamageCallback());
        if (_ownerUnit != nullptr) _ownerUnit->heal(_healingPoints);
    }
    if (target != nullptr) target->release();
}

void BQSkillUnitDevour::finish()
{
    BQSkill::finish();
    // Reset so that the next run walks to its victim again.
    _arrived = false;
    if (_ownerUnit != nullptr) _ownerUnit->returnToPath(25, 0, false, 100, false, false);
}

bool BQSkillUnitDevour::tryAbort()
{
    finish();
    return true;
}
