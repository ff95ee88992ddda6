// engine::EventListener: the abstract receiver of one kind of event, filed by the dispatcher under its listener id.
#pragma once

#include "engine/foundation/Ref.h"

#include <functional>
#include <string>

namespace engine {

class Event;
class Node;

class EventListener : public Ref {
public:
    enum class Type : int {
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        ACCELERATION = 5,
        CUSTOM = 8,
    };

    ~EventListener() override;
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    // Whether the listener has the callbacks it needs; the dispatcher refuses it otherwise.
    virtual bool checkAvailable() = 0;
    // A new autoreleased, unregistered and enabled listener with the same callbacks; null on failure.
    virtual EventListener* clone() = 0;

    // A disabled listener is skipped by every dispatch but stays registered.
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    Type getType() const { return _type; }
    const std::string& getListenerID() const { return _listenerID; }
    // What the dispatcher calls for each event of the listener's id; empty for the touch kinds, whose
    // own callbacks the touch dispatch calls directly.
    const std::function<void(Event*)>& getEventCallback() const { return _onEvent; }

    // Managed by the dispatcher.
    void setRegistered(bool registered) { _isRegistered = registered; }
    bool isRegistered() const { return _isRegistered; }
    void setPaused(bool paused) { _paused = paused; }
    bool isPaused() const { return _paused; }
    // 0 marks a listener bound to a scene-graph node.
    void setFixedPriority(int fixedPriority) { _fixedPriority = fixedPriority; }
    int getFixedPriority() const { return _fixedPriority; }
    // Not retained.
    void setAssociatedNode(Node* node) { _node = node; }
    Node* getAssociatedNode() const { return _node; }

protected:
    EventListener();
    // Stores the callback, type and id; unregistered, not paused, enabled.
    bool init(Type type, const std::string& listenerId, const std::function<void(Event*)>& callback);

private:
    std::function<void(Event*)> _onEvent;
    Type _type{};
    std::string _listenerID;
    bool _isRegistered = false;
    int _fixedPriority = 0;
    Node* _node = nullptr;
    bool _paused = false;
    bool _isEnabled = true;
};

} // namespace engine
