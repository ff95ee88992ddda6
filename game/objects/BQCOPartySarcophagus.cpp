/*
 * Stages a timed scene: a sarcophagus and a hole open, units come out onto the nearby road, and
 * both pieces close and go. init finds the road position, then builds the performance as one
 * sequence and starts it. Steps of that sequence call spawnMummy, which relies on the road
 * position, facing and chance that init stored. The hole lives in the scene's decals, not under
 * this node, so its flip, animation and removal are all driven from here.
 */
#include "game/objects/BQCOPartySarcophagus.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kRoadReach = 25.0f;
constexpr int kNodesBack = -10;
constexpr float kFirstMummy = 0.5f;
constexpr float kSmokeDelay = 2.1f;
// The y part is used for the destination too, so a unit steps out along a level line.
const Vec2 kDoorstep(0.0f, 4.0f);
constexpr float kStepOut = 25.0f;

// Null stands for a missing entry and for one that is not a map, so callers need a single test.
// The result points at the value instead of copying it.
const ValueMap* mapAt(const ValueMap& map, const std::string& key)
{
    const Value& value = BQUtils::getValue(map, key);
    return value.getType() == Value::Type::MAP ? &value.asValueMap() : nullptr;
}

} // namespace

BQCOPartySarcophagus::~BQCOPartySarcophagus()
{
    // Balances the retain in init; by now the hole may already have left its parent.
    if (_hole != nullptr) _hole->release();
}

bool BQCOPartySarcophagus::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _specialChance = BQUtils::getValue(_settings, "chance_ra").asFloat();
    _specialSpawned = false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();

    _hole = BQGameObject::create();
    if (_hole != nullptr) {
        _hole->retain();
        if (const ValueMap* animations = mapAt(_settings, "animations_hole")) _hole->initAnimations(*animations);
        _hole->setPosition(getPosition());
        _hole->setAnchorPoint(getAnchorPoint());
        if (scene != nullptr) scene->addToDecals(_hole);
    }

    if (scene != nullptr) {
        _road = scene->findNearestPathPosition(position, kRoadReach, true, 1, true);
        if (_road.nodeIndex >= 0) scene->advancePathNode(_road, kNodesBack);
    }
    // The index must be at least 1 because the facing is read from the node and the one before it:
    // a position at node 4 is compared with node 3.
    if (scene == nullptr || _road.pathIndex < 0 || _road.nodeIndex < 1) {
        engine::log("BQCOPartySarcophagus: no road node near (%.0f, %.0f): no mummies", position.x, position.y);
        _road = bqDataPath();
    } else {
        const Vec2 node = scene->getPathNodePosition(_road.pathIndex, _road.subPathIndex, _road.nodeIndex);
        const Vec2 before = scene->getPathNodePosition(_road.pathIndex, _road.subPathIndex, _road.nodeIndex - 1);
        flipX(node.x > before.x);
        if (_hole != nullptr) _hole->flipX(node.x > before.x);
    }

    // Has to come before openOrClose, which builds its step from these animations; the hole's were
    // loaded above.
    if (const ValueMap* animations = mapAt(_settings, "animations")) initAnimations(*animations);
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(openOrClose(false));
    const int spawns = BQUtils::getValue(_settings, "spawns").asInt();
    const float delay = BQUtils::getValue(_settings, "delay").asFloat();
    // With "spawns" 3 and "delay" 2, units come 0.5, 2.5 and 4.5 s after the opening ends. With 0
    // or less none come, but the opening, the wait and the closing still play.
    if (spawns > 0) {
        steps.pushBack(engine::DelayTime::create(kFirstMummy));
        steps.pushBack(engine::CallFunc::create([this] { spawnMummy(); }));
    }
    // The later mummies as one repeating step: a sequence of each would nest as deep as their number.
    if (spawns > 1) {
        engine::Sequence* next = engine::Sequence::createWithTwoActions(
            engine::DelayTime::create(delay), engine::CallFunc::create([this] { spawnMummy(); }));
        steps.pushBack(engine::Repeat::create(next, static_cast<unsigned>(spawns - 1)));
    }
    // This wait counts from the last unit, or from the end of the opening when there are none.
    steps.pushBack(engine::DelayTime::create(BQUtils::getValue(_settings, "delay_to_out").asFloat()));
    steps.pushBack(engine::CallFunc::create([this] {
        if (const ValueMap* sound = mapAt(_settings, "out_sound")) playSounds(*sound);
    }));
    steps.pushBack(openOrClose(true));
    steps.pushBack(engine::CallFunc::create([this] {
        // The hole is no child of this node, so it has to be removed separately. It was retained,
        // so the pointer holds even if the scene dropped it earlier.
        if (_hole != nullptr) _hole->removeFromParentAndCleanup(true);
        removeFromParentAndCleanup(true);
    }));
    runAction(engine::Sequence::create(steps));

    _smoke = BQGameObject::create();
    if (_smoke != nullptr) {
        if (const ValueMap* animations = mapAt(_settings, "animations_smoke")) _smoke->initAnimations(*animations);
        _smoke->setAnchorPoint(Vec2());
        // Copies the facing, so it has to follow the road lookup that sets it.
        _smoke->flipX(isFlippedX());
        addChild(_smoke);
        // Runs on the smoke's own clock, 2.1 s from init, whatever the length of the opening. As a
        // child, the smoke goes away with the sarcophagus.
        _smoke->runAction(engine::Sequence::create(engine::DelayTime::create(kSmokeDelay),
                                                   BQUtils::createAnimateStep(_smoke, "run", getKey()),
                                                   engine::Hide::create(), nullptr));
    }
    return true;
}

engine::FiniteTimeAction* BQCOPartySarcophagus::openOrClose(bool close)
{
    engine::FiniteTimeAction* own = animateStep("run", close);
    if (_hole == nullptr) return own;
    // Both pieces move together, and the step lasts as long as the longer animation. The targeted
    // action lets this node's sequence drive the hole.
    return engine::Spawn::createWithTwoActions(
        own, engine::TargetedAction::create(_hole, BQUtils::createAnimateStep(_hole, "run", getKey(), close)));
}

void BQCOPartySarcophagus::spawnMummy()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // With a negative path index the step passes without a sound or a unit, and the performance
    // carries on.
    if (scene == nullptr || _road.pathIndex < 0) return;
    std::string key = "mummy";
    // Once the special unit has been chosen, the flag skips the draw, so later ones are ordinary.
    // With "chance_ra" 1 the first unit is the special one.
    if (!_specialSpawned && BQUtils::random01() <= _specialChance) {
        key = "mummy_ra";
        _specialSpawned = true;
    }
    if (const ValueMap* sound = mapAt(_settings, "spawn_sound")) playSounds(*sound);
    // A new sub-path from 0 to 2, both included, for each unit; it is stored, so getRoadPosition
    // shows the latest choice.
    _road.subPathIndex = BQUtils::randomInt(0, 2);
    BQUnit* mummy = scene->spawnUnitOnPath(BQPathSpawn(key, _road.pathIndex, _road.subPathIndex, _road.nodeIndex)
            .inArmy(getArmyType()).walking(BQUtils::getValue(_settings, "walk_direction").asInt())
            .standingAt(getPosition() + kDoorstep));
    if (mummy == nullptr) {
        engine::log("BQCOPartySarcophagus: no %s came", key.c_str());
        return;
    }
    // From a sarcophagus at (100, 50) the unit appears at (100, 54) and walks to (125, 54), or to
    // (75, 54) when flipped.
    const Vec2 destination = getPosition() + Vec2(isFlippedX() ? -kStepOut : kStepOut, kDoorstep.y);
    mummy->setDestination(destination);
    mummy->faceTowards(destination, true);
}
