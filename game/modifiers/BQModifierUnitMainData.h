// BQModifierUnitMainData ("unit_extra_data"): while attached, a unit's armour, speed, walk animations, the
// level of one of its skills and its immortality changed as its settings say, each part only when its key
// is present; all taken back at removal in the same order.
#pragma once

#include "game/modifiers/BQModifierUnitChange.h"

#include <string>

class BQModifierUnitMainData : public BQModifierUnitChange {
public:
    // Units only, and a "speed_factor" of 0 for the level is refused (removal divides by it).
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The base, then "gain_armor" and "speed_factor" for the level into the working settings.
    void loadLevelData(int level) override;
    // "gain_armor" (keeping the change actually made), "speed_factor", "animation_walk_prefix" (the facing
    // cleared so the next walk picks its animation anew), "change_skill_level", "immortal".
    void applyChange() override;
    void revertChange() override;

    int getArmorChange() const { return _armorChange; }

private:
    int _armorChange = 0;
    // The factor the speed was multiplied by; 1 when none.
    float _speedFactor = 1.0f;
    bool _skillLevelChanged = false;
    int _savedSkillLevel = 0;
    std::string _savedWalkPrefix;
    bool _savedImmortal = false;
};
