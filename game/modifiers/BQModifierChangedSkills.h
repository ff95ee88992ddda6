// BQModifierChangedSkills: the skills a modifier changed, each with the change made, so that removal takes
// back exactly that from exactly those skills, whatever joined or left the lists since.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkill.h"

#include <functional>
#include <vector>

class BQModifierChangedSkills {
public:
    // The skill and its owner are kept alive; an owner that is the modifier's target is passed as null (the
    // target holds the modifier, and outlives it).
    void add(BQSkill* skill, BQGameObject* otherOwner, float change);
    // Each kept skill whose owner is still in the level, latest first, with its change; then all are let go.
    void undo(const std::function<void(BQSkill*, float)>& takeBack);
    bool empty() const { return _skills.empty(); }

private:
    engine::Vector<BQSkill*> _skills;
    std::vector<BQGameObject*> _owners;
    std::vector<float> _changes;
    engine::Vector<BQGameObject*> _keptOwners;
};
