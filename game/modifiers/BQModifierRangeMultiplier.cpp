/*
 * Multiplies the range factor of main skills and records each change, so that removal works from
 * the record and doesn't gather the skills again.
 */
#include "game/modifiers/BQModifierRangeMultiplier.h"

#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkill.h"

void BQModifierRangeMultiplier::applyMultiplier(float factor)
{
    if (_target == nullptr) return;
    if (BQSkill* skill = _target->getMainSkill()) {
        skill->multiplyRangeFactor(factor);
        _changed.add(skill, nullptr, factor);
    }
    for (BQUnit* unit : _target->getUnits()) {
        BQSkill* skill = unit->getMainSkill();
        if (skill == nullptr) continue;
        skill->multiplyRangeFactor(factor);
        _changed.add(skill, unit, factor);
    }
}

void BQModifierRangeMultiplier::removeMultiplier(float /*factor*/)
{
    // Divides by the recorded factor and ignores the argument, so a different value passed at
    // removal can't leave a remainder.
    _changed.undo([](BQSkill* skill, float factor) { skill->divideRangeFactor(factor); });
}
