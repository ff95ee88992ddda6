// BQCOAddModifier: an aura with no picture of its own: at once and then every "tick_time" it puts its
// modifiers on the units of a side (inside its ellipse, standing or not flying when asked); when its
// "duration" ends it may take them off every unit again, and it leaves.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQUnit;

class BQCOAddModifier : public BQCommonObject {
public:
    // The common init, then the end after "duration" and the first tick. A single "modifiers" map is kept
    // as a one-entry list.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // "duration" for the level.
    void loadLevelSettings() override;

    // Every unit of the side off its path's margins and targetable, then the next tick after "tick_time"
    // (one tick a frame at most).
    void applyTick();
    // The modifiers on the unit when it qualifies.
    void applyToUnit(BQUnit* unit);
    // Whether an aura of these settings (its commons entry resolved) put at the point would reach a unit
    // now: the test of its first tick, without making it.
    static bool reachesAnyUnit(const engine::ValueMap& settings, const engine::Vec2& point);
    // With "modifiers_removed_by_object", the listed modifiers come off every unit of both sides; then the
    // aura leaves.
    void onDurationEnd();

    int getTargetArmy() const { return _targetArmy; }

private:
    int _targetArmy = 0;
};
