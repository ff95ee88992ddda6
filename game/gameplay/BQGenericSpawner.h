// BQGenericSpawner: a queue of spawn entries worked through in order, each releasing its units or level
// objects at its own interval, with a pause between entries.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"

class BQGenericSpawner {
public:
    // Active, with the timer run out: the first entry acts at the first update. A zero position lets units
    // stand on their path node.
    BQGenericSpawner(const engine::ValueVector& entries, int path, const engine::Vec2& position, float interval);
    virtual ~BQGenericSpawner() = default;

    // A new queue and placement; the timer restarts, the active flag stays.
    void reset(const engine::ValueVector& entries, int path, const engine::Vec2& position, float interval);
    // Appends the entries and makes the spawner active.
    void enqueue(const engine::ValueVector& entries);
    // The spawner goes inactive at its next update.
    void clearQueue();
    // Releases what is due. The timer is set, not added to: time over an interval is lost. Entries whose
    // "cant" is below 1 leave the queue at once.
    virtual void update(float dt);

    const engine::ValueVector& getQueue() const { return _queue; }
    float getTimer() const { return _timer; }
    int getPath() const { return _path; }
    const engine::Vec2& getPosition() const { return _position; }
    bool isActive() const { return _active; }

private:
    void spawnOne(const engine::ValueMap& entry);
    void spawnUnit(const engine::ValueMap& entry);
    // A level object over its commons template, at the integer position, on the "decal" layer or the
    // entities layer.
    static void spawnObject(const engine::ValueMap& entry);

    engine::ValueVector _queue;
    float _timer = 0.0f;
    float _interval = 0.0f;
    int _path = 0;
    engine::Vec2 _position;
    bool _active = true;
    // Counts the clears and resets, so that an update notices one made by a spawn it started.
    unsigned _resets = 0;
};
