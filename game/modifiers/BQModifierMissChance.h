// BQModifierMissChance ("miss_chance"): "miss_chance" for the level added to the miss chance of every skill
// of its target and of its owned units.
#pragma once

#include "game/modifiers/BQModifierChangedSkills.h"
#include "game/modifiers/BQModifierLevelledFactor.h"

class BQModifierMissChance : public BQModifierLevelledFactor {
public:
    // Every skill of the target, then of its owned units; the chance stays within 0..1, so each skill keeps
    // the change actually made.
    void applyMissChance(float chance);
    // Exactly those changes taken off those skills; skills of units gone from the level are skipped.
    void removeMissChance(float chance);

protected:
    const char* factorKey() const override { return "miss_chance"; }
    void putFactorOn(float factor) override { applyMissChance(factor); }
    void takeFactorOff(float factor) override { removeMissChance(factor); }

private:
    void addTo(BQSkill* skill, BQGameObject* otherOwner, float chance);

    BQModifierChangedSkills _changed;
};
