/*
 * Varies the look of a unit at rest. canExecute decides whether the unit is idle, and start
 * replays the idle animation, may turn the unit, and restarts the cooldown whether or not it
 * turned.
 */
#include "game/skills/BQSkillUnitPassiveIdleFlip.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillTrace.h"

using engine::ValueMap;

namespace {

constexpr float kFlipChance = 0.4f;
constexpr int kFreeFighting = 3;

} // namespace

bool BQSkillUnitPassiveIdleFlip::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _resetAngleAnimation = BQUtils::getValue(_settings, "reset_angle_animation").asBool();
    _doFlip = BQUtils::getBool(_settings, "do_flip", true);
    if (_ownerUnit != nullptr) _ownerUnit->setIdleFlipSkill(this);
    return true;
}

bool BQSkillUnitPassiveIdleFlip::canExecute()
{
    BQUnit* unit = _ownerUnit;
    if (unit == nullptr || unit->getWalkType() == BQUnit::kPathWalker) return false;
    if (!BQSkill::canExecute()) return false;
    // Melee is asked about only for block type kFreeFighting; for the other types having no
    // opponent is enough.
    if (!unit->isMoving() && unit->getOpponent() == nullptr &&
        (unit->getBlockType() != kFreeFighting || !unit->isInMelee())) {
        return true;
    }
    // A unit found busy here waits a whole cooldown again, rather than turning as soon as it comes
    // to rest.
    resetCooldown();
    return false;
}

void BQSkillUnitPassiveIdleFlip::start()
{
    if (_ownerUnit == nullptr) return;
    if (_resetAngleAnimation) {
        _ownerUnit->setIdleAnimationSuffix("");
        _ownerUnit->playIdleAnimation();
    }
    if (_doFlip && BQUtils::random01() < kFlipChance) {
        BQSkillTrace::record(this, "flip");
        _owner->flipX(!_owner->isFlippedX());
    }
    resetCooldown();
}
