// BQSkillUnitAnimationHeroTankCannon ("hero_tank_cannon"): the tank's volley. The action repeats in loops
// with a looping sound faded out at the last one; the first action lays a row of damaging decals at fixed
// offsets from the tank, one after another.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkillUnitAnimation.h"

class BQSkillUnitAnimationHeroTankCannon : public BQSkillUnitAnimation {
public:
    // The animation base's keys, then "min_units", "decal", the two offset lists, "delay_decals" and sounds.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions and at least "min_units" qualifying enemies.
    bool canExecute() override;
    // The base test; with "range", the plain value (no range factor) from the tank's floor position.
    bool isValidTarget(BQUnit* unit) override;
    // The base's loop; the first loop starts the loop sound, the last fades it out and plays the end sounds.
    void playActionAnimation() override;
    // Only at the first action of an execution: the decals, "delay_decals" apart.
    void execAction() override;

    int getMinUnits() const { return _minUnits; }
    float getDecalDelay() const { return _decalDelay; }

    // Decals sit this far above the offset point.
    static constexpr float kDecalLift = 5.0f;

private:
    int _minUnits = 1;
    engine::ValueMap _decal;
    engine::ValueVector _decalPositions;
    engine::ValueVector _decalPositionsFlipped;
    float _decalDelay = 0.0f;
    engine::ValueMap _loopSound;
    engine::ValueMap _endSound;
};
