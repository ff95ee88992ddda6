// BQMegaGenericSpawnerController: the level's custom spawner controller: it keeps the named spawner
// controllers, level objects and spawner skills of the mode file's "custom_spawners", steps the controllers
// and runs the scripted events that hand them spawn batches.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGenericSpawnerProtocol.h"

#include <string>
#include <utility>
#include <vector>

class BQCommonObject;
class BQSkill;

class BQMegaGenericSpawnerController : public BQGameObject {
public:
    // From the "custom_spawners" map ("objects", "groups", "events"); null when it cannot be made.
    static BQMegaGenericSpawnerController* create(const engine::ValueMap& customSpawners);

    ~BQMegaGenericSpawnerController() override;

    // The game-object init at (0, 0), then the level objects of "objects", each on its "layer".
    using BQGameObject::init;
    virtual bool init(engine::ValueMap settings);
    // Steps every registered controller in registration order; nothing else of the game object's step.
    void fixedUpdate(float dt) override;

    // Retains it and replaces (releasing) the one registered under the name; it is stepped last.
    void registerController(const std::string& name, BQGenericSpawnerProtocol* controller);
    // Null when no controller has the name.
    BQGenericSpawnerProtocol* getController(const std::string& name) const;
    // A spawner skill of a unit (retained until its unit has left the level); skills that are no spawner
    // skills are refused, logged.
    void addSkill(BQSkill* skill);
    // The event "wave" + the current wave number, dropping what earlier events still had pending.
    void onNextWave();
    // Runs each entry of the event after its "delay"; an unknown name does nothing. With stopFirst the
    // pending entries and queued spawns of earlier events are dropped first.
    void triggerEvent(const std::string& name, bool stopFirst);
    // Drops pending entries and hand-overs, and empties every registered controller's queues.
    void stopAll();

    // Objects by their "objects" index; null where one could not be made or placed.
    const std::vector<BQCommonObject*>& getObjects() const { return _objects; }
    const engine::Vector<BQSkill*>& getSkills() const { return _skills; }

protected:
    BQMegaGenericSpawnerController();

private:
    // Hands the entry's "config" to the controllers of its "group", after its object's opening, or to the
    // spawner skills of its "key_skill".
    void handleEventEntry(const engine::ValueMap& entry);
    void loadObjects();

    // In registration order.
    std::vector<std::pair<std::string, BQGenericSpawnerProtocol*>> _registry;
    // Retained; null entries keep the indices events refer to.
    std::vector<BQCommonObject*> _objects;
    engine::Vector<BQSkill*> _skills;
};
