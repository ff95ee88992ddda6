// engine::EventAcceleration: carries a copy of one accelerometer reading to the acceleration listeners.
#pragma once

#include "engine/foundation/Acceleration.h"
#include "engine/foundation/Event.h"

namespace engine {

class EventAcceleration : public Event {
public:
    // Copies the reading, so the producer may reuse its own record at once.
    explicit EventAcceleration(const Acceleration& acc);

    // The event's own copy; listeners receive this address.
    Acceleration* getAcceleration() { return &_acc; }
    const Acceleration* getAcceleration() const { return &_acc; }

private:
    Acceleration _acc;
};

} // namespace engine
