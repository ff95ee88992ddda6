/*
 * Works out in init where the unit is to come out, and moves it there in remove. The exit is the
 * node given by "datapath" or, without one, the "to" or "from" node of the path the unit was on,
 * picked by its walk direction when the modifier ends. Walk type and army are saved before the
 * unit is stopped, so that remove can compare and restore them before returnToPath sends the unit
 * on.
 */
#include "game/modifiers/BQModifierUnitChangeNode.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQPath.h"

using engine::Value;
using engine::ValueMap;

namespace {

// The node count of the sub-path, 0 when the level has none such.
int nodeCount(int pathIndex, int subPathIndex)
{
    // A missing scene, path or sub-path gives a count of 0, for which onPath is false whatever the
    // node, so init then refuses the modifier.
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const std::shared_ptr<BQPath> path = scene != nullptr ? scene->getPath(pathIndex) : nullptr;
    if (path == nullptr || subPathIndex < 0 || subPathIndex >= path->getSubpathCount()) return 0;
    const auto nodes = path->getSubpath(subPathIndex);
    return nodes != nullptr ? static_cast<int>(nodes->size()) : 0;
}

bool onPath(int node, int count)
{
    return node >= 0 && node < count;
}

} // namespace

bool BQModifierUnitChangeNode::init(BQGameObject* target, ValueMap settings)
{
    if (!acceptsUnitTarget(target, settings, "BQModifierUnitChangeNode")) return false;
    auto* unit = static_cast<BQUnit*>(target);
    const Value& datapath = BQUtils::getValue(settings, "datapath");
    bqDataPath place = datapath.getType() == Value::Type::MAP ? BQUtils::getPathNode(datapath.asValueMap())
                                                              : unit->getDataPath(false, 0);
    // The nodes named must be on the path: a unit put on none would be lost.
    bool valid;
    if (datapath.getType() == Value::Type::MAP) {
        // Checked against the sub-path the unit is on, because remove uses the unit's sub-path and
        // not one named in "datapath".
        valid = onPath(place.nodeIndex, nodeCount(place.pathIndex, unit->getSubPathIndex()));
    } else {
        const int count = nodeCount(place.pathIndex, place.subPathIndex);
        const int from = BQUtils::getValue(settings, "from").asInt();
        const int to = BQUtils::getValue(settings, "to").asInt();
        // The neighbours count too, since remove first sets the unit one node short of its exit.
        // With from 3 and to 8, a forward unit uses nodes 7 and 8, a backward one 4 and 3; a path
        // of 8 nodes (0 to 7) is refused.
        valid = onPath(from, count) && onPath(to, count) && onPath(from + 1, count) && onPath(to - 1, count);
    }
    if (!valid) {
        engine::log("ERROR: BQModifierUnitChangeNode: %s names nodes that are not on the unit's path, not applied",
                    BQUtils::getValue(settings, "id").asString().c_str());
        return false;
    }
    // The settings are moved away here, so the checks above come first and the code below reads
    // _settings.
    if (!BQModifier::init(target, std::move(settings))) return false;
    _dataPath = place;
    _savedWalkType = _unit->getWalkType();
    _savedArmy = _unit->getArmyType();
    if (BQUtils::getValue(_settings, "stop_movement").asBool()) {
        _unit->setWalkType(BQUnit::kStanding);
        _unit->stopMovement();
    }
    return true;
}

void BQModifierUnitChangeNode::remove()
{
    if (isRemoved()) return;
    bqDataPath target = _dataPath;
    if (BQUtils::hasValue(_settings, "datapath")) {
        target.subPathIndex = _unit->getSubPathIndex();
    } else {
        const bool forward = _unit->getWalkDirection() == 0;
        const int from = BQUtils::getValue(_settings, "from").asInt();
        const int to = BQUtils::getValue(_settings, "to").asInt();
        target.nodeIndex = forward ? to : from;
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
            _unit->setPosition(scene->getPathNodePosition(target.pathIndex, target.subPathIndex, forward ? to - 1 : from + 1));
        }
    }
    _unit->setPositionwithData(target);
    // An army swap that ended while the unit was held found it standing and could not put it back on its path:
    // back on the enemy's side, the unit walks its path again.
    const bool swappedBack = _unit->getArmyType() != _savedArmy && _unit->getArmyType() == 0;
    _unit->setWalkType(swappedBack && _savedWalkType == BQUnit::kRallyWalker ? BQUnit::kPathWalker : _savedWalkType);
    _unit->returnToPath(25, 0, true, 50, false, false);
    BQModifier::remove();
}
