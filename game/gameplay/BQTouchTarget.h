// BQTouchTarget: the one game object waiting for the player to tap a point on the map (a rally point, a move
// order, the spot of a power), and the hand-over of that point.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"

class BQGameObject;

class BQTouchTarget {
public:
    // Kinds: none; a rally point or a unit's move order; the spot of a power or a spawning tower skill.
    enum Kind : int { kNone = 0, kPoint = 1, kSpot = 2 };

    static BQTouchTarget* getInstance();
    // For tests: the next getInstance starts empty.
    static void destroyInstance();

    // Starts waiting for the object; an object already waiting is told once that its wait ended. Every kind
    // but 1 closes the quick menu.
    void set(int kind, BQGameObject* object, const engine::ValueMap& parameters);
    // Ends the wait, tells the object and hides the range circles and markers.
    void clear();
    // Ends the wait without telling anybody (the level is being left).
    void reset();
    // Hands the point to the waiting object; true (and the wait ends) when it accepts.
    bool handleTap(const engine::Vec2& point);
    bool isTarget(BQGameObject* object) const { return object != nullptr && object == _object; }
    // The waiting object left the level: the wait ends.
    void onObjectRemoved(BQGameObject* object);

    int getKind() const { return _kind; }
    BQGameObject* getObject() const { return _object; }
    const engine::ValueMap& getParameters() const { return _parameters; }

private:
    BQTouchTarget() = default;

    int _kind = kNone;
    // Not retained: its removal from the level ends the wait first.
    BQGameObject* _object = nullptr;
    engine::ValueMap _parameters;
};
