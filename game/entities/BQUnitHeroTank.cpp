/*
 * Drives a unit whose picture depends on its heading. faceTowards looks the heading up in a table
 * and keeps that sector's walk prefix, idle turn frames, smokes and dusts, which playWalkAnimation
 * and playIdleAnimation then use, so it has to run before them to show the right sector. The smoke
 * timers live on a child node of their own and can be stopped together without touching the tank's
 * other actions. The soldier list is filled from outside; moveToRallyPoint sends the soldiers
 * along, and the skill that deploys them is queued again when the idle loop starts or the tank
 * respawns.
 */
#include "game/entities/BQUnitHeroTank.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnitAngleTable.h"
#include "game/gameplay/BQAStar.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQPath.h"
#include "game/skills/BQSkillUnitAnimationHeroTankSoldiers.h"

#include <algorithm>
#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr unsigned char kDustOpacity = 180;
// The soldiers stand behind the tank: the first four nodes back, then one more for each.
constexpr int kFirstSoldierOffset = -4;
constexpr int kSubPaths = 3;

// Copies the list; a value of another type gives an empty one, so callers can loop without a
// check.
ValueVector vectorOf(const ValueMap& map, const char* key)
{
    const Value& value = BQUtils::getValue(map, key);
    return value.getType() == Value::Type::VECTOR ? value.asValueVector() : ValueVector();
}

Vec2 positionOf(const ValueMap& entry)
{
    const Value& position = BQUtils::getValue(entry, "position");
    return position.getType() == Value::Type::MAP ? BQUtils::getVec2(position.asValueMap()) : Vec2();
}

} // namespace

bool BQUnitHeroTank::init(ValueMap settings, Vec2 position, int level)
{
    if (!BQUnit::init(std::move(settings), position, level)) return false;
    _hitPositions = vectorOf(_settings, "hit_position_vector");
    if (_hitPositions.empty()) {
        engine::log("ERROR: tank '%s' has no \"hit_position_vector\"; it is hit at its floor", getName().c_str());
    }
    _angleIndex = -1;
    _angles = vectorOf(_settings, "angles");
    const Value& smoke = BQUtils::getValue(_settings, "smoke_config");
    _smokeConfig = smoke.getType() == Value::Type::MAP ? smoke.asValueMap() : ValueMap();
    _smokesNode = engine::Node::create();
    addChild(_smokesNode);
    return true;
}

void BQUnitHeroTank::faceTowards(const Vec2& point, bool replayWalk)
{
    // The product in single precision, the division and the rounding in double.
    const float product = std::atan2(point.y - getPositionY(), point.x - getPositionX()) * 180.0f;
    int angle = static_cast<int>(std::round(static_cast<double>(product) / kPi));
    // From (0, 0) to (-10, -10) the angle is -135, which becomes 225. Rounding comes before the
    // wrap, so the result stays within 0 to 359: -0.4 rounds to 0, while -0.6 rounds to -1 and
    // becomes 359.
    if (angle < 0) angle += 360;
    const int found = BQUnitAngleTable::find(_angles, angle);
    // When no sector matches, the prefix, frames, smokes and dusts of the last one stay in use.
    if (found < static_cast<int>(_angles.size())) {
        const ValueMap& entry = _angles[static_cast<std::size_t>(found)].asValueMap();
        BQUnitAngleTable::takeFacing(*this, entry, _lastSideFacing, point);
        setWalkAnimationPrefix(BQUtils::getValue(entry, "anim").asString());
        _toIdleFrames = vectorOf(entry, "toIdle");
        _smokes = vectorOf(entry, "smokes");
        _dusts = vectorOf(entry, "dusts");
    }
    // The walk restarts only when the sector changes, so small turns inside one sector do not set
    // it back to its start. stopMovement resets the index to -1, which makes the first heading
    // after a stop count as a change. The index is stored even without a replay, which leaves the
    // walk to the caller.
    if (replayWalk && found != _angleIndex) playWalkAnimation();
    _angleIndex = found;
}

void BQUnitHeroTank::playWalkAnimation()
{
    BQUnit::playWalkAnimation();
    startSmokes();
    showDusts();
}

void BQUnitHeroTank::stopMovement()
{
    BQUnit::stopMovement();
    _angleIndex = -1;
    _lastSideFacing = 0;
    // Both the waiting starts and the running emitters are actions of this node, so one call ends
    // them together.
    if (_smokesNode != nullptr) _smokesNode->stopAllActions();
    hideDusts();
}

void BQUnitHeroTank::playIdleAnimation()
{
    stopAnimations();
    // Settled now and captured by value, since the suffix serves one idle only and is cleared
    // before the loop starts.
    std::string name = canPlayIdleBlock() ? "idleBlock" : getIdleAnimation();
    if (!getIdleAnimationSuffix().empty()) {
        name += getIdleAnimationSuffix();
        setIdleAnimationSuffix("");
    }
    engine::Vector<engine::FiniteTimeAction*> steps;
    // Three frames hold the loop back by 3 x 0.066 = 0.198 s; with none the loop starts without a
    // wait.
    for (const Value& frame : _toIdleFrames) {
        const std::string animation = frame.asString();
        steps.pushBack(engine::CallFunc::create([this, animation] { setAnimationFrame(animation, 0); }));
        steps.pushBack(engine::DelayTime::create(kToIdleFrameTime));
    }
    steps.pushBack(engine::CallFunc::create([this, name] { startIdleLoop(name); }));
    runAction(engine::Sequence::create(steps));
    // Used up: another idle without a new turn goes straight to the loop. The callbacks above hold
    // their own copies of the names.
    _toIdleFrames.clear();
}

void BQUnitHeroTank::startIdleLoop(const std::string& name)
{
    // Set first, so the tank has its idle picture even when createAnimate gives nothing.
    setAnimationFrame(name, 0);
    if (engine::ActionInterval* idle = createAnimate(name)) runAction(engine::RepeatForever::create(idle));
    rerunExpendables();
}

void BQUnitHeroTank::startSmokes()
{
    if (_smokesNode == nullptr) return;
    // Drops the emitters of the previous sector, which would otherwise repeat forever beside the
    // new ones.
    _smokesNode->stopAllActions();
    for (std::size_t k = 0; k < _smokes.size(); ++k) {
        const ValueMap entry = _smokes[k].getType() == Value::Type::MAP ? _smokes[k].asValueMap() : ValueMap();
        // The starts are spread out: entry 0 at once, entry 1 after 0.3 s, entry 2 after 0.6 s.
        _smokesNode->runAction(
            BQUtils::delayedCallback([this, entry] { startSmokeEmitter(entry); }, kSmokeStagger * static_cast<float>(k)));
    }
}

void BQUnitHeroTank::startSmokeEmitter(const ValueMap& entry)
{
    // The puff comes before the wait, so entry 1 puffs at 0.3, 0.5, 0.7 s and so on until the
    // node's actions are stopped.
    auto* emit = engine::CallFunc::create([this, entry] { emitSmoke(entry); });
    _smokesNode->runAction(
        engine::RepeatForever::create(engine::Sequence::createWithTwoActions(emit, engine::DelayTime::create(kSmokeInterval))));
}

void BQUnitHeroTank::emitSmoke(const ValueMap& entry)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // The offset stays on the screen's axes whichever way the tank looks.
    scene->addCommonObject(_smokeConfig, getPosition() + positionOf(entry));
}

void BQUnitHeroTank::showDusts()
{
    // Hidden first, as the objects are reused by index: after a sector with three dusts, one with
    // two leaves the third object hidden and ready for later. This also cuts off a sequence from
    // hideDusts, whose final Hide would otherwise blank a dust in use.
    for (BQGameObject* dust : _dustObjects) {
        dust->stopAllActions();
        dust->setVisible(false);
    }
    for (std::size_t k = 0; k < _dusts.size(); ++k) {
        if (_dustObjects.size() < k + 1) {
            BQGameObject* made = BQGameObject::create();
            if (made == nullptr) return;
            made->loadAnimations(kDustAnimations);
            made->setOpacity(kDustOpacity);
            _dustObjects.push_back(made);
            addChild(made);
        }
        BQGameObject* dust = _dustObjects[k];
        const ValueMap entry = _dusts[k].getType() == Value::Type::MAP ? _dusts[k].asValueMap() : ValueMap();
        dust->setVisible(true);
        dust->setPosition(positionOf(entry));
        dust->setLocalZOrder(BQUtils::getValue(entry, "z").asInt());
        if (engine::ActionInterval* run = dust->createAnimate("run")) dust->runAction(engine::RepeatForever::create(run));
    }
}

void BQUnitHeroTank::hideDusts()
{
    for (BQGameObject* dust : _dustObjects) {
        dust->stopAllActions();
        engine::ActionInterval* out = dust->createAnimate("out");
        if (out == nullptr) {
            dust->setVisible(false);
            continue;
        }
        dust->runAction(engine::Sequence::createWithTwoActions(out, engine::Hide::create()));
    }
}

bool BQUnitHeroTank::moveToRallyPoint(const Vec2& point, bool engage, bool force)
{
    const bool moved = BQUnit::moveToRallyPoint(point, engage, force);
    // The soldiers get no order when the tank's own move is refused.
    if (moved) moveSoldiers(point);
    return moved;
}

// With nearest node 20 the soldiers get node 16 on sub-path 1, 15 on 2, 14 on 0, 13 on 1 and so
// on. Offset and sub-path advance even past a soldier whose sub-path is empty, so the places of
// the others do not shift.
void BQUnitHeroTank::moveSoldiers(const Vec2& point)
{
    if (_soldiers.empty()) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const bqDataPath nearest = scene->findNearestPathNode(point, 25, true, 100, true, true);
    // No path near the point: nowhere to send them.
    if (nearest.pathIndex < 0 || nearest.nodeIndex < 0) return;
    const std::shared_ptr<BQPath> path = scene->getPath(nearest.pathIndex);
    if (!path) return;
    BQAStar* astar = scene->getAStar();
    int offset = kFirstSoldierOffset;
    int subPath = 1;
    for (BQUnit* soldier : _soldiers) {
        const std::shared_ptr<BQPath::Nodes> nodes = path->getSubpath(subPath);
        if (nodes && !nodes->empty()) {
            const int last = static_cast<int>(nodes->size()) - 1;
            // Near the start of the path soldiers share node 0: from nearest node 2, 2 - 4 is
            // raised to 0.
            int index = std::min(std::max(nearest.nodeIndex + offset, 0), last);
            Vec2 target = scene->getPathNodePosition(nearest.pathIndex, subPath, index);
            engine::Vector<BQAStarNode*> route;
            if (astar != nullptr) route = astar->findPath(soldier->getPosition(), target, getPathTerrainMask());
            // With no route from where the soldier stands, or no path finder, it takes the tank's
            // own waypoints and ends level with the tank's nearest node on its sub-path instead of
            // behind it.
            if (route.empty()) {
                route = getWaypoints();
                index = std::min(nearest.nodeIndex, last);
                target = scene->getPathNodePosition(nearest.pathIndex, subPath, index);
            }
            soldier->moveToRallyPoint(target, false, false);
            soldier->setWaypoints(route);
        }
        --offset;
        subPath = (subPath + 1) % kSubPaths;
    }
}

Vec2 BQUnitHeroTank::getHitPosition()
{
    const Vec2 floor = getFloorPosition();
    // An empty list has to leave here, as the upper bound of the random index below would be -1.
    if (_hitPositions.empty()) return floor;
    const Value& entry = _hitPositions[static_cast<std::size_t>(
        BQUtils::randomInt(0, static_cast<int>(_hitPositions.size()) - 1))];
    return floor + (entry.getType() == Value::Type::MAP ? BQUtils::getVec2(entry.asValueMap()) : Vec2());
}

void BQUnitHeroTank::respawn()
{
    BQUnit::respawn();
    rerunExpendables();
}

void BQUnitHeroTank::onTargetRemoved(BQGameObject* object)
{
    BQUnit::onTargetRemoved(object);
    if (_soldiers.empty()) return;
    // Once out of the list, a removed soldier gets no more orders from moveSoldiers.
    auto found = std::find(_soldiers.begin(), _soldiers.end(), object);
    if (found != _soldiers.end()) _soldiers.erase(found);
}

void BQUnitHeroTank::rerunExpendables()
{
    // The cast gives null both for a missing skill and for one of another type, and then nothing
    // is queued.
    if (auto* skill = dynamic_cast<BQSkillUnitAnimationHeroTankSoldiers*>(getSkill("expendables"))) {
        skill->queueDeployment();
    }
}
