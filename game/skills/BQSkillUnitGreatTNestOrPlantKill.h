// BQSkillUnitGreatTNestOrPlantKill: a boss's blow near the end of its path that also destroys the level's
// two carnivorous plants, one per blow, shakes the screen through its tower skill and heals the boss.
#pragma once

#include "game/skills/BQSkillUnitAnimationMelee.h"

class BQSkillUnitGreatTNestOrPlantKill : public BQSkillUnitAnimationMelee {
public:
    // The melee init, but the blow may start while the owner walks.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The melee conditions, a plant left, and the owner within the phase's "nodes_to_exit_trigger" nodes of
    // its path's end.
    bool canExecute() override;
    // The melee blow, then the next plant destroyed, its decal, the shaking skill queued and the heal.
    void execAction() override;
    bool isValidTarget(BQUnit* unit) override;
    // A target found.
    bool canStrike() override;

    int getPhase() const { return _phase; }

private:
    // Nodes from the owner's node to its sub-path's end; -1 when it is on no path.
    int nodesLeft() const;

    int _phase = 0;
};
