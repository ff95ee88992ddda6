// BQSceneServices: what level entities ask of the level scene they live in; the gameplay scene provides it.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/gameplay/BQPathSpawn.h"

#include <string>

namespace engine {
class Node;
}

class BQGameObject;
class BQUnit;

class BQSceneServices {
public:
    // The running scene when it provides these services, else null (entities then live outside a level).
    static BQSceneServices* getRunning();
    // The scene the node is in when it provides these services (null when it is in another scene), so that
    // nodes entering or leaving a scene that is not running yet, or no more, reach their own; a node outside
    // any scene asks the running one.
    static BQSceneServices* getFor(const engine::Node* node);

    virtual ~BQSceneServices() = default;

    // The scene's update lists: frame update before the fixed steps, the fixed-step lists (ordered by update
    // priority), late update after them. Each retains the object while it is listed.
    virtual void addFrameUpdateObject(BQGameObject* object) = 0;
    virtual void removeFrameUpdateObject(BQGameObject* object) = 0;
    virtual void addFixedUpdateObject(BQGameObject* object) = 0;
    virtual void removeFixedUpdateObject(BQGameObject* object) = 0;
    virtual void addLateUpdateObject(BQGameObject* object) = 0;
    virtual void removeLateUpdateObject(BQGameObject* object) = 0;

    // Objects told of every unit or object that leaves the level.
    virtual void addTargetListener(BQGameObject* object) = 0;
    virtual void removeTargetListener(BQGameObject* object) = 0;
    // Tells every listener that the object left the level.
    virtual void notifyTargetRemoved(BQGameObject* object) = 0;
    // Registers the object in the unit list of its army without adding it to a layer.
    virtual void registerEntity(BQGameObject* object) = 0;
    // Out of its army's list and out of its parent, with clean-up.
    virtual void removeEntity(BQGameObject* object) = 0;
    virtual void showQuickMenu(BQGameObject* owner, const engine::Vec2& position, const engine::ValueMap& items) = 0;

    // --- Waves and spawners ---

    // A unit of the key walking the sub-path from the node (standing at the position, or on the node when it
    // is (0, 0)), its spawn skill of that name started when asked; null when none could be made.
    virtual BQUnit* spawnUnitOnPath(const BQPathSpawn& spawn) = 0;
    // The same unit made on its node and moved to the position, its "spawn" and entry skills started.
    virtual BQUnit* spawnUnitAtPosition(const std::string& key, int pathIndex, int subPathIndex, int nodeIndex,
                                        int army, const engine::Vec2& position, int walkDirection) = 0;
    // The next wave starts (the countdown ran out, or the player called it).
    virtual void startNextWave() = 0;
    virtual void disableWaveFlags() = 0;
    // The gems the one carrier of each wave brings.
    virtual int getGemsPerWave() const = 0;
};
