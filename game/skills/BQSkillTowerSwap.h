// BQSkillTowerSwap: the base of tower skills that must outlive their tower; a tower being replaced (built on,
// upgraded or sold) tells each of them the tower that takes its place.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillTowerSwap : public BQSkill {
public:
    // The base init; then the skill is manual only and joins its tower's list of swap skills.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The owner tower is being replaced by newTower, which already stands in the level.
    virtual void onTowerReplaced(BQTower* newTower) = 0;
};
