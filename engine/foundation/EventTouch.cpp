/*
 * Builds a TOUCH event, reserving list space for MAX_TOUCHES up front.
 */
#include "engine/foundation/EventTouch.h"

namespace engine {

EventTouch::EventTouch() : Event(Type::TOUCH)
{
    _touches.reserve(MAX_TOUCHES);
}

} // namespace engine
