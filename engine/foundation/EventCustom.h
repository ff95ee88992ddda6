// engine::EventCustom: a named event with an untyped payload, heard by the listeners of that name.
#pragma once

#include "engine/foundation/Event.h"

#include <string>

namespace engine {

class EventCustom : public Event {
public:
    // The name is also the listener id.
    explicit EventCustom(const std::string& eventName);

    // Neither owned nor retained by the event.
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    const std::string& getEventName() const { return _eventName; }

private:
    void* _userData = nullptr;
    std::string _eventName;
};

} // namespace engine
