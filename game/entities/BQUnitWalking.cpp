// BQUnit: the fixed step, walking a path node by node, the end of the path, facing and the predictions aimers
// use.
#include "game/entities/BQUnit.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"

#include <algorithm>
#include <cmath>

using engine::Vec2;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Node spacing the aimers' look-ahead counts in.
constexpr float kAimNodeSpacing = 7.0f;

BQLayerEntities* levelEntities()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    return scene != nullptr ? scene->getEntitiesLayer() : nullptr;
}

} // namespace

void BQUnit::fixedUpdate(float dt)
{
    if (_host != nullptr && !_host->canAct()) return;
    _deltaTime = dt;
    if (_inactive || _insideTower) return;
    updateSkills();
    if (isRemoved()) return;
    updateModifiers();
    if (isDead() || isStunned() || _paused) return;
    if (isExecutingSkill()) return;
    updateMovement();
}

void BQUnit::updateMovement()
{
    if (!isMoving() && !planNextMove()) return;
    moveTowards(_destination, 0.0f);
    if (hasArrived(_destination)) onDestinationReached();
}

bool BQUnit::planNextMove()
{
    if (_walkType == kStanding || isExecutingSkill() || isStunned() || _paused) return false;
    if (_walkType != kPathWalker) return false;
    if (_opponent != nullptr) return false;
    moveToPathNode();
    return true;
}

void BQUnit::onDestinationReached()
{
    if (_walkType == kPathWalker) {
        onPathNodeReached();
    } else {
        onPointReached();
    }
}

bool BQUnit::isExit(int army, int nodeIndex, int nodeCount)
{
    return BQArmy::isPlayerSide(army) ? nodeIndex == 0 : nodeIndex >= nodeCount;
}

void BQUnit::onPathNodeReached()
{
    if (_walkDirection != 1) {
        ++_nodeIndex;
    } else if (_nodeIndex > 0) {
        --_nodeIndex;
    }
    updatePathMarginFlag();
    const int count = _pathNodes != nullptr ? static_cast<int>(_pathNodes->size()) : 0;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (!isExit(_armyType, _nodeIndex, count) || !_livesAtExit) {
        moveToPathNode();
        if (scene != nullptr) scene->updatePathSegments(this);
        return;
    }
    // Leaking through the exit costs lives (a boss ends the level) and pays the gold as a kill would.
    if (scene != nullptr) {
        scene->updateLives(-_skulls, 0.0f, isBoss());
        scene->addGold(_gold);
    }
    removeUnit(false);
}

void BQUnit::onPointReached()
{
    _blockingEnabled = true;
    stopMovement();
    playIdleAnimation();
}

void BQUnit::moveToPathNode()
{
    if (_pathNodes == nullptr || _pathNodes->empty()) return;
    const int last = static_cast<int>(_pathNodes->size()) - 1;
    _nodeIndex = std::clamp(_nodeIndex, 0, last);
    _destination = (*_pathNodes)[static_cast<std::size_t>(_nodeIndex)];
    faceTowards(_destination, true);
    if (_blockType == 0) setMoveTarget(_destination);
}

void BQUnit::stopMovement()
{
    _destination = Vec2();
    _facing = kFacingNone;
}

void BQUnit::setPositionwithData(const bqDataPath& dataPath)
{
    BQLayerEntities* entities = levelEntities();
    const std::shared_ptr<BQPath> path = entities != nullptr ? entities->getPath(dataPath.pathIndex) : nullptr;
    if (path == nullptr || dataPath.subPathIndex < 0 || dataPath.subPathIndex >= path->getSubpathCount() ||
        dataPath.nodeIndex < 0) {
        return;
    }
    _pathIndex = dataPath.pathIndex;
    _pathNodes = path->getSubpath(dataPath.subPathIndex);
    _nodeIndex = dataPath.nodeIndex;
    _subPathIndex = dataPath.subPathIndex;
}

void BQUnit::updatePathMarginFlag()
{
    bqDataPath current;
    current.pathIndex = _pathIndex;
    current.subPathIndex = _subPathIndex;
    current.nodeIndex = _nodeIndex;
    updatePathMarginFlag(current);
}

void BQUnit::updatePathMarginFlag(const bqDataPath& dataPath)
{
    BQLayerEntities* entities = levelEntities();
    if (entities == nullptr || dataPath.pathIndex < 0 || dataPath.pathIndex >= entities->getPathCount()) return;
    _inPathMargin = entities->getPath(dataPath.pathIndex)->isInProtectiveZone(dataPath.nodeIndex);
}

int BQUnit::getRemainingNodes() const
{
    const int count = _pathNodes != nullptr ? static_cast<int>(_pathNodes->size()) : 0;
    return count - _nodeIndex;
}

Vec2 BQUnit::getCurrentNodePosition() const
{
    return getPathNodePosition(_nodeIndex);
}

Vec2 BQUnit::getPathNodePosition(int index) const
{
    if (_pathNodes == nullptr || index < 0 || index >= static_cast<int>(_pathNodes->size())) return Vec2();
    return (*_pathNodes)[static_cast<std::size_t>(index)];
}

// --- Facing and the walk ---

void BQUnit::faceTowards(const Vec2& point, bool replayWalk)
{
    const float radians = std::atan2(point.y - getPositionY(), point.x - getPositionX());
    double angle = std::round(static_cast<double>(radians * 180.0f) / kPi);
    if (angle < 0) angle += 360.0;
    const bool lookingLeft = getPositionX() >= point.x;
    if (_facingWindows[kUpMin] < angle && angle < _facingWindows[kUpMax]) {
        if (_facing != kFacingUp) {
            _facing = kFacingUp;
            if (replayWalk) playWalkAnimation();
        }
        if (_flipOnFacing) flipX(lookingLeft);
        return;
    }
    const bool left = _facingWindows[kLeftMin] <= angle && angle <= _facingWindows[kLeftMax];
    const bool down = !left && _facingWindows[kDownMin] < angle && angle < _facingWindows[kDownMax];
    if (down) {
        if (_facing != kFacingDown) {
            _facing = kFacingDown;
            if (replayWalk) playWalkAnimation();
        }
        if (_flipOnFacing) flipX(lookingLeft);
        return;
    }
    const int facing = left ? kFacingLeft : kFacingRight;
    if (_facing == facing) return;
    if (_flipOnFacing) flipX(lookingLeft);
    _facing = facing;
    if (replayWalk) playWalkAnimation();
}

void BQUnit::playWalkAnimation()
{
    stopAnimations();
    const std::string& prefix = _walkAnimationPrefix;
    std::string name = prefix.empty() ? "walk" : prefix + "Walk";
    if (_facing == kFacingUp || _facing == kFacingDown) {
        const char* suffix = _facing == kFacingUp ? "Up" : "Down";
        const std::string vertical = name + suffix;
        if (hasAnimation(vertical)) name = vertical;
    }
    if (engine::ActionInterval* walk = createAnimate(name)) runAction(engine::RepeatForever::create(walk));
}

// --- Predictions ---

int BQUnit::getNodesAhead(float nodeSpacing, float seconds) const
{
    if (!isMoving() || _walkType != kPathWalker || nodeSpacing == 0.0f) return 0;
    int ahead = static_cast<int>(getSpeed() * seconds / nodeSpacing);
    if (_walkDirection != 0) ahead = -ahead;
    const int count = _pathNodes != nullptr ? static_cast<int>(_pathNodes->size()) : 0;
    if (_walkDirection == 1) return _nodeIndex + ahead < 0 ? 0 : ahead;
    return _nodeIndex + ahead < count ? ahead : count - 1 - _nodeIndex;
}

Vec2 BQUnit::getFuturePosition(float nodeSpacing, float seconds)
{
    if (!isMoving()) return getFloorPosition();
    if (_walkType != kPathWalker) return extrapolatePosition(seconds);
    return getPathNodePosition(_nodeIndex + getNodesAhead(nodeSpacing, seconds));
}

Vec2 BQUnit::extrapolatePosition(float seconds) const
{
    Vec2 direction = _velocity;
    direction.normalize();
    return getPosition() + direction * (getSpeed() * seconds);
}

Vec2 BQUnit::getPathPositionAhead(bool ahead, float seconds)
{
    BQLayerEntities* entities = levelEntities();
    if (_walkType != kPathWalker || entities == nullptr) return getPosition();
    const int node = _nodeIndex + (ahead ? getNodesAhead(kAimNodeSpacing, seconds) : 0);
    return entities->getPathNodePosition(_pathIndex, 0, node);
}

bqDataPath BQUnit::getDataPath(bool firstSubPath, int nodesAhead) const
{
    if (_walkType == kPathWalker) {
        bqDataPath data;
        data.pathIndex = _pathIndex;
        data.subPathIndex = firstSubPath ? 0 : _subPathIndex;
        data.nodeIndex = _nodeIndex + nodesAhead;
        return data;
    }
    BQLayerEntities* entities = levelEntities();
    if (entities == nullptr) return bqDataPath();
    return entities->findNearestPathNode(getPosition(), 10.0f, false, 25, false, true);
}

bqDataPath BQUnit::getDataPathAfter(bool firstSubPath, float seconds) const
{
    return getDataPath(firstSubPath, getNodesAhead(kAimNodeSpacing, seconds));
}
