// BQModifierUnitSkillData ("unit_skill_data"): while attached, the cooldowns of the unit's skills named in
// "skills" times their "cooldown_multiplier", fixed at the level the modifier was made with.
#pragma once

#include "game/modifiers/BQModifierUnitChange.h"

class BQModifierUnitSkillData : public BQModifierUnitChange {
public:
    // Units only; an entry whose multiplier is 0 at the level refuses the whole modifier (removal divides by
    // it).
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The base, then each entry's multiplier for the level written over its list in the working settings:
    // later levels keep it.
    void loadLevelData(int level) override;
    // Each entry with a multiplier, in list order: its skill's cooldown factor multiplied, or divided back.
    void applyChange() override;
    void revertChange() override;

private:
    void scaleCooldowns(bool divide);
};
