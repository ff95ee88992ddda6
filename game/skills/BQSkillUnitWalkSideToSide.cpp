/*
 * Paces the owner to and fro around its place. The vector is fixed once in init, canExecute waits
 * until the unit stands at its target with no live opponent, and start sends it one vector away
 * and turns the sign round for the next walk. As start does not go through the base start or
 * finish, it restarts the cooldown itself.
 */
#include "game/skills/BQSkillUnitWalkSideToSide.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::Vec2;

bool BQSkillUnitWalkSideToSide::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    const Value& vector = BQUtils::getValue(_settings, "move_vector");
    const int rx = BQUtils::getInt(_settings, "move_vector_random_x", 0);
    const int ry = BQUtils::getInt(_settings, "move_vector_random_y", 0);
    // Rolled once, so both ways are equally long: a vector of (40, 0) with a random x of 10 gives
    // an x from 30 to 50 for good.
    _moveVector = (vector.getType() == Value::Type::MAP ? BQUtils::getVec2(vector.asValueMap()) : Vec2()) +
                  Vec2(static_cast<float>(BQUtils::randomInt(-rx, rx)), static_cast<float>(BQUtils::randomInt(-ry, ry)));
    _side = BQUtils::randomInt(0, 1) == 1;
    _remainingCooldown = BQUtils::randomUniform(0.0f, getEffectiveCooldown());
    return true;
}

bool BQSkillUnitWalkSideToSide::canExecute()
{
    return BQSkill::canExecute() && _ownerUnit != nullptr && _owner->isEnabled() && !_ownerUnit->isMoving() &&
           !_ownerUnit->hasLiveOpponent() && _owner->isAtMoveTarget();
}

void BQSkillUnitWalkSideToSide::start()
{
    if (_ownerUnit == nullptr) return;
    // Measured from where the owner stands now: with (40, 0) it goes from x 100 to 140, then back
    // to 100.
    const Vec2 rally = _owner->getPosition() + _moveVector * (_side ? -1.0f : 1.0f);
    BQSkillTrace::record(this, _side ? "back" : "forth");
    _owner->setMoveTarget(rally);
    _ownerUnit->moveToPosition(rally);
    _side = !_side;
    resetCooldown();
}
