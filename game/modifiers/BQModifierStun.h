// BQModifierStun ("stun"): stops its unit while it lasts: no walking, skills or melee, optionally a wobble
// and a frozen pose. Stuns on one unit share its counters: the first in stops it, the last out frees it.
#pragma once

#include "game/modifiers/BQModifier.h"

class BQModifierStun : public BQModifier {
public:
    // The wobble's actions on the unit carry this tag, so whichever stun leaves last stops the one the first
    // started.
    static constexpr int kWobbleTag = 0x57554e;

    // Refused (logged with "ERROR: ") on a target that is not a unit; otherwise the base init, then
    // "rotate_unit" (true), "pause_unit" and "first_frame_walk" (false), then the stun.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The stun released, then the base removal; every way out passes here once.
    void remove() override;
    // Stun count + 1; the first stun cuts the melee links (but of block type 1 and fighting units), disables
    // the unit, cancels its skills and stops it; then the pause or the idle pose, and the wobble.
    virtual void applyStun();
    // What applyStun took, given back; the last stun out enables a living unit that nothing else holds.
    virtual void releaseStun();

    bool rotatesUnit() const { return _rotateUnit; }
    bool pausesUnit() const { return _pauseUnit; }

protected:
    // What the first stun in does: the melee links cut (but of block type 1 and fighting units), the unit
    // disabled, its skills cancelled and its movement stopped.
    void stopUnit();

    bool _rotateUnit = true;
    bool _pauseUnit = false;
    bool _firstFrameWalk = false;
    // Between applyStun and releaseStun.
    bool _stunApplied = false;

private:
    // The rotation the unit holds once no wobble sways it: upright, or tilted by a flight it is on.
    float restingRotation() const;
    // 2.5 degrees over 0.333 s, then -5 and +5 degrees over 0.666 s each, forever.
    void startWobble();
};
