/*
 * Counts down the remaining shots after each base shot and, on the last, hands the owner's end to
 * its "lifetime" skill.
 */
#include "game/skills/heroes/BQSkillHeroDianyunElectricSonRange.h"

#include "engine/foundation/Log.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkillTrace.h"

void BQSkillHeroDianyunElectricSonRange::shoot(engine::ValueMap description, BQTarget* target)
{
    BQSkillUnitAnimationRange::shoot(std::move(description), target);
    // Holds the count ahead of this shot: set to 2, the first shot sees 2 and returns, the second
    // sees 1 and ends the skill.
    const int before = _bulletsToDeath--;
    if (before > 1 || _owner == nullptr) return;
    BQSkillTrace::record(this, "spent");
    setDummy(true);
    BQSkill* lifetime = _owner->getSkillByKey("lifetime");
    if (lifetime == nullptr) {
        engine::log("ERROR: skill %s: its owner has no lifetime to end it", getId().c_str());
        return;
    }
    lifetime->setCooldown(kLeaveDelay);
    lifetime->resetCooldown();
}
