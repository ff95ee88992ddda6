#include "engine/foundation/EventListenerAcceleration.h"

#include "engine/foundation/EventAcceleration.h"

#include <new>

namespace engine {

const std::string EventListenerAcceleration::LISTENER_ID = "__cc_acceleration";

EventListenerAcceleration* EventListenerAcceleration::create(const std::function<void(Acceleration*, Event*)>& callback)
{
    auto* listener = new (std::nothrow) EventListenerAcceleration();
    if (listener == nullptr) return nullptr;
    if (!listener->init(callback)) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

bool EventListenerAcceleration::init(const std::function<void(Acceleration*, Event*)>& callback)
{
    if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, [this](Event* event) { onEvent(event); })) {
        return false;
    }
    onAccelerationEvent = callback;
    return true;
}

// Only real readings are passed on (a custom event may carry this id as its name), and never to an
// empty callback, which availability does not rule out.
void EventListenerAcceleration::onEvent(Event* event)
{
    auto* accelerationEvent = dynamic_cast<EventAcceleration*>(event);
    if (accelerationEvent == nullptr || !onAccelerationEvent) return;
    onAccelerationEvent(accelerationEvent->getAcceleration(), event);
}

bool EventListenerAcceleration::checkAvailable()
{
    return true;
}

EventListenerAcceleration* EventListenerAcceleration::clone()
{
    return create(onAccelerationEvent);
}

} // namespace engine
