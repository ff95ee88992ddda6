// BQUnitTeleport: moves one unit with a vanish-and-reappear sequence (out effect, fade-out, hidden pause, the
// jump, in effect, fade-in) and tells "bq_event_on_teleport_end" when it is back. A throw-away child of the
// unit that removes itself at the end; the unit is out of play meanwhile.
#pragma once

#include "game/gameplay/BQGameObject.h"

#include <functional>
#include <string>

class BQUnit;

class BQUnitTeleport : public BQGameObject {
public:
    static constexpr const char* kEndEvent = "bq_event_on_teleport_end";

    // Null when the object cannot be made; the unit is then untouched. Add it to the unit at once.
    static BQUnitTeleport* create(BQUnit* unit, const engine::ValueMap& config);
    // Takes the unit out of play and starts the sequence; times are read now.
    virtual bool init(BQUnit* unit, engine::ValueMap config);

    // The configured "effect" at the unit with that subtype, in the entities layer; nothing without one.
    void playEffect(BQUnit* unit, const std::string& subtype);
    // To "destiny", else "nodes" along a path walker's path; other units stay where they are. A path walker
    // moved along its path is reported to the arrival callback with its node before and after.
    void moveToDestiny(BQUnit* unit);
    void setArrivalCallback(const std::function<void(BQUnit*, int, int)>& callback) { _onArrival = callback; }

private:
    std::function<void(BQUnit*, int, int)> _onArrival;
};
