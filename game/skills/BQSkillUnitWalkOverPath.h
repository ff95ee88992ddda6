// BQSkillUnitWalkOverPath ("walk_over_path"): the owner's movement skill that walks it node by node along its
// path, forwards or backwards, and takes it out of the level at either end of the path.
#pragma once

#include "game/skills/BQSkill.h"

#include <memory>
#include <vector>

class BQSkillUnitWalkOverPath : public BQSkill {
public:
    // The owner's movement skill.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // With "backwards" the owner walks its path backwards; finds its path position and faces the first node.
    void onOwnerReady() override;
    // Standing, with no live opponent, and on a path.
    bool canExecute() override;
    // The next node, or out of the level at either end; the skill never becomes the running one.
    void start() override;
    // At each arrival: the next node, or idle while fighting. An owner with no path walks normally.
    bool handleMoveOrder() override;
    void onOwnerEngaged() override;
    // Never back to a rally point.
    bool onOwnerReturnToRally() override;

    // The nearest path node, then five nodes on in the walking direction when that node is usable.
    virtual void findPathData();

    int getNodeIndex() const { return _nodeIndex; }
    bool hasPath() const { return _hasPath; }

private:
    int _pathIndex = -1;
    std::shared_ptr<std::vector<engine::Vec2>> _nodes;
    int _nodeIndex = 0;
    int _subPathIndex = -1;
    bool _findPath = true;
    // A path node was found near the owner.
    bool _hasPath = false;
};
