// BQModifierOverTimeDamageReceivedMultiplier ("overtime_damage_received_mult"): the damage its unit takes
// grows by "multiplier_per_tick" a tick, whatever the unit does, up to "total_ticks" ticks; all of it goes
// at removal, and a unit gone by then may leave "object_on_death" where it stood.
#pragma once

#include "game/modifiers/BQModifierOverTime.h"

class BQModifierOverTimeDamageReceivedMultiplier : public BQModifierOverTime {
public:
    // The over-time init, no tick done yet.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The base values, then "multiplier_per_tick" and "total_ticks" for the level, each when present.
    void loadLevelData(int level) override;
    // Below the cap: one step more on the unit's received-damage factor.
    void onTick() override;
    // A gone unit (inactive or at 0 health) leaves "object_on_death"; exactly the added steps come off;
    // then the base removal.
    void remove() override;
    // "object_on_death" over the commons at the modifier's level, of the player's army, built where the
    // target stands (aimed at that spot) and added to its layer.
    void spawnObjectOnDeath();

    int getTicksDone() const { return _ticksDone; }

private:
    float _multiplierPerTick = 0.0f;
    int _ticksDone = 0;
    int _totalTicks = 0;
    // What the ticks put on the unit, so exactly that comes off.
    float _added = 0.0f;
};
