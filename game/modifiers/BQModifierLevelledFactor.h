// BQModifierLevelledFactor: a modifier that scales one number of its target by a factor read for its level;
// each load of level data takes the old factor off before the new one goes on, and removal takes it off.
#pragma once

#include "game/modifiers/BQModifier.h"

class BQModifierLevelledFactor : public BQModifier {
public:
    // The base, then the factor for the level: a changed factor replaces the one on the target. A factor of 0
    // puts nothing on, so nothing is ever divided by it.
    void loadLevelData(int level) override;
    // The factor taken off, then the base removal.
    void remove() override;

    float getFactor() const { return _factor; }

protected:
    // The pristine settings key the factor is read from.
    virtual const char* factorKey() const { return "multiplier"; }
    // The kind's change made, and taken back exactly.
    virtual void putFactorOn(float factor) = 0;
    virtual void takeFactorOff(float factor) = 0;

    float _factor = 0.0f;
};
