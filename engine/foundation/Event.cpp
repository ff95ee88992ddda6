#include "engine/foundation/Event.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventListenerAcceleration.h"
#include "engine/foundation/EventListenerKeyboard.h"

namespace engine {

namespace {

// Ids of event types that no listener kind of the engine handles.
const std::string kMouseListenerId = "__cc_mouse";
const std::string kFocusListenerId = "__cc_focus_event";
const std::string kControllerListenerId = "__cc_controller";

} // namespace

Event::Event(Type type) : _type(type) {}

Event::~Event() = default;

const std::string& listenerIdForEvent(const Event* event)
{
    static const std::string kNoListenerId;
    switch (event->getType()) {
    case Event::Type::KEYBOARD:
        return EventListenerKeyboard::LISTENER_ID;
    case Event::Type::ACCELERATION:
        return EventListenerAcceleration::LISTENER_ID;
    case Event::Type::MOUSE:
        return kMouseListenerId;
    case Event::Type::FOCUS:
        return kFocusListenerId;
    case Event::Type::GAME_CONTROLLER:
        return kControllerListenerId;
    case Event::Type::CUSTOM: {
        // A bare event that merely claims the custom type has no name to file it under.
        const auto* custom = dynamic_cast<const EventCustom*>(event);
        return custom != nullptr ? custom->getEventName() : kNoListenerId;
    }
    case Event::Type::TOUCH:
        break;
    }
    return kNoListenerId;
}

} // namespace engine
