// engine::EventTouch: one touch phase (began, moved, ended, cancelled) for the touches it lists.
#pragma once

#include "engine/foundation/Event.h"

#include <vector>

namespace engine {

class Touch;

class EventTouch : public Event {
public:
    // The GL view tracks at most this many fingers at a time.
    static constexpr int MAX_TOUCHES = 15;

    enum class EventCode : int {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch();

    EventCode getEventCode() const { return _eventCode; }
    // The producer sets the phase before dispatching.
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }
    // The touches of this phase; not retained, the producer keeps them alive for the dispatch.
    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    // BEGAN until the producer says otherwise, so a forgotten code is never garbage.
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

} // namespace engine
