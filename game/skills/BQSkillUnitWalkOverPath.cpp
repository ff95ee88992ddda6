/*
 * Leads the owner along the nearest subpath one node at a time. findPathData finds the subpath and
 * a starting index; start moves the index one node in the walk direction and sends the unit there,
 * or removes the unit past either end. Steps come from canExecute's approval or straight from
 * handleMoveOrder. A fight sets _findPath again, so the next start searches anew from where the
 * unit then stands.
 */
#include "game/skills/BQSkillUnitWalkOverPath.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQPath.h"
#include "game/skills/BQSkillTrace.h"

using engine::Vec2;

bool BQSkillUnitWalkOverPath::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    if (_ownerUnit == nullptr) return true;
    _ownerUnit->setMovementSkill(this);
    _findPath = true;
    return true;
}

void BQSkillUnitWalkOverPath::onOwnerReady()
{
    // The unit reads its own walk direction after its skills are made.
    if (_ownerUnit == nullptr) return;
    // Set before findPathData, which reads the walk direction to choose the side on which it looks
    // ahead.
    if (BQUtils::getBool(_settings, "backwards", false)) _ownerUnit->setWalkDirection(1);
    findPathData();
    // The index is checked against the list before the node is read; a node at a smaller x turns
    // the owner round.
    if (_hasPath && _nodeIndex >= 0 && _nodeIndex < static_cast<int>(_nodes->size()) &&
        (*_nodes)[static_cast<std::size_t>(_nodeIndex)].x < _owner->getPositionX()) {
        _owner->flipX(true);
    }
}

void BQSkillUnitWalkOverPath::findPathData()
{
    if (!_findPath || _ownerUnit == nullptr) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    _ownerUnit->stopMovement();
    const bqDataPath nearest = scene->findNearestPathNode(_owner->getPosition(), 10.0f, true, 200, false, true);
    const std::shared_ptr<BQPath> path = BQUtils::isValidPathNode(nearest) ? scene->getPath(nearest.pathIndex) : nullptr;
    const auto nodes = path != nullptr ? path->getSubpath(nearest.subPathIndex) : nullptr;
    // Cleared even when no node was found, so the search is not repeated at each start, only after
    // the next engagement.
    _findPath = false;
    // No node near: the owner keeps its own walk.
    _hasPath = nodes != nullptr && !nodes->empty();
    if (!_hasPath) return;
    _pathIndex = nearest.pathIndex;
    _subPathIndex = nearest.subPathIndex;
    _nodes = nodes;
    // Five nodes on in the walk direction: from a nearest node of 20 this gives 25 forwards or 15
    // backwards, and start then steps to 26 or 14. An illegal node leaves the index unchanged.
    const int ahead = nearest.nodeIndex + (_ownerUnit->getWalkDirection() == 1 ? -5 : 5);
    if (!scene->isPathNodeIllegal(_pathIndex, ahead, true)) _nodeIndex = ahead;
}

bool BQSkillUnitWalkOverPath::canExecute()
{
    // A unit still moving has not reached its node, so the next step waits until it stands and has
    // no live opponent.
    return _hasPath && BQSkill::canExecute() && _ownerUnit != nullptr && !_ownerUnit->isMoving() &&
           !_ownerUnit->hasLiveOpponent();
}

void BQSkillUnitWalkOverPath::start()
{
    if (_ownerUnit == nullptr) return;
    findPathData();
    if (!_hasPath) return;
    if (_ownerUnit->getWalkDirection() == 1) {
        if (_nodeIndex > 0) --_nodeIndex;
    } else {
        ++_nodeIndex;
    }
    _ownerUnit->updatePathMarginFlag(bqDataPath{_pathIndex, _subPathIndex, _nodeIndex});
    const int count = static_cast<int>(_nodes->size());
    // With 40 nodes, 1 to 39 are walked to; reaching 40 forwards or 0 backwards counts as the end.
    if (_nodeIndex != 0 && _nodeIndex < count) {
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->updatePathSegments(_ownerUnit);
        const Vec2 node = (*_nodes)[static_cast<std::size_t>(_nodeIndex)];
        _ownerUnit->setDestination(node);
        _owner->setMoveTarget(node);
        _ownerUnit->faceTowards(node, true);
        return;
    }
    // Off the path at either end: gone without reaching the exit.
    BQSkillTrace::record(this, "leave");
    _owner->setRemoved(true);
    _ownerUnit->removeUnit(false);
}

bool BQSkillUnitWalkOverPath::handleMoveOrder()
{
    if (!_hasPath || _ownerUnit == nullptr) return false;
    if (_ownerUnit->hasLiveOpponent()) {
        _ownerUnit->stopMovement();
        _ownerUnit->playIdleAnimation();
    } else {
        // canExecute is not asked here, so the order advances the index even if the unit is still
        // on its way to a node.
        start();
    }
    return true;
}

void BQSkillUnitWalkOverPath::onOwnerEngaged()
{
    _findPath = true;
}

bool BQSkillUnitWalkOverPath::onOwnerReturnToRally()
{
    // With a path the fight is ended and no destination is set here; the walk goes on with the
    // next start.
    if (!_hasPath || _ownerUnit == nullptr) return false;
    _ownerUnit->setFacing(BQUnit::kFacingNone);
    if (_ownerUnit->isInMelee()) _ownerUnit->stopFighting();
    return true;
}
