/*
 * Builds a FOCUS event that merely carries the two widget pointers it is given.
 */
#include "engine/foundation/EventFocus.h"

namespace engine {

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), _widgetGetFocus(widgetGetFocus), _widgetLoseFocus(widgetLoseFocus)
{
}

} // namespace engine
