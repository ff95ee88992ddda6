/*
 * Adds a chance to the skills of a target and its units, recording per skill what really changed
 * so that removal can reverse it.
 */
#include "game/modifiers/BQModifierMissChance.h"

#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkill.h"

void BQModifierMissChance::applyMissChance(float chance)
{
    if (_target == nullptr) return;
    for (BQSkill* skill : _target->getSkills()) addTo(skill, nullptr, chance);
    for (BQUnit* unit : _target->getUnits()) {
        for (BQSkill* skill : unit->getSkills()) addTo(skill, unit, chance);
    }
}

void BQModifierMissChance::addTo(BQSkill* skill, BQGameObject* otherOwner, float chance)
{
    // Example: a skill at 0.9 given 0.3 stops at 1, so about 0.1 is recorded; taking off 0.3 would
    // leave 0.7.
    const float before = skill->getMissChance();
    skill->addMissChance(chance);
    _changed.add(skill, otherOwner, skill->getMissChance() - before);
}

void BQModifierMissChance::removeMissChance(float /*chance*/)
{
    _changed.undo([](BQSkill* skill, float made) { skill->addMissChance(-made); });
}
