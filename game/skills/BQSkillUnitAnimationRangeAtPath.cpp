/*
 * Aims a ranged skill at free spots on the path instead of at units. canExecute checks the base
 * conditions, then lets choosePathTargets look for nodes around the owner's own node and store
 * them as the fixed target and, when several are drawn, as the target list. A refusal after the
 * base conditions goes through unlock, so a locked skill is finished once it can't go on.
 */
#include "game/skills/BQSkillUnitAnimationRangeAtPath.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"

#include <vector>

using engine::ValueMap;

bool BQSkillUnitAnimationRangeAtPath::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimationRange::init(owner, std::move(settings))) return false;
    _minNodes = BQUtils::getInt(_settings, "min_nodes", 0);
    _maxNodes = BQUtils::getValue(_settings, "max_nodes").asInt();
    return true;
}

void BQSkillUnitAnimationRangeAtPath::unlock()
{
    if (!_isLocked) return;
    // Cleared before finish, so a nested call would return at the guard above.
    _isLocked = false;
    BQSkill::finish();
}

bool BQSkillUnitAnimationRangeAtPath::canExecute()
{
    if (!BQSkill::canExecute()) return false;
    if (_ownerUnit != nullptr && _ownerUnit->getWalkType() != BQUnit::kPathWalker && _ownerUnit->isMoving()) {
        unlock();
        return false;
    }
    if (!ownerFights() && choosePathTargets()) {
        _retargetRequested = false;
        return true;
    }
    unlock();
    return false;
}

bool BQSkillUnitAnimationRangeAtPath::choosePathTargets()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (_ownerUnit == nullptr || scene == nullptr) return false;
    const bqDataPath at = _ownerUnit->getDataPath(true, 0);
    // -1 in any field: the owner has no place on a path.
    if (!BQUtils::isValidPathNode(at)) return false;
    // A band of no width asks for no node at all.
    const int count = (_maxNodes - _minNodes) * 6;
    // The width of the band times six is the number of nodes requested: bounds 2 and 5 ask for 18,
    // equal or swapped bounds stop here.
    if (count <= 0) return false;
    std::vector<bqDataPath> candidates =
        scene->findFreeNodesAround(count, 1, at.pathIndex, at.nodeIndex, _minNodes, _maxNodes, false);
    if (candidates.empty()) return false;
    const auto targetAt = [scene](const bqDataPath& node) {
        return BQTarget::create(scene->getPathNodePosition(node.pathIndex, node.subPathIndex, node.nodeIndex), false);
    };
    if (_maxTargets == 1 || candidates.size() == 1) {
        const int pick = BQUtils::randomInt(0, static_cast<int>(candidates.size()) - 1);
        setFixedTarget(targetAt(candidates[static_cast<std::size_t>(pick)]));
        return true;
    }
    engine::Vector<BQTarget*> chosen;
    // "max_targets" 0 takes every candidate.
    while (!candidates.empty() && (_maxTargets <= 0 || static_cast<int>(chosen.size()) < _maxTargets)) {
        const int pick = BQUtils::randomInt(0, static_cast<int>(candidates.size()) - 1);
        chosen.pushBack(targetAt(candidates[static_cast<std::size_t>(pick)]));
        // Taking the drawn node out keeps it from being chosen twice; 3 candidates under a limit
        // of 5 give 3 targets.
        candidates.erase(candidates.begin() + pick);
    }
    // front() has an entry here: candidates wasn't empty, and the limit is either absent or at
    // least 2.
    setFixedTarget(chosen.front());
    _targets = chosen;
    return true;
}
