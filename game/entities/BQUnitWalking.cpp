// BQUnit: the fixed step, walking a path node by node, the end of the path, rally points, A* routes and move
// orders, facing and the walk and idle animations, and the predictions aimers use.
#include "game/entities/BQUnit.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQSquad.h"
#include "game/gameplay/BQAStar.h"
#include "game/gameplay/BQAStarGrid.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkill.h"

#include <algorithm>
#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Node spacing the aimers' look-ahead counts in.
constexpr float kAimNodeSpacing = 7.0f;

// All three fields name a place.
bool isSet(const bqDataPath& position)
{
    // Index 0 is a real place; a negative value in one field is enough to make the position unset.
    return position.pathIndex >= 0 && position.subPathIndex >= 0 && position.nodeIndex >= 0;
}

// Null outside a gameplay scene, so callers check the result before using it.
BQLayerEntities* levelEntities()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    return scene != nullptr ? scene->getEntitiesLayer() : nullptr;
}

} // namespace

// One step in fixed order: skills, modifiers, the search for enemies, the return to the path, then
// walking. Each early return skips all that follows, so a stunned unit still has its skills and
// modifiers updated but does not look for enemies or move.
void BQUnit::fixedUpdate(float dt)
{
    if (_host != nullptr && !_host->canAct()) return;
    // Stored because updateWalkTrail() takes no time argument and reads it from here.
    _deltaTime = dt;
    if (_inactive || _insideTower) return;
    updateSkills();
    // A skill may have removed the unit during its update; nothing more may be done with it then.
    if (isRemoved()) return;
    updateModifiers();
    // Out of play (an entrance under way) the unit neither fights nor walks; an intimidated one, disabled so
    // that its skills rest, still walks back along its path.
    if (isDead() || isStunned() || isPaused() || (!isEnabled() && !hasModifierWithKey("intimidation"))) return;
    BQSkill* current = getCurrentSkill();
    if (current != nullptr && !current->getContinueBlocking()) return;
    // Comes before the skill check below, so a unit whose running skill allows blocking still
    // looks for enemies while it stands.
    if (_blockingEnabled) scanForEnemies();
    if (isExecutingSkill()) return;
    if (_returnToPathPending) {
        returnToPath(25, 0, false, 50, false, false);
        // No legal node yet: the unit waits where it is and searches again next step.
        if (_returnToPathPending) return;
    }
    updateMovement();
}

// Carries one leg of a walk: plan a destination if there is none, step towards it, and handle the
// arrival in the same step.
void BQUnit::updateMovement()
{
    // A plan that set no destination (a refused rally move, a skill that moves the unit itself) must not
    // send the unit towards the origin.
    if (!isMoving() && (!planNextMove() || !isMoving())) return;
    moveTowards(_destination, 0.0f);
    updateWalkTrail();
    if (hasArrived(_destination)) onDestinationReached();
}

// Picks the next goal by walk type. True means that a plan was made, not that a destination is
// set: moveToRallyPoint() may refuse and a movement skill may take over, so updateMovement() asks
// isMoving() again.
bool BQUnit::planNextMove()
{
    if (_walkType == kStanding || isExecutingSkill() || isStunned() || isPaused()) return false;
    if (_walkType == kPathWalker) {
        // An opponent holds a path walker where it is until the fight is over.
        if (_opponent != nullptr) return false;
        moveToPathNode();
        return true;
    }
    // Paired but not yet engaged: the walk to the melee spot goes before routes and rally points.
    if (_inMelee && !_engaged) {
        _destination = _meleeSpot;
        faceTowards(_meleeSpot, true);
        return true;
    }
    if (_walkType == kFreeWalker) {
        const Vec2 waypoint = popRouteWaypoint();
        // A zero vector is how popRouteWaypoint() reports an empty route.
        if (!(waypoint == Vec2())) {
            moveToPosition(waypoint);
            return true;
        }
    }
    // Here _inMelee means already engaged, since the case of a unit still on its way returned
    // above.
    if (_inMelee || _host != nullptr || isAtMoveTarget()) return false;
    // Forced, so that the "rally_delay" skill does not hold up a unit that is just going back to
    // its target.
    moveToRallyPoint(getMoveTarget(), false, true);
    return true;
}

// Idles only when there is nowhere to go; a unit in a fight then turns to its opponent.
void BQUnit::resumeWalking(bool playIdle)
{
    if (isMoving() || planNextMove()) return;
    if (playIdle) playIdleAnimation();
    if (isFighting(false)) faceOpponent();
}

void BQUnit::onDestinationReached()
{
    if (_walkType == kPathWalker) {
        onPathNodeReached();
    } else {
        onPointReached();
    }
    // The arrival may have taken the unit out through the exit, so removal is checked before the
    // opponent is touched.
    if (isRemoved() || _blockType != 0 || _opponent == nullptr) return;
    // A blocker at its melee spot: both sides of the pair are engaged.
    if (_walkType == kPathWalker) {
        // onPathNodeReached() has already aimed the walker at its next node; that destination is
        // dropped so that it stays to fight.
        stopMovement();
        playIdleAnimation();
    }
    if (_blockType == 0) faceOpponent();
    _engaged = true;
    if (_opponent->_blockType == 0) _opponent->faceOpponent();
    _opponent->_engaged = true;
}

// On a path of 40 nodes an enemy is out at index 40, one past the last node, and a unit of the
// player's side at index 0.
bool BQUnit::isExit(int army, int nodeIndex, int nodeCount)
{
    // Every army but 0 is the player's: its walkers leave where the enemies come in.
    if (!BQArmy::isPlayerSide(army)) return nodeIndex >= nodeCount;
    return nodeIndex == 0;
}

void BQUnit::onPathNodeReached()
{
    // Direction 1 counts down and stops at 0; other values count up and may reach the node count,
    // which isExit() relies on.
    if (_walkDirection != 1) {
        ++_nodeIndex;
    } else if (_nodeIndex > 0) {
        --_nodeIndex;
    }
    updatePathMarginFlag();
    const int count = _pathNodes != nullptr ? static_cast<int>(_pathNodes->size()) : 0;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // A unit that costs no lives stays at the end: index 40 of 40 nodes is clamped to 39 by
    // moveToPathNode(), and each new arrival there repeats this.
    if (!isExit(_armyType, _nodeIndex, count) || !_livesAtExit) {
        moveToPathNode();
        if (scene != nullptr) scene->updatePathSegments(this);
        return;
    }
    // A scene of its still to play needs it in the level: it waits at the exit.
    if (keepsSceneInLevel()) {
        // One below the count, so a forward walker's next arrival steps onto the exit again and
        // asks its skills anew.
        _nodeIndex = count - 1;
        stopMovement();
        playIdleAnimation();
        return;
    }
    // Leaking through the exit costs lives (a boss ends the level) and pays the gold as a kill would.
    if (scene != nullptr) {
        scene->updateLives(-_skulls, 0.0f, isBoss());
        scene->addGold(_gold);
    }
    // Set before removeUnit(), so the flag already holds while the removal runs.
    _leftThroughExit = true;
    removeUnit(false);
}

bool BQUnit::keepsSceneInLevel() const
{
    for (BQSkill* skill : _skills) {
        if (skill->keepsOwnerInLevel()) return true;
    }
    return false;
}

void BQUnit::onPointReached()
{
    if (_walkType == kFreeWalker) {
        const Vec2 waypoint = popRouteWaypoint();
        if (!(waypoint == Vec2())) {
            // Set directly rather than through moveToPosition(), so the movement skill is not
            // asked again at every waypoint of a route.
            _destination = waypoint;
            faceTowards(waypoint, true);
            return;
        }
    }
    // Undoes the switch-off by moveToRallyPoint(): a unit sent off without engaging may block
    // again once it has arrived.
    _blockingEnabled = true;
    if (_movementSkill != nullptr && _movementSkill->handleMoveOrder()) return;
    stopMovement();
    playIdleAnimation();
}

// Without nodes it changes nothing, so an earlier destination stays. Otherwise the index is
// clamped into the path first, which also covers an index that onPathNodeReached() moved past the
// end.
void BQUnit::moveToPathNode()
{
    if (_pathNodes == nullptr || _pathNodes->empty()) return;
    const int last = static_cast<int>(_pathNodes->size()) - 1;
    _nodeIndex = std::clamp(_nodeIndex, 0, last);
    _destination = (*_pathNodes)[static_cast<std::size_t>(_nodeIndex)];
    faceTowards(_destination, true);
    if (_blockType == 0) setMoveTarget(_destination);
}

void BQUnit::advanceOnPath()
{
    if (_walkType == kPathWalker) moveToPathNode();
}

// Rally and free walkers go to their rally point instead. A path walker searches for a node only
// while the return is pending; otherwise it just heads for its current node.
void BQUnit::returnToPath(int searchRange, int nodesForward, bool keepPlan, int searchLimit, bool randomSubPath,
                          bool ownPathOnly)
{
    _facing = kFacingNone;
    if (_walkType == kRallyWalker || _walkType == kFreeWalker) {
        returnToRallyPoint();
        return;
    }
    if (_walkType != kPathWalker) return;
    if (_returnToPathPending) {
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        if (scene == nullptr) return;
        const Vec2 position = getPosition();
        bqDataPath found;
        if (!ownPathOnly) {
            found = scene->findNearestPathNode(position, static_cast<float>(searchRange), true, searchLimit, false,
                                               false);
        } else {
            bqDataPath fallback;
            bool fallbackFound = false;
            found = scene->findNearestNodeOnPath(position, getDataPath(true, 0).pathIndex,
                                                 static_cast<float>(searchRange), true, searchLimit, false, fallback,
                                                 fallbackFound, true);
            // The fallback node counts only when the search along the own path gave no complete
            // place.
            if (!isSet(found) && fallbackFound) found = fallback;
        }
        // No legal node near: stay pending and search again in the next step.
        if (!isSet(found)) return;
        if (nodesForward != 0) {
            // Forward means along the walk: from node 20 with nodesForward 3 a normal walker joins
            // at 23, one with direction 1 at 17. If that node is illegal, 20 is kept.
            const int candidate = found.nodeIndex + (_walkDirection == 1 ? -nodesForward : nodesForward);
            if (!scene->isPathNodeIllegal(found.pathIndex, candidate, true)) found.nodeIndex = candidate;
        }
        if (randomSubPath) found.subPathIndex = BQUtils::randomInt(0, 2);
        setPositionwithData(found);
        _returnToPathPending = false;
    }
    // keepPlan skips the planning checks, so even a path walker with an opponent is sent to its
    // node.
    if (!keepPlan && !planNextMove()) return;
    moveToPathNode();
}

// Raises the flag alone; the search itself runs in a later fixedUpdate().
void BQUnit::joinNearestPath()
{
    if (_walkType == kPathWalker && (_pathNodes == nullptr || _pathNodes->empty())) _returnToPathPending = true;
}

void BQUnit::stopMovement()
{
    // The zero vector stands for no destination. Clearing the facing as well makes the next
    // faceTowards() start the walk animation again, even in the same direction.
    _destination = Vec2();
    _facing = kFacingNone;
}

// --- Rally points, routes and move orders ---

bool BQUnit::moveToRallyPoint(const Vec2& point, bool engage, bool force)
{
    if (_walkType == kStanding) return false;
    // Stored before any refusal below, so a unit that cannot go now finds the target later through
    // planNextMove().
    setMoveTarget(point);
    if (isDead() || isStunned() || isPaused() || _effectsHidden) return false;
    // An order without engage switches blocking off for the walk; onPointReached() switches it on
    // again.
    _blockingEnabled = engage;
    if (BQSkill* current = getCurrentSkill()) {
        // A running skill that forbids moving, or that cannot be cancelled, refuses the order.
        if (current->preventsMoving() || !cancelAllSkills(false)) return false;
    }
    stopFighting();
    // A standing unit given a plain order starts the delay skill instead of walking; moving units
    // and forced orders skip the wait.
    if (!engage && !force && !isMoving()) {
        if (BQSkill* delay = getSkillByKey("rally_delay")) {
            delay->start();
            return false;
        }
    }
    if (isAtMoveTarget()) return false;
    Vec2 target = point;
    // A free walker heads for the first waypoint of its route; if no route is found, it goes
    // straight to the point.
    if (_walkType == kFreeWalker) {
        findRouteTo(point);
        const Vec2 waypoint = popRouteWaypoint();
        if (!(waypoint == Vec2())) target = waypoint;
    }
    playTauntSound();
    moveToPosition(target);
    return true;
}

void BQUnit::returnToRallyPoint()
{
    if (_movementSkill != nullptr && _movementSkill->onOwnerReturnToRally()) return;
    moveToPosition(getMoveTarget());
}

void BQUnit::moveToPosition(const Vec2& point)
{
    // When the skill does the movement itself, no destination is set here, so updateMovement()
    // leaves the unit alone.
    if (_movementSkill != nullptr && _movementSkill->doMovement(point)) return;
    // A new leg chooses its walk animation again.
    if (isMoving()) _facing = kFacingNone;
    _destination = point;
    faceTowards(point, true);
    if (_inMelee) stopFighting();
}

void BQUnit::playTauntSound()
{
    if (!_tauntSound.empty()) BQGameSoundEngine::getInstance()->playSound(_tauntSound);
}

void BQUnit::findRouteTo(const Vec2& point)
{
    // Cleared before the search, so without a path finder the route is empty rather than the old
    // one.
    _waypoints.clear();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQAStar* aStar = scene != nullptr ? scene->getAStar() : nullptr;
    if (aStar != nullptr) _waypoints = aStar->findPath(getPosition(), point, _pathTerrainMask);
}

// The route is stored goal first, so the next cell is taken from the back.
Vec2 BQUnit::popRouteWaypoint()
{
    if (_waypoints.empty()) return Vec2();
    const BQAStarNode* node = _waypoints.back();
    // Read before popBack(), which may drop the last reference to the node.
    const Vec2 position =
        BQAStarGrid::getCellCentre(static_cast<int>(node->getColumn()), static_cast<int>(node->getRow()));
    // The route's last cell is where the unit will stand.
    if (_waypoints.size() == 1) setMoveTarget(position);
    _waypoints.popBack();
    return position;
}

void BQUnit::clearRoute()
{
    _waypoints.clear();
}

// The point must be a valid scene position and, unless this unit may idle off the path, lie on a
// path. Free walkers must also match the rally terrain.
bool BQUnit::isValidMovePoint(const Vec2& point) const
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || !scene->isValidPosition(point)) return false;
    if (!_idlePositionOutPathAllowed && !scene->isPositionOnPath(point)) return false;
    return _walkType != kFreeWalker || scene->isTerrainAt(point, _rallyTerrainMask);
}

// True means that the point was accepted, not that the unit set off: a refusal by
// moveToRallyPoint() is ignored. A unit in a squad passes the order to the whole squad.
bool BQUnit::onTouchTargetPosition(int /*mode*/, const Vec2& point, const ValueMap& /*parameters*/)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (!isValidMovePoint(point)) {
        if (scene != nullptr) scene->addCommonObjectToTop(point, "error_feedback");
        return false;
    }
    if (_squad != nullptr) {
        _squad->setRallyPoint(point, 120, Vec2(), false, false);
    } else {
        moveToRallyPoint(point, false, false);
    }
    hideSelection();
    if (scene != nullptr) scene->addCommonObjectToDecals(point, "confirm_feedback");
    return true;
}

// Changes the place on the path, not the coordinates: callers that want the unit there at once
// also call setPosition(). A bad path, subpath or negative node leaves everything unchanged; a
// node past the end is accepted and clamped later by moveToPathNode().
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

// For a path index out of range the flag keeps its last value.
void BQUnit::updatePathMarginFlag(const bqDataPath& dataPath)
{
    BQLayerEntities* entities = levelEntities();
    if (entities == nullptr || dataPath.pathIndex < 0 || dataPath.pathIndex >= entities->getPathCount()) return;
    _inPathMargin = entities->getPath(dataPath.pathIndex)->isInProtectiveZone(dataPath.nodeIndex);
}

// Counts to the end of the node list whatever the walk direction: index 38 of 40 gives 2.
int BQUnit::getRemainingNodes() const
{
    const int count = _pathNodes != nullptr ? static_cast<int>(_pathNodes->size()) : 0;
    return count - _nodeIndex;
}

Vec2 BQUnit::getCurrentNodePosition() const
{
    return getPathNodePosition(_nodeIndex);
}

// An index outside the path gives the zero vector, not the nearest node.
Vec2 BQUnit::getPathNodePosition(int index) const
{
    if (_pathNodes == nullptr || index < 0 || index >= static_cast<int>(_pathNodes->size())) return Vec2();
    return (*_pathNodes)[static_cast<std::size_t>(index)];
}

// --- Facing and the walk ---

void BQUnit::faceTowards(const Vec2& point, bool replayWalk)
{
    // The angle is in whole degrees from 0 up, counter-clockwise from the right: a point 10 to the
    // right and 10 below gives -45, which becomes 315.
    const float radians = std::atan2(point.y - getPositionY(), point.x - getPositionX());
    double angle = std::round(static_cast<double>(radians * 180.0f) / kPi);
    if (angle < 0) angle += 360.0;
    const bool lookingLeft = getPositionX() >= point.x;
    // Up is tested first, then left, then down, and right takes what remains. The limits of up and
    // down are exclusive and those of left inclusive, so an angle on a shared border counts as
    // left.
    if (_facingWindows[kUpMin] < angle && angle < _facingWindows[kUpMax]) {
        if (_facing != kFacingUp) {
            _facing = kFacingUp;
            if (replayWalk) playWalkAnimation();
        }
        // Done even when the vertical facing has not changed, because the point may have moved to
        // the other side.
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

void BQUnit::flipTowards(const Vec2& point)
{
    if (_flipOnFacing) flipX(getPositionX() >= point.x);
}

// With prefix "run" and facing up the name is "runWalkUp" if the unit has that animation, else
// "runWalk"; without a prefix it is "walkUp" or "walk".
std::string BQUnit::walkAnimationName(int facing)
{
    const std::string& prefix = _walkAnimationPrefix;
    const std::string name = prefix.empty() ? "walk" : prefix + "Walk";
    if (facing != kFacingUp && facing != kFacingDown) return name;
    const std::string vertical = name + (facing == kFacingUp ? "Up" : "Down");
    return hasAnimation(vertical) ? vertical : name;
}

void BQUnit::playWalkAnimation()
{
    stopAnimations();
    if (engine::ActionInterval* walk = createAnimate(walkAnimationName(_facing))) {
        runAction(engine::RepeatForever::create(walk));
    }
}

// Shows a still first frame and leaves the facing unset, so the first real faceTowards() starts
// the walk animation.
void BQUnit::walkAnimationForDirection(int facing)
{
    if (!_canBeSetFirstFrameWalking) return;
    _facing = facing;
    stopAnimations();
    setAnimationFrame(walkAnimationName(facing), 0);
    _facing = kFacingNone;
}

void BQUnit::playIdleAnimation()
{
    stopAnimations();
    std::string name = canPlayIdleBlock() ? "idleBlock" : _idleAnimation;
    // The suffix serves one idle animation.
    if (!_idleAnimationSuffix.empty()) {
        name += _idleAnimationSuffix;
        _idleAnimationSuffix.clear();
    }
    // Set before the animation starts, so a unit of the kind without animation still shows the
    // idle frame.
    setAnimationFrame(name, 0);
    if (_animationKind == kWithoutAnimation) return;
    if (engine::ActionInterval* idle = createAnimate(name)) runAction(engine::RepeatForever::create(idle));
}

// --- Skill hooks and the walk trail ---

void BQUnit::onSkillStarted()
{
    BQGameObject::onSkillStarted();
    // Drops the destination, so the walk has to be planned again in onSkillFinished().
    stopMovement();
}

void BQUnit::onSkillFinished()
{
    checkMeleeOpponent();
    if (_idleFlipSkill != nullptr) _idleFlipSkill->resetCooldown();
    // Another skill may still be running; the unit walks on when that one ends too.
    if (!isExecutingSkill()) resumeWalking(true);
}

void BQUnit::updateWalkTrail()
{
    if (!_hasWalkTrail) return;
    // A cooldown of 0 leaves an object at every moving step. With 0.1 and steps of 0.03 the timer
    // falls below zero at the fourth step, and the excess is not carried over.
    if (_walkTrailCooldown != 0.0f) {
        _walkTrailTimer -= _deltaTime;
        if (_walkTrailTimer >= 0.0f) return;
    }
    BQCommonObject* object =
        BQCommonObjectFactory::getInstance()->create(_walkTrailFx, getFloorPosition(), nullptr, nullptr);
    BQCommonObject::placeOrDiscard(object, BQUtils::getGameplayLayer(BQUtils::getValue(_walkTrailFx, "layer").asString()), 0,
                                   "BQUnit::updateWalkTrail");
    _walkTrailTimer = _walkTrailCooldown;
}

// --- Predictions ---

int BQUnit::getNodesAhead(float nodeSpacing, float seconds) const
{
    // An offset to add to the node index, negative for direction 1. Speed 60 for 0.5 s at spacing
    // 7 gives 30 / 7, cut to 4 nodes; at index 38 of 40 a forward walker gets 1, which is the last
    // node.
    if (!isMoving() || _walkType != kPathWalker || nodeSpacing == 0.0f) return 0;
    int ahead = static_cast<int>(getSpeed() * seconds / nodeSpacing);
    const int count = _pathNodes != nullptr ? static_cast<int>(_pathNodes->size()) : 0;
    // Only direction 1 walks backwards; every other value walks forwards.
    if (_walkDirection == 1) return _nodeIndex - ahead < 0 ? 0 : -ahead;
    return _nodeIndex + ahead < count ? ahead : count - 1 - _nodeIndex;
}

// A path walker's answer snaps to a node, other movers get a straight line, and a standing unit
// its floor position.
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

// Adds up path length from the unit's position and returns the middle of the segment where the
// reach ends, not the exact point. With 10 to the current node, a next segment of 20 and a reach
// of 25, the sum is 30, so the middle of that segment is returned.
Vec2 BQUnit::predictPositionAfter(float seconds)
{
    if (!isMoving()) return getPosition();
    const int count = _pathNodes != nullptr ? static_cast<int>(_pathNodes->size()) : 0;
    if (_walkType != kPathWalker || _nodeIndex < 0 || _nodeIndex >= count) return extrapolatePosition(seconds);
    const std::vector<Vec2>& nodes = *_pathNodes;
    if (_nodeIndex == count - 1) return nodes.back();
    const float reach = getSpeed() * seconds;
    float walked = getPosition().distance(nodes[static_cast<std::size_t>(_nodeIndex)]);
    for (int index = _nodeIndex; index + 1 < count; ++index) {
        const Vec2& from = nodes[static_cast<std::size_t>(index)];
        const Vec2& to = nodes[static_cast<std::size_t>(index + 1)];
        walked += from.distance(to);
        if (reach <= walked) return (from + to) * 0.5f;
    }
    // The reach goes beyond the last node, so the current velocity is extended instead.
    return extrapolatePosition(seconds);
}

// Reads the node from subpath 0, whichever subpath the unit walks on.
Vec2 BQUnit::getPathPositionAhead(bool ahead, float seconds)
{
    BQLayerEntities* entities = levelEntities();
    if (_walkType != kPathWalker || entities == nullptr) return getPosition();
    const int node = _nodeIndex + (ahead ? getNodesAhead(kAimNodeSpacing, seconds) : 0);
    return entities->getPathNodePosition(_pathIndex, 0, node);
}

// A path walker reports its own indices with nodesAhead added unclamped. Other units get the
// nearest node found around them, and nodesAhead has no effect.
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
