/*
 * Carries a passive skill from check to effect without a running phase. canExecute() leaves the
 * targets it found for act(), which start() calls last, after the cooldown has restarted.
 */
#include "game/skills/BQSkillTowerInstantPassive.h"

#include "game/app/BQUtils.h"
#include "game/progress/BQGameAchievements.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;

BQSkillTowerInstantPassive::~BQSkillTowerInstantPassive() = default;

bool BQSkillTowerInstantPassive::canExecute()
{
    // The target search comes last, so it is skipped while the base conditions fail.
    return BQSkill::canExecute() && findTargets();
}

void BQSkillTowerInstantPassive::start()
{
    if (_owner == nullptr) return;
    BQSkillTrace::record(this, "start");
    playSounds(_soundStart);
    _hitTargets.clear();
    resetCooldown();
    resetSkillsOnStart();
    const Value& achievements = BQUtils::getValue(_settings, "achievements_on_start");
    if (achievements.getType() != Value::Type::NONE) BQGameAchievements::getInstance()->addProgress(achievements, 1);
    act();
}
