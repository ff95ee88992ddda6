// Instant actions: visibility switches, self-removal and function calls that run in one step.
#pragma once

#include "engine/scene/Action.h"

#include <functional>
#include <utility>

namespace engine {

// Makes the target visible.
class Show : public ActionInstant {
public:
    static Show* create();

    Show* clone() const override;
    ActionInstant* reverse() const override;
    void update(float t) override;

protected:
    Show() = default;
};

// Makes the target invisible.
class Hide : public ActionInstant {
public:
    static Hide* create();

    Hide* clone() const override;
    ActionInstant* reverse() const override;
    void update(float t) override;

protected:
    Hide() = default;
};

// Flips the target's visibility.
class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();

    ToggleVisibility* clone() const override;
    ToggleVisibility* reverse() const override;
    void update(float t) override;

protected:
    ToggleVisibility() = default;
};

// Removes the target from its parent, with or without clean-up.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);

    RemoveSelf* clone() const override;
    RemoveSelf* reverse() const override;
    void update(float t) override;

protected:
    explicit RemoveSelf(bool cleanup) : _isNeedCleanUp(cleanup) {}

    bool _isNeedCleanUp;
};

// Calls a function when its turn comes. The function's captures are not kept alive by the action.
class CallFunc : public ActionInstant {
public:
    // An empty function is allowed and does nothing.
    static CallFunc* create(const std::function<void()>& function);

    // Calls the function when there is one.
    virtual void execute();

    CallFunc* clone() const override;
    // The same call.
    CallFunc* reverse() const override;
    void update(float t) override;

protected:
    explicit CallFunc(std::function<void()> function) : _function(std::move(function)) {}

    std::function<void()> _function;
};

} // namespace engine
