// BQSkillUnitAnimationRangeAtPath: a ranged skill that shoots at free path nodes a few nodes away from its
// owner instead of at units.
#pragma once

#include "game/skills/BQSkillUnitAnimationRange.h"

class BQSkillUnitAnimationRangeAtPath : public BQSkillUnitAnimationRange {
public:
    // The range init, then "min_nodes" and "max_nodes".
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions; never while walking off the path or fighting; then path nodes to shoot at.
    bool canExecute() override;

    // Point targets at free nodes "min_nodes".."max_nodes" from the owner's node, up to "max_targets"; false
    // without a path position or a free node.
    virtual bool choosePathTargets();

    int getMinNodes() const { return _minNodes; }
    int getMaxNodes() const { return _maxNodes; }

private:
    // Ends a locked skill.
    void unlock();

    int _minNodes = 0;
    int _maxNodes = 0;
};
