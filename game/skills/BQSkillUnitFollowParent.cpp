/*
 * Steers the owner towards a moving aim next to its leader, one step per update. While the owner
 * is farther off than the arrival distance it walks; once there it draws a new wander offset,
 * which shifts the aim for the next update and sets it walking again. If a pet leader's owner is
 * moving meanwhile, the follower switches to its returning movement and goes back to its own on
 * arrival. The leader skill is set from outside, and until then update() does nothing.
 */
#include "game/skills/BQSkillUnitFollowParent.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQMovementFactory.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillUnitPet.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQSkillUnitFollowParent::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    const Value& position = BQUtils::getValue(_settings, "position");
    // Without a map here the offset stays as it was, zero by default, and the place is the
    // leader's own floor position.
    if (position.getType() == Value::Type::MAP) _position = BQUtils::getVec2(position.asValueMap());
    _wanderRadius = BQUtils::getValue(_settings, "offset").asInt();
    _wanderOffset = Vec2();
    _returning = false;
    if (_owner != nullptr) _owner->setFollowParentSkill(this);
    return true;
}

BQUnit* BQSkillUnitFollowParent::getParentUnit() const
{
    return _leaderSkill != nullptr ? dynamic_cast<BQUnit*>(_leaderSkill->getOwner()) : nullptr;
}

Vec2 BQSkillUnitFollowParent::getAim() const
{
    BQGameObject* leader = _leaderSkill != nullptr ? _leaderSkill->getOwner() : nullptr;
    // With no leader the aim is the owner's own position, so the distance to it is zero.
    if (leader == nullptr) return _owner != nullptr ? _owner->getPosition() : Vec2();
    return leader->getFloorPosition() + _position + _wanderOffset;
}

void BQSkillUnitFollowParent::update(float dt)
{
    // The base update is not called, so the time step has to be stored here.
    _deltaTime = dt;
    // Without a leader there is no one to follow.
    if (_owner == nullptr || _leaderSkill == nullptr || _leaderSkill->getOwner() == nullptr) return;
    // A fight or a running skill comes first: following pauses and picks up from wherever the
    // owner then stands.
    if (_ownerUnit != nullptr && _ownerUnit->isFighting(false)) return;
    if (_owner->isExecutingSkill()) return;
    const Vec2 aim = getAim();
    if (_owner->getPosition().distance(aim) > kArrivalDistance) {
        auto* pet = dynamic_cast<BQSkillUnitPet*>(_leaderSkill);
        // The _returning test makes the switch happen once per catch-up, not a new movement object
        // on each update.
        if (pet != nullptr && pet->isOwnerMoving() && !_returning) startReturning();
        _owner->moveTowards(aim, 0.0f);
        if (_ownerUnit != nullptr) _ownerUnit->updateShadowPosition();
        return;
    }
    // An angle between pi and 2 pi has a sine of zero or less, so the wander point is never above
    // the place itself. A draw of 20 at 1.5 pi gives about (0, -20), straight below it.
    const float angle = BQUtils::randomFloat(static_cast<float>(M_PI), static_cast<float>(2.0 * M_PI));
    _wanderOffset = Vec2(BQUtils::randomFloat(0.0f, static_cast<float>(_wanderRadius)), 0.0f).rotateByAngle(Vec2(), angle);
    if (_returning && BQUtils::hasValue(_settings, "move_type_returning")) stopReturning();
}

void BQSkillUnitFollowParent::startReturning()
{
    if (_owner == nullptr) return;
    const Value& movement = BQUtils::getValue(_settings, "move_type_returning");
    // Without a map the owner keeps its present movement, but still counts as returning.
    if (movement.getType() == Value::Type::MAP) {
        _owner->setMovement(BQMovementFactory::getInstance()->create(_owner, movement.asValueMap()));
    }
    _returning = true;
}

// Has no null test of its own for the owner; update() has made that test before it calls.
void BQSkillUnitFollowParent::stopReturning()
{
    const Value& own = BQUtils::getValue(_owner->getSettings(), "move_type");
    _owner->setMovement(own.getType() == Value::Type::MAP
                            ? BQMovementFactory::getInstance()->create(_owner, own.asValueMap())
                            : nullptr);
    _returning = false;
}
