/*
 * Turns a queue of map entries into units and level objects, paced by one countdown timer. Each
 * due step in update lowers the head entry's "cant" and passes a copy to spawnOne, which sends it
 * to the running scene as a unit or to the object factory as a level object. A spawn can reach
 * back into the same spawner, so the reset counter tells update whether the queue it was working
 * on is still there.
 */
#include "game/gameplay/BQGenericSpawner.h"

#include "engine/foundation/Log.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQSceneServices.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

BQGenericSpawner::BQGenericSpawner(const ValueVector& entries, int path, const Vec2& position, float interval)
    : _queue(entries), _interval(interval), _path(path), _position(position)
{
}

// An inactive spawner stays inactive after this and needs enqueue to run.
void BQGenericSpawner::reset(const ValueVector& entries, int path, const Vec2& position, float interval)
{
    _queue = entries;
    _path = path;
    _position = position;
    _interval = interval;
    _timer = 0.0f;
    ++_resets;
}

void BQGenericSpawner::clearQueue()
{
    _queue.clear();
    ++_resets;
}

// The reset counter is left alone: appending keeps the head entry in place, so an update in
// progress can go on. The timer is kept too, so a pause set after the last finished entry still
// has to run out.
void BQGenericSpawner::enqueue(const ValueVector& entries)
{
    _queue.insert(_queue.end(), entries.begin(), entries.end());
    _active = true;
}

// With "cant" 3, "interval" 2 and a pause of 5, spawns fall at about 0, 2 and 4 s, and the next
// entry starts at about 9 s.
void BQGenericSpawner::update(float dt)
{
    if (!_active) return;
    _timer -= dt;
    while (_timer <= 0.0f && !_queue.empty()) {
        // Dropped without touching the timer, so the entry behind it acts in the same update.
        if (_queue.front().getType() != Value::Type::MAP) {
            _queue.erase(_queue.begin());
            continue;
        }
        ValueMap& head = _queue.front().asValueMap();
        _timer = BQUtils::getValue(head, "interval").asFloat();
        const int count = BQUtils::getValue(head, "cant").asInt();
        if (count >= 1) {
            // Counted down in the queue before the spawn, because the head reference may be dead
            // once the spawn returns.
            head["cant"] = Value(count - 1);
            // A copy, and a check after: what the spawn starts may clear or refill this queue.
            const ValueMap entry = head;
            const unsigned resets = _resets;
            spawnOne(entry);
            // The front may now be another entry, or none; going on would erase it or overwrite
            // the restarted timer.
            if (resets != _resets) break;
        }
        // An entry stuck below 1 would hold its queue for ever (or, at interval 0, spin in this loop).
        if (count > 1) continue;
        // Reached after the last release or for an entry that had none; both are followed by the
        // pause between entries.
        _queue.erase(_queue.begin());
        _timer = _interval;
    }
    if (_queue.empty()) _active = false;
}

void BQGenericSpawner::spawnOne(const ValueMap& entry)
{
    if (BQUtils::getValue(entry, "is_unit").asBool()) {
        spawnUnit(entry);
    } else {
        spawnObject(entry);
    }
}

void BQGenericSpawner::spawnUnit(const ValueMap& entry)
{
    // Drawn anew for each unit, so one entry without a "subpath" can spread its units.
    const int subPath = BQUtils::hasValue(entry, "subpath") ? entry.at("subpath").asInt() : BQUtils::randomInt(0, 2);
    const int node = BQUtils::getInt(entry, "node", 0);
    const std::string type = BQUtils::getValue(entry, "type").asString();
    const int army = BQUtils::getValue(entry, "army_type").asInt();
    const int walkDirection = BQUtils::getValue(entry, "walk_direction").asInt();
    BQSceneServices* scene = BQSceneServices::getRunning();
    if (scene == nullptr) {
        engine::log("ERROR: BQGenericSpawner: no level to spawn %s in", type.c_str());
        return;
    }
    const bool ownPosition = BQUtils::hasValue(entry, "position");
    BQUnit* unit = nullptr;
    // The entry's own position wins, then the spawner's, then the path node. An entry may name (0,
    // 0) explicitly, while a zero spawner position means none.
    if (!ownPosition && _position == Vec2()) {
        unit = scene->spawnUnitOnPath(BQPathSpawn(type, _path, subPath, node).inArmy(army).walking(walkDirection));
    } else {
        const Vec2 position = ownPosition ? BQUtils::getVec2(entry.at("position").asValueMap()) : _position;
        unit = scene->spawnUnitAtPosition(type, _path, subPath, node, army, position, walkDirection);
    }
    if (unit == nullptr) return;
    if (BQUtils::getValue(entry, "flip_x").asBool()) unit->flipX(true);
    const Value& offset = BQUtils::getValue(entry, "random_offset");
    if (offset.getType() == Value::Type::MAP) {
        // The range reaches to both sides: x 10 shifts the unit by -10 to 10 from where it was
        // placed.
        const Vec2 range = BQUtils::getVec2(offset.asValueMap());
        const float x = BQUtils::randomUniform(-range.x, range.x);
        const float y = BQUtils::randomUniform(-range.y, range.y);
        unit->setPosition(unit->getPosition() + Vec2(x, y));
    }
    const Value& effect = BQUtils::getValue(entry, "spawn_fx");
    // Played after the random shift, so the effect appears where the unit ends up.
    if (effect.getType() == Value::Type::MAP) BQUtils::spawnCommonObject(effect.asValueMap(), 0, unit->getPosition(), false);
}

void BQGenericSpawner::spawnObject(const ValueMap& entry)
{
    // Objects have no fallback to the spawner's position or path: without a position of its own
    // the entry is logged and skipped.
    const Value& point = BQUtils::getValue(entry, "position");
    if (point.getType() != Value::Type::MAP) {
        engine::log("ERROR: BQGenericSpawner: object %s has no position",
                    BQUtils::getValue(entry, "type").asString().c_str());
        return;
    }
    const ValueMap& coordinates = point.asValueMap();
    const Vec2 position(static_cast<float>(BQUtils::getValue(coordinates, "x").asInt()),
                        static_cast<float>(BQUtils::getValue(coordinates, "y").asInt()));
    ValueMap copy = entry;
    const ValueMap settings = BQGameSettings::getInstance()->resolveCommonSettings(copy, 1);
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(settings, position, nullptr, nullptr);
    if (object == nullptr) return;

    std::string layerName = "entities";
    int zOrder = 0;
    // Read from the entry, not from the resolved settings, so a "decal" in the template does not
    // choose the layer.
    const Value& decal = BQUtils::getValue(entry, "decal");
    if (decal.getType() == Value::Type::MAP) {
        layerName = BQUtils::getValue(decal.asValueMap(), "decal").asString();
        zOrder = BQUtils::getInt(decal.asValueMap(), "z", 0);
    }
    BQCommonObject::placeOrDiscard(object, BQUtils::getGameplayLayer(layerName), zOrder,
                                   "BQGenericSpawner (layer \"" + layerName + "\")");
}
