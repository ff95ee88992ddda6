// BQSkillTowerRangeObject: a tower's passive that places a level object under an enemy in reach whenever
// its cooldown allows, at once and without becoming the tower's current skill.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkillTowerInstantPassive.h"

class BQCommonObject;

class BQSkillTowerRangeObject : public BQSkillTowerInstantPassive {
public:
    ~BQSkillTowerRangeObject() override;

    // The base init; the level's "range".
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The "object" resolved for the skill's level, with that level in it, then spawnObject.
    void execAction() override;
    // The base conditions; where the unit will be 0.7 s ahead inside the range band round the tower's base.
    bool isValidTarget(BQUnit* unit) override;

    // The object at the target's node floor centre, in the gameplay layer its "layer" names: the fixed
    // target, else the first listed one; nothing without either.
    virtual BQCommonObject* spawnObject(const engine::ValueMap& config);
};
