/*
 * Sends a tank's soldiers out one per animation loop to free nodes of the nearest path.
 * loadLevelData fills the list of keys, queueDeployment puts the skill on the owner, and start
 * notes the tank's move order. execAction picks the path in the first loop, then deployNext spawns
 * a soldier and advance chooses the next node. finish moves the soldiers along when the tank was
 * ordered elsewhere. A death puts a key back into _toDeploy and queues the skill again after the
 * cooldown, so that list shrinks and grows during play.
 */
#include "game/skills/BQSkillUnitAnimationHeroTankSoldiers.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnitHeroTank.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQPath.h"
#include "game/skills/BQSkillUnitSpawn.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// advance() wraps the sub-path index by this count: starting from 1 the order is 1, 2, 0, 1.
constexpr int kSubPaths = 3;

} // namespace

bool BQSkillUnitAnimationHeroTankSoldiers::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    setManualOnly();
    _firstDeploymentPending = true;
    const Value& spawnPoint = BQUtils::getValue(_settings, "spawn_point");
    _spawnPoint = spawnPoint.getType() == Value::Type::MAP ? BQUtils::getVec2(spawnPoint.asValueMap()) : Vec2();
    _remainingCooldown = BQUtils::getValue(_settings, "cooldown_appear").asFloat();
    auto* listener = engine::EventListenerCustom::create("bq_event_unit_death", [this](engine::EventCustom* event) {
        onUnitDeath(static_cast<BQUnit*>(event->getUserData()));
    });
    _owner->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _owner);
    setEventListener(listener);
    return true;
}

void BQSkillUnitAnimationHeroTankSoldiers::loadLevelData()
{
    BQSkillUnitAnimation::loadLevelData();
    _toDeploy = BQUtils::getVectorForLevel(_level, BQUtils::getValue(_settings, "units"));
    // _toDeploy is used up as soldiers appear, while this copy stays whole so that onUnitDeath can
    // tell which names belong to the skill.
    _soldierKeys = _toDeploy;
}

void BQSkillUnitAnimationHeroTankSoldiers::queueDeployment()
{
    if (_owner == nullptr) return;
    if (_firstDeploymentPending) {
        // "cooldown_appear" holds the first deployment back; calls meanwhile all wait for the one at its end.
        if (_remainingCooldown > 0.0f) {
            // The flag lets a single delayed call stand for all requests made during the wait;
            // without it each request would add its own deployment later.
            if (!_firstDeploymentDeferred && _owner->getScheduleNode() != nullptr) {
                _firstDeploymentDeferred = true;
                _owner->getScheduleNode()->runAction(BQUtils::delayedCallback(bindCallback([this] {
                    _firstDeploymentDeferred = false;
                    queueDeployment();
                }), _remainingCooldown));
            }
            return;
        }
        // Cleared before the skill is queued, so the next request takes the branch below that
        // queues once per key.
        _firstDeploymentPending = false;
        _owner->startOrQueueSkill(this);
        return;
    }
    // The count is taken before the loop because a deployment removes keys from _toDeploy, which
    // must not shorten the loop.
    const std::size_t count = _toDeploy.size();
    for (std::size_t i = 0; i < count; ++i) _owner->startOrQueueSkill(this);
}

void BQSkillUnitAnimationHeroTankSoldiers::start()
{
    if (_toDeploy.empty() || _ownerUnit == nullptr) return;
    // finish() compares the tank's order with this one to see whether the tank was sent elsewhere
    // during the skill.
    _startMoveTarget = _ownerUnit->getMoveTarget();
    _ownerWasMoving = _ownerUnit->isMoving();
    BQSkillUnitAnimation::start();
}

void BQSkillUnitAnimationHeroTankSoldiers::execAction()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _ownerUnit == nullptr) {
        endLoops();
        return;
    }
    // The search runs in the first loop only; later loops go on from the node, sub-path and
    // direction that advance() left behind.
    if (_loopCount == 1) {
        const bqDataPath nearest = scene->findNearestPathNode(_ownerUnit->getEffectivePosition(), 25, false, 1, false, true);
        _pathIndex = nearest.pathIndex;
        _subPathIndex = nearest.subPathIndex;
        _startNode = nearest.nodeIndex;
        _currentNode = _startNode - kFirstNodeBack;
        // No real node has this number, so the first candidate is never mistaken for the one just
        // used.
        _previousNode = -1;
        _nodeStep = -1;
    }
    // No path near the tank: no node to send a soldier to.
    if (_pathIndex < 0 || _startNode < 0) {
        endLoops();
        return;
    }
    deployNext();
}

void BQSkillUnitAnimationHeroTankSoldiers::deployNext()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const std::shared_ptr<BQPath> path = scene->getPath(_pathIndex);
    while (true) {
        const std::shared_ptr<BQPath::Nodes> nodes = path ? path->getSubpath(_subPathIndex) : nullptr;
        if (!nodes || nodes->empty()) {
            endLoops();
            return;
        }
        _currentNode = std::min(std::max(_currentNode, 0), static_cast<int>(nodes->size()) - 1);
        const Vec2 point = scene->getPathNodePosition(_pathIndex, _subPathIndex, _currentNode);
        auto* tank = dynamic_cast<BQUnitHeroTank*>(_ownerUnit);
        bool taken = _currentNode == _previousNode;
        if (tank != nullptr && !taken) {
            for (BQUnit* soldier : tank->getSoldiers()) {
                if (soldier->getEffectivePosition().distance(point) < kTakenDistance) taken = true;
            }
        }
        // A taken node costs no soldier: the search moves on within the same loop, and once the
        // nodes run out the skill is queued again after the cooldown with the remaining keys.
        if (taken) {
            if (advance()) continue;
            scheduleRedeploy();
            endLoops();
            return;
        }
        if (_toDeploy.empty()) {
            endLoops();
            return;
        }
        const std::string key = _toDeploy.front().asString();
        // The key is removed before the spawn, so it is used up even when spawnUnit returns null.
        _toDeploy.erase(_toDeploy.begin());
        const bool mirrored = _ownerUnit->isFlippedX();
        // The spawn point is mirrored with the tank: (30, 10) puts the soldier 30 to the right of
        // it, or 30 to the left when it is flipped.
        const Vec2 appearance = _ownerUnit->getEffectivePosition() +
                                Vec2(mirrored ? -_spawnPoint.x : _spawnPoint.x, _spawnPoint.y);
        BQUnit* soldier = scene->spawnUnit(key, _ownerUnit->getArmyType(), appearance, true, 0, "spawn", 1);
        if (soldier != nullptr) {
            soldier->setLevel(_level, _level);
            soldier->flipX(!mirrored);
            auto* spawn = dynamic_cast<BQSkillUnitSpawn*>(soldier->getSkillByKey("spawn"));
            if (spawn != nullptr) spawn->setRallyPoint(point);
            // An entrance already over (or none at all) would leave the soldier where it appeared.
            if (spawn == nullptr || soldier->getCurrentSkill() != spawn) soldier->moveToRallyPoint(point, false, false);
            if (tank != nullptr) tank->addSoldier(soldier);
        }
        // The soldier is already out here; only the search for the next one has ended, so the rest
        // waits for another cooldown.
        if (!advance()) {
            scheduleRedeploy();
            endLoops();
        }
        return;
    }
}

bool BQSkillUnitAnimationHeroTankSoldiers::advance()
{
    _previousNode = _currentNode;
    _currentNode += _nodeStep;
    _subPathIndex = (_subPathIndex + 1) % kSubPaths;
    // From start node 30 on a path of 60 nodes the candidates run from 26 down to 12; 11 would be
    // 19 back, so the walk turns to 31 and climbs to 48, and at 49 the result is false.
    if (_startNode - _currentNode > kLastNodeBack) {
        _nodeStep = 1;
        _currentNode = _startNode + 1;
    }
    return _currentNode - _startNode < kLastNodeForward + 1;
}

void BQSkillUnitAnimationHeroTankSoldiers::scheduleRedeploy()
{
    if (_owner == nullptr || _owner->getScheduleNode() == nullptr) return;
    _owner->getScheduleNode()->runAction(
        BQUtils::delayedCallback(bindCallback([this] { _owner->startOrQueueSkill(this); }), getEffectiveCooldown()));
}

void BQSkillUnitAnimationHeroTankSoldiers::finish()
{
    BQSkillUnitAnimation::finish();
    auto* tank = dynamic_cast<BQUnitHeroTank*>(_ownerUnit);
    // Soldiers follow when the order changed during the skill or the tank was already walking at
    // its start; a tank that stood still leaves them on their nodes.
    if (tank != nullptr && (!(tank->getMoveTarget() == _startMoveTarget) || _ownerWasMoving)) {
        tank->moveSoldiers(tank->getMoveTarget());
    }
    // Until the next level load, each later execution deploys one soldier.
    _loopTime = 1;
}

void BQSkillUnitAnimationHeroTankSoldiers::onUnitDeath(BQUnit* dead)
{
    if (dead == nullptr || _owner == nullptr || _owner->getScheduleNode() == nullptr) return;
    // The search stops at the first equal name, so one death restores one key even if the list
    // holds that name several times.
    for (const Value& key : _soldierKeys) {
        if (key.asString() != dead->getName()) continue;
        // The key returns at once but the skill waits for the cooldown. If the tank is walking or
        // dead by then nothing is queued, and the key stays in the list for a later deployment.
        _toDeploy.push_back(key);
        _owner->getScheduleNode()->runAction(BQUtils::delayedCallback(bindCallback([this] {
            if (_ownerUnit == nullptr || _ownerUnit->isDead()) return;
            if (!_ownerUnit->isMoving()) _owner->startOrQueueSkill(this);
        }), getEffectiveCooldown()));
        return;
    }
}
