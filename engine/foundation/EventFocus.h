// engine::EventFocus: tells listeners that focus moved from one UI widget to another.
#pragma once

#include "engine/foundation/Event.h"

namespace engine {

namespace ui {
class Widget;
}

class EventFocus : public Event {
public:
    // Losing widget first, getting widget second; either may be null. Neither is retained.
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);

    ui::Widget* getWidgetGettingFocus() const { return _widgetGetFocus; }
    ui::Widget* getWidgetLosingFocus() const { return _widgetLoseFocus; }

private:
    ui::Widget* _widgetGetFocus;
    ui::Widget* _widgetLoseFocus;
};

} // namespace engine
