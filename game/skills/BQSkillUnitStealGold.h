// BQSkillUnitStealGold: the gold dropper plays its gold animation a number of times, each pass adding gold to the
// player's counter, then plays its entrance backwards and leaves the level.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkill.h"

class BQSkillUnitStealGold : public BQSkill {
public:
    // The base init, then the coin sound ("coin_sound", empty when absent).
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // "loop_times" passes of "gold", each adding "gold_per_loop" with the coin sound; then "spawn" backwards
    // (forwards when it cannot be reversed) and the owner leaves.
    void start() override;

private:
    void addPassGold();
    void leave();

    engine::ValueMap _coinSound;
};
