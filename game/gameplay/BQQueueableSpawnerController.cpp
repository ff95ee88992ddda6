/*
 * Feeds batches of spawn entries to one generic spawner: setup gives it the path, position,
 * interval and an empty queue, and each batch that carries a spawn list is queued behind.
 */
#include "game/gameplay/BQQueueableSpawnerController.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"

using engine::Value;

void BQQueueableSpawnerController::setup(int path, const engine::Vec2& position, float interval)
{
    _spawner.reset(engine::ValueVector(), path, position, interval);
}

void BQQueueableSpawnerController::addSpawns(engine::ValueMap batch)
{
    const Value& spawns = BQUtils::getValue(batch, "spawns");
    if (spawns.getType() != Value::Type::VECTOR) {
        engine::log("ERROR: BQQueueableSpawnerController: a batch without spawns");
        return;
    }
    _spawner.enqueue(spawns.asValueVector());
}
