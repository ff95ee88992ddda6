// engine::Component: a named, reference-counted piece of behaviour attached to a node and updated with it.
#pragma once

#include "engine/foundation/Ref.h"

#include <string>

namespace engine {

class Node;

class Component : public Ref {
public:
    // A plain, autoreleased component; null when its initialisation fails.
    ENGINE_CREATE_FUNC(Component)

    ~Component() override;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // True in the base.
    virtual bool init() { return true; }
    // Stored for the component's own use; the container updates disabled components too.
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    // The key under which the owner's container files the component; change it only while detached.
    virtual void setName(const std::string& name) { _name = name; }
    // Not retained: the owner outlives its attached components.
    virtual void setOwner(Node* owner) { _owner = owner; }
    // Once per frame with the owner; nothing in the base.
    virtual void update(float /*delta*/) {}
    // Stores nothing; true in the base.
    virtual bool serialize(void* /*data*/) { return true; }
    // The owner entered or left the running scene; nothing in the base.
    virtual void onEnter() {}
    virtual void onExit() {}
    // Just attached to (owner already set) or detached from (owner still set) a node; nothing in the base.
    virtual void onAdd() {}
    virtual void onRemove() {}

    bool isEnabled() const { return _enabled; }
    const std::string& getName() const { return _name; }
    Node* getOwner() const { return _owner; }

protected:
    Component() = default;

    Node* _owner = nullptr;
    std::string _name;
    bool _enabled = true;
};

} // namespace engine
