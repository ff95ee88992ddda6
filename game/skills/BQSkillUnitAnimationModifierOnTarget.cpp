/*
 * Casts modifiers on a single target. canExecute has the base class look for one, using the range
 * test of isValidTarget, and execAction works on the fixed target held since then. Because the
 * target can move or die during the cast, it is checked for life and then for validity once more
 * before the modifiers go on.
 */
#include "game/skills/BQSkillUnitAnimationModifierOnTarget.h"

#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

bool BQSkillUnitAnimationModifierOnTarget::canExecute()
{
    return BQSkillUnitAnimation::canExecute() && findTargets();
}

void BQSkillUnitAnimationModifierOnTarget::execAction()
{
    if (_fixedTarget != nullptr && _fixedTarget->isAlive()) applyModifiersToUnit(_fixedTarget->getUnit());
}

bool BQSkillUnitAnimationModifierOnTarget::isValidTarget(BQUnit* unit)
{
    if (!BQSkillUnitAnimation::isValidTarget(unit) || _owner == nullptr) return false;
    return BQTarget::isAimInRangeBand(unit, _owner->getEffectivePosition(), 0.0f, static_cast<float>(getRange()));
}

bool BQSkillUnitAnimationModifierOnTarget::applyModifiersToUnit(BQUnit* unit)
{
    // A target that has left the range by now gets nothing, and false tells the caller so.
    if (!isValidTarget(unit)) return false;
    BQSkillTrace::recordOn(this, "modifier", unit);
    // When both keys are given, "modifiers" wins and "modifier" is not read.
    const char* key = BQUtils::hasValue(_settings, "modifiers") ? "modifiers" : "modifier";
    BQModifierFactory::getInstance()->applyModifiers(unit, BQUtils::getValue(_settings, key), _level, true,
                                                     BQArmy::kNoSource);
    return true;
}
