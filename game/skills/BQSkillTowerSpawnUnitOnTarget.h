// BQSkillTowerSpawnUnitOnTarget ("spawn_unit_on_target"): a tower keeps up to "max_targets" summoned soldiers in
// play, each spawned beside an enemy in range and facing it.
#pragma once

#include "game/skills/BQSkill.h"

#include <string>

class BQSkillTowerSpawnUnitOnTarget : public BQSkill {
public:
    // The base init, then "unit_type"; a summoned soldier's death takes it off the tower's list.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base test, fewer soldiers than "max_targets", and enemies found in range.
    bool canExecute() override;
    // Sounds, cooldown and achievements of a start, then the action at once; the owner stays free.
    void start() override;
    // A soldier beside each found enemy, after its "modifier", until the tower has "max_targets".
    void execAction() override;
    // The base filter and within range of the tower's base.
    bool isValidTarget(BQUnit* unit) override;

    // One soldier beside the target's unit, on the side it faces, turned towards it.
    void spawnUnitBeside(BQTarget* target);

    const std::string& getUnitType() const { return _unitType; }

private:
    std::string _unitType;
};
