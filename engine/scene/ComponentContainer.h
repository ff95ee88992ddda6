// engine::ComponentContainer: a node's components by name, told of the node's life cycle and frames.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;
class Node;

// Owned by its node (not reference-counted); each component is retained while it is held.
class ComponentContainer {
public:
    explicit ComponentContainer(Node* owner);
    // Frees the map without releasing: the owner removes every component first.
    ~ComponentContainer() = default;
    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    // The component filed under the name, or null.
    Component* get(const std::string& name) const;
    // Files, retains and attaches the component; false (nothing changed) for null or a name already used.
    bool add(Component* component);
    // Detaches and releases the component filed under the name; false when there is none.
    bool remove(const std::string& name);
    // By the component's name.
    bool remove(Component* component);
    // Detaches and releases every component, then unschedules the owner's update; nothing when empty.
    void removeAll();
    // Updates every component while keeping the owner alive.
    void visit(float delta);
    void onEnter();
    void onExit();
    bool isEmpty() const { return _components.empty(); }

private:
    // The components now held, each retained, so callbacks may add or remove components safely.
    std::vector<Component*> retainedSnapshot() const;
    // Runs the call on each component of the snapshot that is still attached to the owner.
    template <typename Call>
    void forEachAttached(Call call);

    std::unordered_map<std::string, Component*> _components;
    Node* _owner;
};

} // namespace engine
