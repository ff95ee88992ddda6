// engine::Event: the base of every event handed to the event dispatcher, with its type and stop flag.
#pragma once

#include "engine/foundation/Ref.h"

#include <string>

namespace engine {

class Node;

class Event : public Ref {
public:
    // Each type is filed under one listener id (see listenerIdForEvent).
    enum class Type : int {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    explicit Event(Type type);
    ~Event() override;

    Type getType() const { return _type; }
    // Ends the dispatch after the listener that calls it; nothing clears it again.
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }
    // The node of the listener being called; null for listeners without a node.
    Node* getCurrentTarget() const { return _currentTarget; }
    // Set by the dispatcher before each listener call.
    void setCurrentTarget(Node* target) { _currentTarget = target; }

protected:
    Type _type;
    bool _isStopped = false;
    Node* _currentTarget = nullptr;
};

// The id under which listeners for this event are filed: the fixed id of its type, the name of a custom
// event, and the empty string for touch events (they use the two touch listener ids) and unknown types.
// A reference to a constant or to the custom event's own name: a dispatch asks for it without a copy.
const std::string& listenerIdForEvent(const Event* event);

} // namespace engine
