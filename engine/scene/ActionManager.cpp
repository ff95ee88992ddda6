#include "engine/scene/ActionManager.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/RefArray.h"
#include "engine/scene/Action.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <cstdint>

namespace engine {

// One filed target: its actions in the order added and its place in the per-frame walk.
struct ActionManager::Element {
    RefArray* actions = nullptr;
    Node* target = nullptr;
    std::int64_t actionIndex = 0;
    Action* currentAction = nullptr;
    // The current action was removed during its own step and retained once more to outlive it.
    bool currentActionSalvaged = false;
    bool paused = false;
    std::size_t slot = 0;
};

namespace {

constexpr std::int64_t kInitialActionCapacity = 4;

std::int64_t countOf(const RefArray* actions)
{
    return actions != nullptr ? actions->count : 0;
}

Action* actionAt(const RefArray* actions, std::int64_t index)
{
    return static_cast<Action*>(actions->items[index]);
}

bool makeRoom(RefArray*& actions)
{
    if (actions == nullptr) {
        actions = refArrayNew(kInitialActionCapacity);
        return actions != nullptr;
    }
    return actions->count < actions->capacity || refArrayDoubleCapacity(actions);
}

} // namespace

ActionManager::ActionManager() = default;

ActionManager::~ActionManager()
{
    ++_walks;
    for (std::size_t i = 0; i < _order.size(); ++i) {
        if (_order[i] != nullptr) removeAllActionsFromTarget(_order[i]->target);
    }
    --_walks;
}

ActionManager::Element* ActionManager::findElement(const Node* target) const
{
    auto it = _targets.find(target);
    return it != _targets.end() ? it->second.get() : nullptr;
}

ActionManager::Element* ActionManager::addElement(Node* target, bool paused)
{
    auto owned = std::make_unique<Element>();
    Element* element = owned.get();
    element->paused = paused;
    element->target = target;
    element->slot = _order.size();
    target->retain();
    _order.push_back(element);
    _targets.emplace(target, std::move(owned));
    return element;
}

void ActionManager::deleteElement(Element* element)
{
    // Unlink first, so code run by the releases below no longer finds the entry.
    auto it = _targets.find(element->target);
    std::unique_ptr<Element> owned = std::move(it->second);
    _targets.erase(it);
    _order[element->slot] = nullptr;
    ++_holes;
    refArrayFree(&owned->actions);
    owned->target->release();
    if (_holes * 2 > _order.size()) compactOrder();
}

void ActionManager::compactOrder()
{
    if (_walks > 0 || _holes == 0) return;
    _order.erase(std::remove(_order.begin(), _order.end(), nullptr), _order.end());
    for (std::size_t i = 0; i < _order.size(); ++i) _order[i]->slot = i;
    _holes = 0;
}

void ActionManager::dropElementIfEmpty(Element* element)
{
    if (countOf(element->actions) > 0) return;
    // The element being updated holds its target alive until the end of its turn.
    if (element == _currentTarget) {
        _currentTargetSalvaged = true;
    } else {
        deleteElement(element);
    }
}

void ActionManager::removeActionAtIndex(Element* element, std::ptrdiff_t index)
{
    Action* action = actionAt(element->actions, index);
    if (action == element->currentAction && !element->currentActionSalvaged) {
        action->retain();
        element->currentActionSalvaged = true;
    }
    refArrayRemoveObjectAtIndex(element->actions, index, true);
    // The update increments the index after each step: it continues with the action that moved down.
    if (element->actionIndex >= index) --element->actionIndex;
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (action == nullptr || target == nullptr) return;
    Element* element = findElement(target);
    if (element == nullptr) element = addElement(target, paused);
    if (!makeRoom(element->actions)) {
        log("ActionManager::addAction: out of memory");
        dropElementIfEmpty(element);
        return;
    }
    refArrayAppendObject(element->actions, action);
    action->startWithTarget(target);
}

void ActionManager::removeAllActions()
{
    ++_walks;
    for (std::size_t i = 0; i < _order.size(); ++i) {
        if (_order[i] != nullptr) removeAllActionsFromTarget(_order[i]->target);
    }
    --_walks;
    compactOrder();
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    Element* element = findElement(target);
    if (element == nullptr) return;
    Action* current = element->currentAction;
    if (current != nullptr && !element->currentActionSalvaged && refArrayContainsObject(element->actions, current)) {
        current->retain();
        element->currentActionSalvaged = true;
    }
    refArrayRemoveAllObjects(element->actions);
    if (element == _currentTarget) {
        // As if each action had been removed by index: actions added later in this turn are
        // stepped from the start of the array in the same pass.
        element->actionIndex = -1;
        _currentTargetSalvaged = true;
    } else {
        deleteElement(element);
    }
}

void ActionManager::removeAction(Action* action)
{
    if (action == nullptr) return;
    Element* element = findElement(action->getOriginalTarget());
    if (element == nullptr) return;
    const std::int64_t index = refArrayGetIndexOfObject(element->actions, action);
    if (index < 0) return;
    removeActionAtIndex(element, index);
    dropElementIfEmpty(element);
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    Element* element = findElement(target);
    if (element == nullptr) return;
    for (std::int64_t i = 0; i < countOf(element->actions); ++i) {
        Action* action = actionAt(element->actions, i);
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            removeActionAtIndex(element, i);
            dropElementIfEmpty(element);
            return;
        }
    }
}

template <typename Match>
void ActionManager::removeAllMatching(Node* target, Match match)
{
    Element* element = findElement(target);
    if (element == nullptr) return;
    std::int64_t limit = countOf(element->actions);
    for (std::int64_t i = 0; i < limit && i < countOf(element->actions);) {
        Action* action = actionAt(element->actions, i);
        if (action->getOriginalTarget() == target && match(action)) {
            removeActionAtIndex(element, i);
            --limit;
        } else {
            ++i;
        }
    }
    // Dropped only after the walk, which still reads the element.
    dropElementIfEmpty(element);
}

void ActionManager::removeAllActionsByTag(int tag, Node* target)
{
    removeAllMatching(target, [tag](const Action* action) { return action->getTag() == tag; });
}

void ActionManager::removeActionsByFlags(unsigned int flags, Node* target)
{
    if (flags == 0) return;
    removeAllMatching(target, [flags](const Action* action) { return (action->getFlags() & flags) != 0; });
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    const Element* element = findElement(target);
    if (element == nullptr) return nullptr;
    for (std::int64_t i = 0; i < countOf(element->actions); ++i) {
        Action* action = actionAt(element->actions, i);
        if (action->getTag() == tag) return action;
    }
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    const Element* element = findElement(target);
    return element != nullptr ? static_cast<ssize_t>(countOf(element->actions)) : 0;
}

ssize_t ActionManager::getNumberOfRunningActions() const
{
    ssize_t count = 0;
    for (const auto& entry : _targets) count += static_cast<ssize_t>(countOf(entry.second->actions));
    return count;
}

ssize_t ActionManager::getNumberOfRunningActionsInTargetByTag(const Node* target, int tag) const
{
    const Element* element = findElement(target);
    if (element == nullptr) return 0;
    ssize_t count = 0;
    for (std::int64_t i = 0; i < countOf(element->actions); ++i) {
        if (actionAt(element->actions, i)->getTag() == tag) ++count;
    }
    return count;
}

void ActionManager::pauseTarget(Node* target)
{
    Element* element = findElement(target);
    if (element != nullptr) element->paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    Element* element = findElement(target);
    if (element != nullptr) element->paused = false;
}

Vector<Node*> ActionManager::pauseAllRunningActions()
{
    Vector<Node*> paused;
    for (Element* element : _order) {
        if (element == nullptr || element->paused) continue;
        element->paused = true;
        paused.pushBack(element->target);
    }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targets)
{
    for (Node* target : targets) resumeTarget(target);
}

void ActionManager::update(float dt)
{
    // A step may drop every other reference to the manager; it must outlive this walk.
    retain();
    ++_walks;
    // Re-read the size each time: targets filed during a step are reached in this pass.
    for (std::size_t i = 0; i < _order.size(); ++i) {
        Element* element = _order[i];
        if (element == nullptr) continue;
        _currentTarget = element;
        _currentTargetSalvaged = false;
        if (!element->paused) updateElement(element, dt);
        endTurn(element);
    }
    _currentTarget = nullptr;
    --_walks;
    compactOrder();
    release();
}

void ActionManager::updateElement(Element* element, float dt)
{
    // The count is re-read after every step: steps may add or remove actions of this target.
    for (element->actionIndex = 0; element->actionIndex < countOf(element->actions); ++element->actionIndex) {
        Action* action = actionAt(element->actions, element->actionIndex);
        element->currentAction = action;
        if (action == nullptr) continue;
        element->currentActionSalvaged = false;
        action->step(dt);
        if (!element->currentActionSalvaged && action->isDone()) {
            action->stop();
            // A stop that removed the action itself leaves only the salvage to balance.
            if (!element->currentActionSalvaged) {
                element->currentAction = nullptr;
                removeAction(action);
            }
        }
        // Balances the retain of the salvage; usually the action goes here.
        if (element->currentActionSalvaged) action->release();
        element->currentAction = nullptr;
    }
}

void ActionManager::endTurn(Element* element)
{
    const bool emptied = _currentTargetSalvaged && countOf(element->actions) == 0;
    // The manager holds the last reference: nothing else will ever stop these actions.
    const bool abandoned = element->target->getReferenceCount() == 1;
    if (!emptied && !abandoned) return;
    _currentTarget = nullptr;
    deleteElement(element);
}

} // namespace engine
