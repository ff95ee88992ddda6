// BQSkillDarurGuardMelee: the mega knight's blow: no damage, it knocks the demon back along its path with a
// modifier and an eased slide, while the knight is still before a given node; the demon's punch can cut it
// short before it lands.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkillUnitAnimationMelee.h"

class BQSkillDarurGuardMelee : public BQSkillUnitAnimationMelee {
public:
    // The melee init, then "nodes_move", "node_limit" and the knockback "modifier".
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Interruptible again, then the unit-animation finish (no closing animation of the melee).
    void finish() override;
    // The knockback on a live, active demon opponent, unless interrupted.
    void execAction() override;
    void onCanceled() override;
    // Interrupted: 2 s of nothing, then finish. Otherwise the animation, "delay_to_end", finish; the
    // knockback lands as it begins.
    void playFinalAnimation(std::string name) override;
    // Fighting, the opponent passes the name lists, and the owner is before "node_limit".
    bool canStrike() override;

    virtual bool isInterruptible() const { return _interruptible; }
    virtual void setInterruptible(bool interruptible) { _interruptible = interruptible; }
    // The demon's punch: no knockback from the blow under way.
    void interrupt();
    bool isInterrupted() const { return _interrupted; }
    int getNodesMove() const { return _nodesMove; }
    int getNodeLimit() const { return _nodeLimit; }

private:
    int _nodesMove = 0;
    int _nodeLimit = 0;
    engine::Value _knockbackModifier;
    bool _interrupted = false;
    bool _interruptible = true;
};
