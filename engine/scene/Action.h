// engine::Action and its finite-time and instant bases: what every action started on a node shares.
#pragma once

#include "engine/foundation/Ref.h"

#include <string>

namespace engine {

class Node;

class Action : public Ref, public Clonable {
public:
    ~Action() override = default;

    // "<Action | Tag = %d" (no closing bracket).
    virtual std::string getDescription() const;
    // A new autoreleased copy; null in the base.
    Action* clone() const override;
    // A new autoreleased action playing this one backwards; null in the base.
    virtual Action* reverse() const;
    // True in the base.
    virtual bool isDone() const;
    // Stores the node as original target and as target.
    virtual void startWithTarget(Node* target);
    // Clears the target; the original target stays (the action manager files by it).
    virtual void stop();
    // Advances by dt seconds; nothing in the base.
    virtual void step(float dt);
    // Applies a progress from 0 (start) to 1 (end); nothing in the base.
    virtual void update(float t);

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    void setOriginalTarget(Node* originalTarget) { _originalTarget = originalTarget; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    unsigned int getFlags() const { return _flags; }
    void setFlags(unsigned int flags) { _flags = flags; }

protected:
    // No targets, tag -1, flags 0, the installed script engine's type (0: none is ever installed).
    Action();

    Node* _originalTarget = nullptr;
    Node* _target = nullptr;
    int _tag = -1;
    unsigned int _flags = 0;
    int _scriptType = 0;
};

// An action with a duration in seconds.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

    // Narrowed so composites can hold copies and reversals as finite-time actions; still null.
    FiniteTimeAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }

protected:
    FiniteTimeAction() = default;

    float _duration = 0.0f;
};

// An action that does all its work in one step: update(1), whatever dt is.
class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override { return nullptr; }
    ActionInstant* reverse() const override { return nullptr; }

    // The base start, then not done.
    void startWithTarget(Node* target) override;
    // update(1); dt is ignored. Concrete updates set the done flag before their work.
    void step(float dt) override;
    bool isDone() const override { return _done; }

protected:
    ActionInstant() = default;

    bool _done = false;
};

} // namespace engine
