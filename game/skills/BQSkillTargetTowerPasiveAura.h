// BQSkillTargetTowerPasiveAura: a passive aura of a tower: every cooldown its modifier goes on the towers in
// range, without an animation and without becoming the current skill; on request it marks the towers its
// next level would cover.
#pragma once

#include "game/skills/BQSkill.h"

class BQTower;

class BQSkillTargetTowerPasiveAura : public BQSkill {
public:
    // The base init, then "max_towers" (no limit when absent).
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions and one tower in the aura.
    bool canExecute() override;
    // Only the cooldown and the modifier on the towers in the aura: the owner's current skill is left alone.
    void start() override;
    // The marker modifier on the towers the next level's range would cover.
    void refreshAura() override;

    // A valid target object, not the skill's own tower with "exclude_me", within the skill's range.
    virtual bool isTowerInAura(BQTower* tower);

    bool applyAura(BQTower* tower);
    bool isTowerInNextLevelAura(BQTower* tower);
    bool showAffectedTower(BQTower* tower);

private:
    bool isTowerInRange(BQTower* tower, int range);
    int towerArmy() const;

    int _maxTowers = 0;
};
