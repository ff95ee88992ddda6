/*
 * Fixes the type as custom and copies the name, leaving the payload null.
 */
#include "engine/foundation/EventCustom.h"

namespace engine {

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

} // namespace engine
