// BQCOShip: a rowing ship that brings a party: it rows to its landing spot leaving a wake, opens its door,
// lets its units out onto their roads one by one, closes and rows back the way it came.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOShip : public BQCommonObject {
public:
    // The common init, then the oars, the door and the hull mask, and the crossing to "destiny_position".
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // A fading wake mark behind the ship every "particle_time", unless it has landed.
    void spawnWake();
    // Landed: everything stops, the mask shows, the splash; the door after "wait_open_door".
    void onArrive();
    void openDoor();
    // The next unit of "spawns" out of the door, or the door closing once none is left.
    void spawnNext();
    void closeDoor();
    // Rows back to "position", the wake mirrored.
    void leave();
    void finish();

    bool isLanded() const { return _landed; }
    bool isLeaving() const { return _leaving; }
    BQGameObject* getDoor() const { return _door; }
    BQGameObject* getMask() const { return _mask; }

private:
    float setting(const char* key) const;

    // Children of the ship, and the mask in the entities layer; not retained.
    BQGameObject* _rowings = nullptr;
    BQGameObject* _door = nullptr;
    BQGameObject* _mask = nullptr;
    engine::ValueVector _spawns;
    bool _landed = false;
    bool _leaving = false;
};
