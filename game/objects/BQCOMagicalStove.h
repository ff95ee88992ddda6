// BQCOMagicalStove: a stove the player fires with a tap once it has cooled down: it absorbs the enemies in
// its range, each dying at once for a multiplied reward and sending its soul into the stove, and pays out a
// coin per soul a second later.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQUnit;

class BQCOMagicalStove : public BQCOTouch {
public:
    // The touchable init, then no souls and the first cooldown (taps off).
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // The range always shows; with a valid enemy in range the stove shoots: "fx", up to "max_targets"
    // enemies absorbed in the enemy list's order, the coins 1 s later, then the cooldown after "shoot".
    void onTouch() override;

    // "cooldown" for ever, taps off, and ready after "cooldown" whole seconds.
    void startCooldown();
    // Taps on, "ready" for ever.
    void becomeReady();
    // The range's ellipse flashing on the decals layer.
    void showRange();
    // Living, no boss, not immortal, inside the range around the stove.
    bool isValidTarget(BQUnit* unit) const;
    // A valid enemy pays "gold_factor" times its gold as it explodes with "fx_magical_stove_soul"; its soul
    // flies "proyectile_action_time" later. False for any other.
    bool absorbUnit(BQUnit* unit);
    // The "proyectile" bullet from the point to the stove's "proyectile_destination", in the top layer.
    void shootSoul(const engine::Vec2& start);
    // One coin per absorbed enemy, "coin_delay" apart; the count starts again from 0.
    void payCoins();

    int getAbsorbedCount() const { return _absorbed; }

private:
    int _absorbed = 0;
};
