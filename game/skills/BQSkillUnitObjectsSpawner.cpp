/*
 * Draws keys by weight and puts what each key names in "objects" at a spawn point. execAction
 * fills the queue _pickedKeys and one of two point lists, _spawnPositions for custom points or
 * _spawnPathNodes for the path. spawnNextEntry looks at the front key and passes a map to
 * spawnNextObject and a list to spawnObjectGroup; these take the key off and call spawnNextEntry
 * again, at once or after "delay". Units and other objects are then made by spawnUnit and
 * spawnObject. loadLevelData has to run before a cast, as it writes the "qty" that execAction
 * reads.
 */
#include "game/skills/BQSkillUnitObjectsSpawner.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

bool BQSkillUnitObjectsSpawner::canExecute()
{
    if (!BQSkillUnitAnimation::canExecute()) return false;
    // Without "range" no target is needed, and the cast goes ahead on the base test alone.
    return !BQUtils::hasValue(_settings, "range") || findTargets();
}

bool BQSkillUnitObjectsSpawner::isValidTarget(BQUnit* unit)
{
    if (!BQSkillUnitAnimation::isValidTarget(unit) || _owner == nullptr) return false;
    if (!BQUtils::hasValue(_settings, "range")) return true;
    return BQTarget::isAimInRangeBand(unit, _owner->getEffectivePosition(),
                                      BQUtils::getValue(_settings, "range_min").asFloat(),
                                      static_cast<float>(getRange()));
}

void BQSkillUnitObjectsSpawner::loadLevelData()
{
    BQSkillUnitAnimation::loadLevelData();
    // Read from _levelSettings and written to _settings, so the per-level table stays whole and a
    // later call at another level resolves it afresh.
    _settings["qty"] = Value(BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "qty")));
    // Points given directly in _settings stay in force when the level table has none.
    if (BQUtils::hasValue(_levelSettings, "custom_spawn_points")) {
        _settings["custom_spawn_points"] =
            Value(BQUtils::getVectorForLevel(_level, BQUtils::getValue(_levelSettings, "custom_spawn_points")));
    }
}

bool BQSkillUnitObjectsSpawner::usesCustomPoints() const
{
    // This test decides which point list is filled and which is read, so the code on both sides
    // has to ask it.
    return BQUtils::hasValue(_settings, "custom_spawn_points");
}

void BQSkillUnitObjectsSpawner::execAction()
{
    if (_owner == nullptr) return;
    // Given before the quantity is checked, so a cast that draws nothing still grants it.
    grantExperience();
    const int quantity = BQUtils::getValue(_settings, "qty").asInt();
    if (quantity <= 0) {
        engine::log("ERROR: BQSkillUnitObjectsSpawner %s: nothing to draw (\"qty\" %d)", getId().c_str(), quantity);
        return;
    }
    // Each cast starts from its own points: an owner that has left its path spawns nothing there.
    _spawnPositions.clear();
    _spawnPathNodes.clear();
    if (usesCustomPoints()) {
        computeCustomSpawnPoints();
    } else {
        computePathSpawnPoints();
    }
    // With weights a: 3 and b: 1, a draw gives a three times out of four; "replacement" says
    // whether a key drawn once can be drawn again in the same cast.
    _pickedKeys = BQUtils::randomKeysByWeight(BQUtils::getValue(_settings, "probabilities").asValueMap(), quantity,
                                              BQUtils::getValue(_settings, "replacement").asBool());
    const Value& fx = BQUtils::getValue(_settings, "fx");
    if (fx.getType() == Value::Type::MAP) {
        // A single map goes to the scene at the owner's position; entries of a list may instead
        // become children of the owner, which is what the flag tells spawnFx.
        spawnFx(fx.asValueMap(), false);
    } else if (fx.getType() == Value::Type::VECTOR) {
        for (const Value& entry : fx.asValueVector()) {
            if (entry.getType() == Value::Type::MAP) spawnFx(entry.asValueMap(), true);
        }
    }
    spawnNextEntry();
}

void BQSkillUnitObjectsSpawner::spawnFx(const ValueMap& entry, bool inList)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // Resolved from a copy, so the entry in _settings stays as it is for the next cast. The
    // "layer" test below looks at the entry as written, not at the resolved description.
    ValueMap copy = entry;
    const ValueMap description = BQGameSettings::getInstance()->resolveCommonSettings(copy, _level);
    if (!inList || BQUtils::hasValue(entry, "layer")) {
        scene->addCommonObject(description, _owner->getPosition());
        return;
    }
    // Without a layer the effect rides on the owner.
    const Value& at = BQUtils::getValue(entry, "position");
    // A child's position counts from its parent, so an entry without "position" sits at the
    // owner's own origin.
    const Vec2 position = at.getType() == Value::Type::MAP ? BQUtils::getVec2(at.asValueMap()) : Vec2();
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(description, position, nullptr, nullptr);
    if (object != nullptr) _owner->addChild(object, BQUtils::getValue(entry, "z").asInt());
}

void BQSkillUnitObjectsSpawner::computeCustomSpawnPoints()
{
    _spawnPositions.clear();
    const Vec2 origin = _owner->getEffectivePosition();
    for (const Value& entry : BQUtils::getValue(_settings, "custom_spawn_points").asValueVector()) {
        if (entry.getType() != Value::Type::MAP) continue;
        Vec2 offset = BQUtils::getVec2(entry.asValueMap());
        // Offsets are written for an unflipped owner and mirrored otherwise: with the owner
        // flipped at (100, 50), an offset of (30, 10) gives (70, 60).
        if (_owner->isFlippedX()) offset.x = -offset.x;
        _spawnPositions.push_back(origin + offset);
    }
}

void BQSkillUnitObjectsSpawner::computePathSpawnPoints()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _ownerUnit == nullptr) return;
    bqDataPath origin = _ownerUnit->getDataPath(true, 0);
    if (!BQUtils::isValidPathNode(origin)) return;
    if (BQUtils::hasValue(_settings, "origin_offset")) {
        scene->advancePathNode(origin, BQUtils::getValue(_settings, "origin_offset").asInt());
    }
    // One node more than needed is asked for, because "use_center" drops the first one below: a
    // quantity of 3 asks for 4 and still has 3 after the drop. "qty_objects" takes the place of
    // "qty" where the number of points differs from the number of keys, as with groups that need
    // several points for one key.
    const int count = (BQUtils::hasValue(_settings, "qty_objects") ? BQUtils::getValue(_settings, "qty_objects").asInt()
                                                                    : BQUtils::getValue(_settings, "qty").asInt()) +
                      1;
    _spawnPathNodes = scene->findFreeNodesAround(count, BQUtils::getValue(_settings, "step_in_nodes").asInt(),
                                                 origin.pathIndex, origin.nodeIndex,
                                                 BQUtils::getValue(_settings, "min_nodes").asInt(),
                                                 BQUtils::getValue(_settings, "max_nodes").asInt(), false);
    if (BQUtils::getValue(_settings, "use_center").asBool() && !_spawnPathNodes.empty()) {
        _spawnPathNodes.erase(_spawnPathNodes.begin());
    }
    // With no node left the owner's node, moved by "origin_offset", serves as the single point, so
    // one object can still be placed.
    if (_spawnPathNodes.empty()) _spawnPathNodes.push_back(origin);
}

void BQSkillUnitObjectsSpawner::spawnNextEntry()
{
    const ValueMap& objects = BQUtils::getValue(_settings, "objects").asValueMap();
    // A key without a usable entry is logged and dropped here and costs no spawn point. A usable
    // key stays at the front, since the method called reads it there and removes it itself.
    while (!_pickedKeys.empty()) {
        const Value& entry = BQUtils::getValue(objects, _pickedKeys.front());
        if (entry.getType() == Value::Type::MAP) {
            spawnNextObject();
            return;
        }
        if (entry.getType() == Value::Type::VECTOR) {
            spawnObjectGroup();
            return;
        }
        engine::log("ERROR: BQSkillUnitObjectsSpawner %s: no \"objects\" entry for \"%s\"", getId().c_str(),
                    _pickedKeys.front().c_str());
        _pickedKeys.erase(_pickedKeys.begin());
    }
}

void BQSkillUnitObjectsSpawner::runLater(const std::function<void()>& call, float seconds)
{
    // The delayed call runs as an action on the owner's schedule node if it has one, otherwise on
    // the owner.
    engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    node->runAction(BQUtils::delayedCallback(bindCallback(call), seconds));
}

void BQSkillUnitObjectsSpawner::spawnNextObject()
{
    // Checked again because this may be reached through a delayed call, long after execAction made
    // its own checks.
    if (_owner == nullptr || _pickedKeys.empty()) return;
    bqDataPath node;
    Vec2 position;
    // Just one of node and position is filled in; the other keeps its default, and spawnUnit and
    // spawnObject take a zero position to mean that the node counts.
    if (usesCustomPoints()) {
        if (_spawnPositions.empty()) return;
        position = _spawnPositions.front();
        _spawnPositions.erase(_spawnPositions.begin());
    } else {
        if (_spawnPathNodes.empty()) return;
        node = _spawnPathNodes.front();
        _spawnPathNodes.erase(_spawnPathNodes.begin());
    }
    const ValueMap config =
        BQUtils::getValue(BQUtils::getValue(_settings, "objects").asValueMap(), _pickedKeys.front()).asValueMap();
    if (BQUtils::getValue(config, "is_unit").asBool()) {
        spawnUnit(config, node, position);
    } else {
        spawnObject(config, node, position);
    }
    _pickedKeys.erase(_pickedKeys.begin());
    // Ends when either the keys or the points run out: 5 keys and 3 points place 3 objects. A cast
    // fills only one of the two lists, so both being empty means that the one in use is spent.
    if (_pickedKeys.empty() || (_spawnPositions.empty() && _spawnPathNodes.empty())) return;
    if (!BQUtils::hasValue(_settings, "delay")) {
        // Without "delay" the remaining keys are worked off in nested calls before this one
        // returns, so the whole batch appears together.
        spawnNextEntry();
        return;
    }
    runLater([this] { spawnNextEntry(); }, BQUtils::getValue(_settings, "delay").asFloat());
}

void BQSkillUnitObjectsSpawner::spawnObjectGroup()
{
    if (_owner == nullptr || _pickedKeys.empty()) return;
    const ValueVector configs =
        BQUtils::getValue(BQUtils::getValue(_settings, "objects").asValueMap(), _pickedKeys.front()).asValueVector();
    const bool custom = usesCustomPoints();
    // Members take the points by index and leave them in the list, so a following group starts
    // again from the first point.
    const int points = static_cast<int>(custom ? _spawnPositions.size() : _spawnPathNodes.size());
    const float delay = BQUtils::getValue(_settings, "delay").asFloat();
    float time = 0.0f;
    for (int i = 0; i < static_cast<int>(configs.size()); ++i) {
        // Members beyond the last point are left out: 5 members on 3 points place the first 3.
        if (i >= points) {
            engine::log("ERROR: BQSkillUnitObjectsSpawner %s: \"%s\" has %d members for %d points", getId().c_str(),
                        _pickedKeys.front().c_str(), static_cast<int>(configs.size()), points);
            break;
        }
        const ValueMap config = configs[static_cast<std::size_t>(i)].asValueMap();
        const bqDataPath node = custom ? bqDataPath() : _spawnPathNodes[static_cast<std::size_t>(i)];
        const Vec2 position = custom ? _spawnPositions[static_cast<std::size_t>(i)] : Vec2();
        if (BQUtils::getValue(config, "is_unit").asBool()) {
            // The config, node and position are captured by value, because the locals and the
            // picked key are gone by the time the call runs.
            runLater([this, config, node, position] { spawnUnit(config, node, position); }, time);
        } else {
            runLater([this, config, node, position] { spawnObject(config, node, position); }, time);
        }
        // Members follow one another: a delay of 0.2 places three of them at 0, 0.2 and 0.4.
        time += delay;
    }
    _pickedKeys.erase(_pickedKeys.begin());
    if (_pickedKeys.empty()) return;
    if (!BQUtils::hasValue(_settings, "delay")) {
        spawnNextEntry();
        return;
    }
    // Counted from now and not from the last member: with a delay of 0.2 the next entry starts at
    // 0.2, together with the second member of this group.
    runLater([this] { spawnNextEntry(); }, delay);
}

BQUnit* BQSkillUnitObjectsSpawner::spawnUnit(const ValueMap& config, bqDataPath node, const Vec2& position)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return nullptr;
    const std::string type = BQUtils::getValue(config, "type").asString();
    const int army = _owner->getArmyType();
    const int walkDirection = BQUtils::getValue(config, "walk_direction").asInt();
    BQUnit* unit = nullptr;
    // A zero position means that none was given, and the unit is placed by its path node.
    if (position == Vec2()) {
        if (!BQUtils::isValidPathNode(node)) return nullptr;
        // The node is this call's own copy, so the new sub-path affects this unit alone.
        if (BQUtils::getValue(_settings, "random_subpath").asBool()) node.subPathIndex = BQUtils::randomInt(0, 2);
        unit = scene->spawnUnitOnPath(BQPathSpawn(type, node.pathIndex, node.subPathIndex, node.nodeIndex).inArmy(army)
                .walking(walkDirection));
    } else {
        const bqDataPath own = _ownerUnit != nullptr ? _ownerUnit->getDataPath(true, 0) : bqDataPath();
        // The unit stands at the custom point but joins the owner's path at the owner's node, on
        // sub-path 0. If the owner has no valid node, it is spawned by position only.
        if (BQUtils::getValue(_settings, "inherit_path").asBool() && BQUtils::isValidPathNode(own)) {
            unit = scene->spawnUnitOnPath(BQPathSpawn(type, own.pathIndex, 0, own.nodeIndex).inArmy(army)
                    .walking(walkDirection).standingAt(position));
        } else {
            unit = scene->spawnUnit(type, army, position, true, walkDirection, "spawn", 1);
        }
    }
    if (unit == nullptr) return nullptr;
    _lastSpawnedUnit = unit;
    // Left out, the setting counts as true; a config has to say false for the unit to keep its
    // gold.
    if (BQUtils::getBool(config, "without_gold", true)) unit->setGold(0);
    unit->setLevel(_level, _level);
    // Turned the opposite way to the owner: an unflipped owner gets a flipped unit.
    if (BQUtils::getValue(config, "flip_unit").asBool()) unit->flipX(!_owner->isFlippedX());
    // Moves the unit onto the owner after the spawn; the point taken from the list has still
    // decided its path and is used up.
    if (BQUtils::getValue(_settings, "use_unit_position").asBool()) unit->setPosition(_owner->getPosition());
    BQSkillTrace::recordOn(this, "spawn", unit);
    return unit;
}

void BQSkillUnitObjectsSpawner::spawnObject(const ValueMap& config, bqDataPath node, const Vec2& position)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return;
    Vec2 at = position;
    if (at == Vec2()) {
        if (!BQUtils::isValidPathNode(node)) return;
        // Objects do not walk the path, so the node is turned into a fixed position here.
        at = scene->getPathNodePosition(node.pathIndex, node.subPathIndex, node.nodeIndex);
    }
    ValueMap copy = config;
    const ValueMap description = BQGameSettings::getInstance()->resolveCommonSettings(copy, _level);
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(description, at, nullptr, nullptr);
    // A failed object is logged and skipped; the caller has its key and point accounted for and
    // goes on with the next.
    if (object == nullptr) {
        engine::log("ERROR: BQSkillUnitObjectsSpawner %s: no object %s", getId().c_str(),
                    BQUtils::getValue(config, "type").asString().c_str());
        return;
    }
    if (BQUtils::getValue(_settings, "flip_objects_to_parent").asBool()) {
        // Flipped when the owner is to its left: owner at x 100 and object at 160 flips it, while
        // equal x does not.
        object->flipX(_owner->getPositionX() < object->getPositionX());
    }
    scene->addToEntities(object, 0);
    BQSkillTrace::recordOn(this, "place", object);
}
