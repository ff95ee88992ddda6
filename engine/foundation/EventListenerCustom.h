// engine::EventListenerCustom: hears the custom events of one name.
#pragma once

#include "engine/foundation/EventListener.h"

#include <functional>
#include <string>

namespace engine {

class EventCustom;

class EventListenerCustom : public EventListener {
public:
    // The event name becomes the listener id.
    static EventListenerCustom* create(const std::string& eventName, const std::function<void(EventCustom*)>& callback);

    // Available when both the event callback and onCustomEvent are set.
    bool checkAvailable() override;
    // A new listener for the same name around the same callback.
    EventListenerCustom* clone() override;

    std::function<void(EventCustom*)> onCustomEvent;

protected:
    EventListenerCustom() = default;
    bool init(const std::string& eventName, const std::function<void(EventCustom*)>& callback);

private:
    void onEvent(Event* event);
};

} // namespace engine
