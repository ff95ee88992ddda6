/*
 * Keeps one retain per map entry, from a successful add until the component is removed. Attaching
 * sets the owner before onAdd, and detaching runs onRemove before clearing it, so both callbacks
 * can reach the node. The frame update and the enter and exit notices share one path: they walk a
 * retained snapshot and treat a changed owner as the sign that a component has left meanwhile.
 */
#include "engine/scene/ComponentContainer.h"

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

#include <utility>

namespace engine {

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner)
{
    _components.max_load_factor(1.0f);
}

Component* ComponentContainer::get(const std::string& name) const
{
    auto found = _components.find(name);
    return found != _components.end() ? found->second : nullptr;
}

bool ComponentContainer::add(Component* component)
{
    if (component == nullptr) return false;
    // emplace never overwrites, so a taken name returns here before the newcomer is retained or
    // given an owner.
    if (!_components.emplace(component->getName(), component).second) return false;
    component->retain();
    component->setOwner(_owner);
    component->onAdd();
    return true;
}

bool ComponentContainer::remove(const std::string& name)
{
    auto found = _components.find(name);
    if (found == _components.end()) return false;
    Component* component = found->second;
    // Erased before onRemove, so a callback that removes the same name again finds nothing; the
    // entry's retain keeps the component alive until the release below.
    _components.erase(found);
    component->onRemove();
    component->setOwner(nullptr);
    component->release();
    return true;
}

bool ComponentContainer::remove(Component* component)
{
    return component != nullptr && remove(component->getName());
}

void ComponentContainer::removeAll()
{
    if (_components.empty()) return;
    // Taken out of the map first, so an onRemove that removes components finds nothing to release twice.
    std::unordered_map<std::string, Component*> detached;
    detached.swap(_components);
    for (auto& entry : detached) {
        entry.second->onRemove();
        entry.second->setOwner(nullptr);
        entry.second->release();
    }
    _owner->unscheduleUpdate();
}

std::vector<Component*> ComponentContainer::retainedSnapshot() const
{
    std::vector<Component*> snapshot;
    snapshot.reserve(_components.size());
    for (const auto& entry : _components) {
        entry.second->retain();
        snapshot.push_back(entry.second);
    }
    return snapshot;
}

template <typename Call>
void ComponentContainer::forEachAttached(Call call)
{
    // A component removed by an earlier one's callback is skipped: its owner is cleared on removal.
    std::vector<Component*> snapshot = retainedSnapshot();
    // A component added by a callback is not in the snapshot, so it is first called on the next
    // pass.
    for (Component* component : snapshot) {
        if (component->getOwner() == _owner) call(component);
    }
    for (Component* component : snapshot) component->release();
}

void ComponentContainer::visit(float delta)
{
    if (_components.empty()) return;
    // A component may remove the owner from the scene during its update.
    Node* owner = _owner;
    owner->retain();
    forEachAttached([delta](Component* component) { component->update(delta); });
    // This may drop the last reference and destroy the node along with this container, so no
    // member may be touched afterwards.
    owner->release();
}

void ComponentContainer::onEnter()
{
    forEachAttached([](Component* component) { component->onEnter(); });
}

void ComponentContainer::onExit()
{
    forEachAttached([](Component* component) { component->onExit(); });
}

} // namespace engine
