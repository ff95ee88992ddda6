/*
 * Keeps a list of independent spawners, adding one per valid batch and advancing them all by the
 * same time step.
 */
#include "game/gameplay/BQGenericSpawnerController.h"

#include "game/app/BQUtils.h"

using engine::Value;

void BQGenericSpawnerController::update(float dt)
{
    // A copy: a spawn may hand this controller a new batch.
    const auto spawners = _spawners;
    for (const auto& spawner : spawners) spawner->update(dt);
}

void BQGenericSpawnerController::addSpawns(engine::ValueMap batch)
{
    const int path = BQUtils::getValue(batch, "path").asInt();
    const float interval = BQUtils::getFloat(batch, "interval_spawns", 0.0f);
    const Value& spawns = BQUtils::getValue(batch, "spawns");
    if (spawns.getType() != Value::Type::VECTOR) return;
    const Value& point = BQUtils::getValue(batch, "position");
    const engine::Vec2 position = point.getType() == Value::Type::MAP ? BQUtils::getVec2(point.asValueMap()) : engine::Vec2();
    // The new spawner starts active; one added during an update first runs in the next, as that
    // loop walks the copied list.
    _spawners.push_back(std::make_shared<BQGenericSpawner>(spawns.asValueVector(), path, position, interval));
}

void BQGenericSpawnerController::clearSpawns()
{
    // The spawners stay listed; only their queues are emptied.
    for (const auto& spawner : _spawners) spawner->clearQueue();
}
