/*
 * Carries out visibility changes, self-removal and callbacks as instants. The inherited step calls
 * update once with full progress; update marks the action done and then changes the target or runs
 * the callback. Clones and reversals go through the same factories as new actions, so they too
 * come back autoreleased.
 */
#include "engine/scene/ActionInstant.h"

#include "engine/scene/Node.h"

#include <new>
#include <utility>

namespace engine {

namespace {

// Passes a failed allocation through as null, so the factories need no check of their own.
template <class T>
T* autoreleaseIfAny(T* action)
{
    if (action != nullptr) action->autorelease();
    return action;
}

} // namespace

// --- Show, Hide, ToggleVisibility -----------------------------------------------------------

Show* Show::create()
{
    return autoreleaseIfAny(new (std::nothrow) Show());
}

Show* Show::clone() const
{
    return create();
}

ActionInstant* Show::reverse() const
{
    return Hide::create();
}

void Show::update(float /*t*/)
{
    _done = true;
    if (_target != nullptr) _target->setVisible(true);
}

Hide* Hide::create()
{
    return autoreleaseIfAny(new (std::nothrow) Hide());
}

Hide* Hide::clone() const
{
    return create();
}

ActionInstant* Hide::reverse() const
{
    return Show::create();
}

void Hide::update(float /*t*/)
{
    _done = true;
    if (_target != nullptr) _target->setVisible(false);
}

ToggleVisibility* ToggleVisibility::create()
{
    return autoreleaseIfAny(new (std::nothrow) ToggleVisibility());
}

ToggleVisibility* ToggleVisibility::clone() const
{
    return create();
}

ToggleVisibility* ToggleVisibility::reverse() const
{
    // A second flip undoes the first, so a toggle is its own reverse.
    return create();
}

void ToggleVisibility::update(float /*t*/)
{
    _done = true;
    if (_target != nullptr) _target->setVisible(!_target->isVisible());
}

// --- RemoveSelf -----------------------------------------------------------------------------

RemoveSelf* RemoveSelf::create(bool cleanup)
{
    return autoreleaseIfAny(new (std::nothrow) RemoveSelf(cleanup));
}

RemoveSelf* RemoveSelf::clone() const
{
    return create(_isNeedCleanUp);
}

RemoveSelf* RemoveSelf::reverse() const
{
    return create(_isNeedCleanUp);
}

void RemoveSelf::update(float /*t*/)
{
    // Marked before the removal, because clean-up may stop or release this action during the call;
    // nothing is written to it afterwards.
    _done = true;
    if (_target != nullptr) _target->removeFromParentAndCleanup(_isNeedCleanUp);
}

// --- CallFunc -------------------------------------------------------------------------------

CallFunc* CallFunc::create(const std::function<void()>& function)
{
    return autoreleaseIfAny(new (std::nothrow) CallFunc(function));
}

void CallFunc::execute()
{
    // Calling an empty std::function throws std::bad_function_call, hence the test.
    if (_function) _function();
}

CallFunc* CallFunc::clone() const
{
    return create(_function);
}

CallFunc* CallFunc::reverse() const
{
    return clone();
}

void CallFunc::update(float /*t*/)
{
    _done = true;
    execute();
}

} // namespace engine
