/*
 * Drops a parachute beside the owner when the skill's animation run finishes. canExecute requires
 * an owner at rest and a target in range, but the target only permits the drop: finish works out
 * start and landing from the owner's own position.
 */
#include "game/skills/BQSkillParachute.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/skills/BQParachute.h"
#include "game/skills/BQSkillTrace.h"

using engine::ValueMap;
using engine::Vec2;

bool BQSkillParachute::init(BQGameObject* owner, ValueMap settings)
{
    return BQSkillUnitAnimation::init(owner, std::move(settings));
}

bool BQSkillParachute::canExecute()
{
    if (!BQSkill::canExecute()) return false;
    if (_ownerUnit != nullptr && _ownerUnit->isMoving()) return false;
    return findTargets();
}

bool BQSkillParachute::isValidTarget(BQUnit* unit)
{
    if (!BQSkill::isValidTarget(unit) || _owner == nullptr) return false;
    const float range = static_cast<float>(BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "range")));
    // The range is looked up at the current level on each call, and the band starts at 0, so there
    // is no minimum distance.
    return BQTarget::isAimInRangeBand(unit, _owner->getEffectivePosition(), 0.0f, range);
}

void BQSkillParachute::finish()
{
    if (_owner != nullptr) {
        const Vec2 origin = _owner->getPosition();
        const bool flipped = _owner->isFlippedX();
        const ValueMap& hatch = BQUtils::getValue(_settings, "spawn_position").asValueMap();
        const Vec2 offset = BQUtils::getVec2(BQUtils::getValue(hatch, flipped ? "position_flipped" : "position").asValueMap());
        const ValueMap& trooper = BQUtils::getValue(_settings, "paratrooper").asValueMap();
        // The landing point ignores the hatch offset: from an owner at (100, 50), an offset of
        // (10, 40) and a height of 30 start the parachute at (110, 90) and land it at (100, 80).
        const Vec2 landing = origin + Vec2(0.0f, BQUtils::getValue(trooper, "height").asFloat());
        BQParachute* parachute = BQParachute::create(trooper, origin + offset, landing, flipped, _owner->getArmyType());
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        if (parachute != nullptr && scene != nullptr) {
            BQSkillTrace::record(this, "drop");
            scene->addToTop(parachute, 0);
        }
    }
    // Runs even when nothing was dropped, so the skill ends in every case.
    BQSkill::finish();
}
