/*
 * Adapts the generic event callback to one that takes a custom event. create runs init, which
 * files the listener under the event name and installs a lambda leading to onEvent, and onEvent
 * forwards matching events to onCustomEvent.
 */
#include "engine/foundation/EventListenerCustom.h"

#include "engine/foundation/EventCustom.h"

#include <new>

namespace engine {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback)
{
    auto* listener = new (std::nothrow) EventListenerCustom();
    if (listener == nullptr) return nullptr;
    if (!listener->init(eventName, callback)) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

bool EventListenerCustom::init(const std::string& eventName, const std::function<void(EventCustom*)>& callback)
{
    onCustomEvent = callback;
    // The lambda captures this listener's address, so clone goes through create to get a lambda
    // bound to the new object instead of copying this one.
    return EventListener::init(Type::CUSTOM, eventName, [this](Event* event) { onEvent(event); });
}

// A name may equal one of the engine's fixed ids; events of those other kinds are not custom events.
void EventListenerCustom::onEvent(Event* event)
{
    auto* customEvent = dynamic_cast<EventCustom*>(event);
    if (customEvent == nullptr || !onCustomEvent) return;
    onCustomEvent(customEvent);
}

bool EventListenerCustom::checkAvailable()
{
    return getEventCallback() && onCustomEvent;
}

EventListenerCustom* EventListenerCustom::clone()
{
    return create(getListenerID(), onCustomEvent);
}

} // namespace engine
