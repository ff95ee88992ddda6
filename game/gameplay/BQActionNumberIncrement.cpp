/*
 * Turns the progress of a timed action into whole numbers written to a label. The target's type is
 * checked once, when the action starts, and updates on any other node do nothing.
 */
#include "game/gameplay/BQActionNumberIncrement.h"

#include "engine/foundation/Log.h"
#include "engine/ui/Label.h"
#include "game/app/BQUtils.h"

#include <new>

BQActionNumberIncrement* BQActionNumberIncrement::create(int from, int to, float duration)
{
    auto* action = new (std::nothrow) BQActionNumberIncrement();
    if (action == nullptr) return nullptr;
    if (!action->initWithDuration(duration)) {
        delete action;
        return nullptr;
    }
    action->_from = from;
    action->_to = to;
    action->autorelease();
    return action;
}

void BQActionNumberIncrement::startWithTarget(engine::Node* target)
{
    engine::ActionInterval::startWithTarget(target);
    _label = dynamic_cast<engine::Label*>(target);
    if (_label == nullptr) engine::log("ERROR: BQActionNumberIncrement: the target is not a label");
}

void BQActionNumberIncrement::update(float t)
{
    if (_label == nullptr) return;
    // From 10 to 20 at t = 0.55 the product 5.5 becomes 5 and 15 is shown; from 10 down to 0 it
    // becomes -5 and 5 is shown.
    const int value = _from + static_cast<int>(static_cast<float>(_to - _from) * t);
    _label->setString(BQUtils::toString(value));
}
