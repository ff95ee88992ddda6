// BQSkillHeroDianyunElectricSonRange ("dianyun_son_range"): the storm hero's summoned son shoots a set number
// of times, then stops and lets its lifetime run out shortly after the last shot.
#pragma once

#include "game/skills/BQSkillUnitAnimationRange.h"

class BQSkillHeroDianyunElectricSonRange : public BQSkillUnitAnimationRange {
public:
    static constexpr const char* kKey = "dianyun_son_range";
    // The son leaves this long after its last shot.
    static constexpr float kLeaveDelay = 1.5f;

    // The base's shot; the last one (bullets to death 1 or less before it) stops the skill and starts the
    // son's "lifetime" over at kLeaveDelay.
    void shoot(engine::ValueMap description, BQTarget* target) override;

    int getBulletsToDeath() const { return _bulletsToDeath; }
    void setBulletsToDeath(int bullets) { _bulletsToDeath = bullets; }

private:
    int _bulletsToDeath = 0;
};
