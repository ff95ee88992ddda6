// engine::ActionManager: files running actions per target node and steps them once per frame.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"

#include <cstddef>
#include <memory>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace engine {

class Action;
class Node;

class ActionManager : public Ref {
public:
    // No targets.
    ActionManager();
    // Drops every target's actions (without stopping them) and releases the targets.
    ~ActionManager() override;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Files and retains the action under the target (retained too) and starts it. A new target
    // entry takes `paused`; an existing one keeps its state. Null arguments are ignored.
    virtual void addAction(Action* action, Node* target, bool paused);
    // removeAllActionsFromTarget for every target, in filing order.
    virtual void removeAllActions();
    // Releases the target's actions without stopping them and drops its entry.
    virtual void removeAllActionsFromTarget(Node* target);
    // Removes the first filing of the action under its original target.
    virtual void removeAction(Action* action);
    // Removes the target's first action with the tag whose original target is `target`.
    virtual void removeActionByTag(int tag, Node* target);
    // Removes every such action.
    virtual void removeAllActionsByTag(int tag, Node* target);
    // Removes every action of the target sharing a bit with `flags`; nothing for 0.
    virtual void removeActionsByFlags(unsigned int flags, Node* target);
    // The target's first action with the tag, or null.
    virtual Action* getActionByTag(int tag, const Node* target) const;
    virtual ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;
    // Actions, not targets.
    virtual ssize_t getNumberOfRunningActions() const;
    virtual ssize_t getNumberOfRunningActionsInTargetByTag(const Node* target, int tag) const;
    // A paused target keeps its actions without stepping them.
    virtual void pauseTarget(Node* target);
    virtual void resumeTarget(Node* target);
    // Pauses every running target and returns exactly those (retained by the vector).
    virtual Vector<Node*> pauseAllRunningActions();
    virtual void resumeTargets(const Vector<Node*>& targets);
    // Steps every action of every unpaused target, targets in filing order; the director runs
    // it as the scheduler's first per-frame update.
    virtual void update(float dt);

private:
    struct Element;

    Element* findElement(const Node* target) const;
    Element* addElement(Node* target, bool paused);
    void deleteElement(Element* element);
    // Deletes an emptied entry now, or marks it for the end of its turn when it is being updated.
    void dropElementIfEmpty(Element* element);
    void removeActionAtIndex(Element* element, std::ptrdiff_t index);
    // Removes every action of the element matching the predicate and filed by `target`.
    template <typename Match>
    void removeAllMatching(Node* target, Match match);
    void updateElement(Element* element, float dt);
    void endTurn(Element* element);
    void compactOrder();

    // Owns the entries; keyed by the target's address.
    std::unordered_map<const Node*, std::unique_ptr<Element>> _targets;
    // Filing order. Deleted entries leave null holes while a walk over the order runs, so the walk
    // keeps its place; new entries go at the end and are reached by the same walk.
    std::vector<Element*> _order;
    std::size_t _holes = 0;
    int _walks = 0;
    Element* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
};

} // namespace engine
