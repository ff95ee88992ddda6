/*
 * Supplies the neutral defaults that concrete actions override, and the start and step shared by
 * instants, whose one step runs update at full progress.
 */
#include "engine/scene/Action.h"

#include "engine/foundation/ScriptEngine.h"
#include "engine/foundation/StringUtils.h"

namespace engine {

Action::Action()
{
    ScriptEngine* engine = ScriptEngineManager::installedEngine();
    _scriptType = engine != nullptr ? engine->getScriptType() : kScriptTypeNone;
}

std::string Action::getDescription() const
{
    return StringUtils::format("<Action | Tag = %d", _tag);
}

Action* Action::clone() const
{
    return nullptr;
}

Action* Action::reverse() const
{
    return nullptr;
}

bool Action::isDone() const
{
    return true;
}

void Action::startWithTarget(Node* target)
{
    _originalTarget = target;
    _target = target;
}

void Action::stop()
{
    _target = nullptr;
}

void Action::step(float /*dt*/)
{
}

void Action::update(float /*t*/)
{
}

void ActionInstant::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    // Cleared on each start, so the same instant can run again, for example as the child of a
    // Repeat.
    _done = false;
}

void ActionInstant::step(float /*dt*/)
{
    update(1.0f);
}

} // namespace engine
