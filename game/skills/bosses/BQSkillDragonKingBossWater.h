// BQSkillDragonKingBossWater ("dragon_king_boss_water"): awake only in the waves of "enable_on_waves"; at
// its action moment the sea dragon throws a water projectile onto one of its "target_nodes" at random.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkillUnitAnimation.h"

#include <vector>

class BQDragonKingProyectile;

class BQSkillDragonKingBossWater : public BQSkillUnitAnimation {
public:
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // A random target node (sub-path 0 of its path) and the projectile thrown there.
    void execAction() override;
    // Awake when the new wave is listed, asleep otherwise.
    void onNextWave(int wave);
    // From the boss's position and the shoot offset to the target; null when none is made.
    BQDragonKingProyectile* launchProyectile(const engine::Vec2& target);

private:
    std::vector<int> _enabledWaves;
    engine::ValueVector _targetNodes;
    engine::Vec2 _shootOffset;
};
