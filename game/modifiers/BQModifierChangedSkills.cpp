/*
 * Records skills, owners and changes in parallel lists, where one index stands for one change, and
 * undo walks them backwards.
 */
#include "game/modifiers/BQModifierChangedSkills.h"

#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkill.h"

void BQModifierChangedSkills::add(BQSkill* skill, BQGameObject* otherOwner, float change)
{
    _skills.pushBack(skill);
    _owners.push_back(otherOwner);
    _changes.push_back(change);
    // This list is what retains an owner; _owners also holds the nulls, so that the indexes match.
    if (otherOwner != nullptr) _keptOwners.pushBack(otherOwner);
}

void BQModifierChangedSkills::undo(const std::function<void(BQSkill*, float)>& takeBack)
{
    // Emptying the members before the calls means a second undo finds nothing.
    const engine::Vector<BQSkill*> skills = _skills;
    const std::vector<BQGameObject*> owners = _owners;
    const std::vector<float> changes = _changes;
    const engine::Vector<BQGameObject*> kept = _keptOwners;
    _skills.clear();
    _owners.clear();
    _changes.clear();
    _keptOwners.clear();
    for (std::size_t i = owners.size(); i-- > 0;) {
        if (owners[i] != nullptr && owners[i]->isRemoved()) continue;
        takeBack(skills.at(static_cast<ssize_t>(i)), changes[i]);
    }
}
