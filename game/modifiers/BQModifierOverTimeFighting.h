// BQModifierOverTimeFighting: the base of the over-time kinds that stack a factor on their unit, one stack a
// tick while it is in melee up to "total_ticks", and drop every stack at the first tick out of melee. The
// effect nodes grow and brighten with the stacks.
#pragma once

#include "game/modifiers/BQModifierOverTime.h"

class BQModifierOverTimeFighting : public BQModifierOverTime {
public:
    // The over-time init, then "multiplier_per_tick" and "total_ticks" at the initial level, and no stacks.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The stacks' factor taken off, then the base removal.
    void remove() override;
    // In melee: one stack more up to the cap (the old factor off, the new one on), the nodes a step larger
    // and brighter; out of melee: every stack off and a tick on every step until melee starts again.
    void onTick() override;
    // Puts the factor of the current stacks on the unit.
    virtual void applyMultiplier() {}
    // Takes the factor of the current stacks off the unit.
    virtual void removeMultiplier() {}

    // No stacks; the nodes at scale 0.6 and opacity 125; the steps per stack from the cap (none for a cap of
    // 0, which builds no stack).
    void resetStacks();
    // 1 + multiplier per tick x stacks.
    float getFactor() const;
    int getStacks() const { return _stacks; }
    int getTotalTicks() const { return _totalTicks; }

protected:
    float _multiplierPerTick = 0.0f;
    int _stacks = 0;
    int _totalTicks = 0;
    float _scaleStep = 0.0f;
    int _opacityStep = 0;
    bool _stacking = false;

private:
    // Every effect node fades and scales to its own values over the time.
    void tweenEffects(float duration, int opacityStep, float scaleStep, bool toFull);
};
