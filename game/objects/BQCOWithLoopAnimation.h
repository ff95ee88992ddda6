// BQCOWithLoopAnimation: a timed area effect (a pool, a fire, a cursed patch): an optional start animation,
// then a loop for its duration that may put modifiers on the units in its range at the start and at every
// tick, spawn effects at the start and on a tick, and turn a sprite; at the end an end animation or a fade,
// the looping sound fading with it, and it leaves.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/objects/BQCommonObject.h"

#include <string>

class BQUnit;

class BQCOWithLoopAnimation : public BQCommonObject {
public:
    // The common init, then the picture, the start (animation, or the loop at once), the fields and the
    // start modifier; false only when the common init refuses.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // "duration" and, when present, "max_units" for the level.
    void loadLevelSettings() override;

    // "modifier_init" on at most "max_units" (else 1) qualifying units.
    virtual void applyInitModifiers();
    // The tick chain, when there is a "modifier_tick".
    virtual void startModifierTicks();
    // The description under the key on the unit when it qualifies (not an excluded hero, not a refused
    // flyer, its point inside the range ellipse); its "damage" times the damage multiplier where
    // "apply_damage_multiplier" asks. True when handed to the modifier factory.
    virtual bool applyModifierToUnit(BQUnit* unit, const std::string& modifierKey);
    // "modifier_tick" on at most "max_units" (0: every) qualifying unit, then the next tick.
    virtual void tickModifiers();
    // The next tick after the tick time (one a frame at most).
    virtual void scheduleModifierTick();

    // The loop: its end after "duration", "run" for ever after "delay", the turning sprite, the ticks and the
    // effects.
    void goLoop();
    void playStartAnimation();
    void startLoopAtOnce();
    // The end-with-loop effects go; then the end animation, or the fade, or the removal at once.
    void finishLoop();
    // An effect description at the object's position plus its "position", on its own "layer"; kept for the
    // end of the loop when its "end_with_loop" says so.
    void playLoopFx(const engine::ValueMap& description);
    // "fx_tick" now and again every "tick_fx_time".
    void tickFx();

    const engine::Vector<BQCommonObject*>& getEndWithLoopObjects() const { return _endWithLoop; }
    // The range's centre: the position plus "target_center_adjust".
    engine::Vec2 getRangeCentre() const { return getPosition() + _centreOffset; }

protected:
    int _targetArmy = 0;
    engine::Vec2 _centreOffset;
    bool _measureAtHitPoint = false;
    float _tickTime = 0.0f;
    engine::Vector<BQCommonObject*> _endWithLoop;
    int _unitLimit = 0;
};
