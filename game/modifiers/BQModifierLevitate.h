// BQModifierLevitate ("levitate"): lifts a unit 14 points off the ground, tilted, bobbing slowly, out of
// play and out of harm's way, its shadow left on the ground; when it ends the unit comes down over 1 s and
// only then is the modifier taken off.
#pragma once

#include "game/modifiers/BQModifier.h"

class BQModifierLevitate : public BQModifier {
public:
    // The lift's and the landing's actions (on the unit's schedule node and on its shadow) carry this tag.
    static constexpr int kFloatTag = 0x4c4556;

    BQModifierLevitate() = default;
    ~BQModifierLevitate() override;

    // Refused (logged with "ERROR: ") on a target that is not a unit; otherwise the base init and the lift.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // Asks for the landing at the end of the current rise or bob. A dead or departed unit cannot land: its
    // shadow comes back to it and the modifier goes at once.
    void remove() override;

    void startLevitation();
    // One more bob, or the descent once the landing was asked for.
    void floatStep();
    // Back in play, the shadow under the unit again, then off the unit.
    void land();

    bool isEnding() const { return _ending; }
    bool pausesUnit() const { return _pauseUnit; }
    // Between the lift and the landing (or the unit's end).
    bool isFloating() const { return _floating; }
    // The tilt the flight holds the unit at, in degrees: the lift's from its start to its descent, else 0.
    float getTilt() const;

private:
    // The holds of the lift given back; the shadow back on the unit.
    void releaseHolds();
    void returnShadow();
    void stopFloatActions();

    bool _pauseUnit = false;
    bool _ending = false;
    bool _floating = false;
    bool _descending = false;
    float _tilt = 0.0f;
    bool _shadowLifted = false;
    // The share added to the unit's received-damage steps that brings its factor to 0.
    float _damageSteps = 0.0f;
};
