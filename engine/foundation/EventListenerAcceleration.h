// engine::EventListenerAcceleration: hears accelerometer readings.
#pragma once

#include "engine/foundation/Acceleration.h"
#include "engine/foundation/EventListener.h"

#include <functional>
#include <string>

namespace engine {

class EventListenerAcceleration : public EventListener {
public:
    static const std::string LISTENER_ID;

    // Callers pass a non-empty callback: availability does not look at it.
    static EventListenerAcceleration* create(const std::function<void(Acceleration*, Event*)>& callback);

    // Always available.
    bool checkAvailable() override;
    // A new listener around the same callback.
    EventListenerAcceleration* clone() override;

    std::function<void(Acceleration*, Event*)> onAccelerationEvent;

protected:
    EventListenerAcceleration() = default;
    bool init(const std::function<void(Acceleration*, Event*)>& callback);

private:
    void onEvent(Event* event);
};

} // namespace engine
