// BQSkillTargetTowerAnimationModifier: an animated unit skill whose action puts its modifier on the nearest
// valid towers (or towers in random order), with a decal beside its owner.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkillUnitAnimation.h"

class BQTower;

class BQSkillTargetTowerAnimationModifier : public BQSkillUnitAnimation {
public:
    // The animated skill's init, then "max_towers" (1 when absent) and the decal's "offset".
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions and one valid tower of the target army.
    bool canExecute() override;
    // The decal, the experience, then the modifier on up to "max_towers" valid towers.
    void execAction() override;

    // A valid target object within the raw "range" of the owner, when "range" is given.
    virtual bool isValidTower(BQTower* tower);

    // The modifier on a valid tower; whether it was valid.
    bool applyModifierToTower(BQTower* tower);
    int getMaxTowers() const { return _maxTowers; }

protected:
    int towerArmy() const;

    int _maxTowers = 1;
    engine::Vec2 _decalOffset;
};
