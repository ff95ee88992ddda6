// BQSkillUnitAnimationHeroTankGroundSlam ("hero_tank_ground"): the tank slams the ground when an enemy walks
// the paths next to it, dropping a damaging ground object (the "decal") at its feet.
#pragma once

#include "engine/foundation/Value.h"
#include "game/app/bqDataPath.h"
#include "game/gameplay/BQTarget.h"
#include "game/skills/BQSkillUnitAnimation.h"

#include <vector>

class BQSkillUnitAnimationHeroTankGroundSlam : public BQSkillUnitAnimation {
public:
    // The animation base's keys, then "max_nodes", "decal" and "sound_impact".
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions, then the nearest node of every path beside the tank and an enemy near one of them.
    bool canExecute() override;
    // The decal at the tank's feet, aimed at the enemy found.
    void execAction() override;
    // The base test, then the enemy's place 0.7 s ahead within "max_nodes" of the tank's node on its path.
    bool isValidTarget(BQUnit* unit) override;

    int getMaxNodes() const { return _maxNodes; }
    const std::vector<bqDataPath>& getNearNodes() const { return _nearNodes; }

    // How far ahead an enemy's walk is judged: as far as aimers look.
    static constexpr float kLookAhead = BQTarget::kLookAhead;
    // The reach of the search for the tank's node on each path.
    static constexpr float kNodeRange = 25.0f;

private:
    int _maxNodes = 0;
    engine::ValueMap _decalSettings;
    engine::ValueMap _impactSound;
    std::vector<bqDataPath> _nearNodes;
};
