/*
 * Fills in the state dispatch reads; init resets the flags but leaves fixed priority and
 * associated node as they were.
 */
#include "engine/foundation/EventListener.h"

namespace engine {

EventListener::EventListener() = default;

EventListener::~EventListener() = default;

bool EventListener::init(Type type, const std::string& listenerId, const std::function<void(Event*)>& callback)
{
    _onEvent = callback;
    _type = type;
    _listenerID = listenerId;
    _isRegistered = false;
    _paused = false;
    _isEnabled = true;
    return true;
}

} // namespace engine
