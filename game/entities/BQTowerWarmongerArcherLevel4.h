// BQTowerWarmongerArcherLevel4: the last archer tower of its line, which also sells "stun": each level bought
// makes the tower's great boomerang and every archer's arrows carry a stun whose chance grows with the level.
#pragma once

#include "game/entities/BQTower.h"

#include <string>

class BQTowerWarmongerArcherLevel4 : public BQTower {
public:
    // n bought for "stun", the base count otherwise.
    int getSkillUpgradeCount(const std::string& id) override;
    // "stun" from the "range_on_unit" skill's "cost_stun", "max_level_stun" and "upgrade_stun_sound"; the
    // base data otherwise.
    engine::ValueMap readLevelData(const std::string& skillId) override;
    // "stun": one more level on "forward_big_boomerang" and each owned archer's "range_unit"; the base
    // upgrade otherwise.
    void upgradeSkill(const std::string& skillId) override;

    // The projectile's "modifier" becomes the "modifier_stun" list, its second entry at the chance of the
    // level bought. A skill without a list of at least two entries is left as it is, with an error line.
    void applyStunUpgrade(BQSkill* skill);

    int getStunLevel() const { return _stunLevel; }

private:
    int _stunLevel = 0;
};
