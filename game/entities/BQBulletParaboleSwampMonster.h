// BQBulletParaboleSwampMonster: the swamp monster's missile, a parabola whose kills feed the monster.
#pragma once

#include "game/entities/BQBulletParabole.h"

class BQBulletParaboleSwampMonster : public BQBulletParabole {
public:
    // The bullet's kill effects; a kill then heals the first soldier of the tower that hosts the source
    // through its "swamp_monster_carnivore" skill, when it has one.
    void applyKillEffects(BQUnit* unit, int damage) override;
};
