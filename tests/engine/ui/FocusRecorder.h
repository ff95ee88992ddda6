// A listener for the widgets' focus events that logs each as "<prefix><losing>-><getting>" ("-" for none).
#pragma once

#include "engine/foundation/EventFocus.h"
#include "engine/foundation/EventListener.h"
#include "engine/ui/Widget.h"

#include <string>
#include <vector>

namespace bqtest {

class FocusRecorder : public engine::EventListener {
public:
    // Autoreleased; the log must outlive it.
    static FocusRecorder* make(std::vector<std::string>* log, const std::string& prefix = "")
    {
        auto* listener = new FocusRecorder();
        // The focus listener kind: only its id "__cc_focus_event" decides which events it hears.
        listener->init(static_cast<Type>(6), "__cc_focus_event", [log, prefix](engine::Event* event) {
            auto* focus = static_cast<engine::EventFocus*>(event);
            log->push_back(prefix + nameOf(focus->getWidgetLosingFocus()) + "->" +
                           nameOf(focus->getWidgetGettingFocus()));
        });
        listener->autorelease();
        return listener;
    }

    bool checkAvailable() override { return true; }
    engine::EventListener* clone() override { return nullptr; }

private:
    static std::string nameOf(engine::ui::Widget* widget) { return widget != nullptr ? widget->getName() : "-"; }
};

} // namespace bqtest
