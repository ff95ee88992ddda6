/*
 * Keeps one lazily created holder that owns at most one script engine, and passes native events to
 * that engine. Each sender packs its arguments into a data record on the stack, wraps that in a
 * ScriptEvent and reports whether sendEvent answered non-zero. Only sendCommonEvent checks for a
 * missing engine, so the other senders need one installed beforehand.
 */
#include "engine/foundation/ScriptEngine.h"

#include <new>

namespace engine {

namespace {
ScriptEngineManager* s_scriptEngineManager = nullptr;
}

ScriptEngineManager* ScriptEngineManager::getInstance()
{
    if (s_scriptEngineManager == nullptr) s_scriptEngineManager = new (std::nothrow) ScriptEngineManager();
    return s_scriptEngineManager;
}

void ScriptEngineManager::destroyInstance()
{
    delete s_scriptEngineManager;
    s_scriptEngineManager = nullptr;
}

ScriptEngine* ScriptEngineManager::installedEngine()
{
    return s_scriptEngineManager != nullptr ? s_scriptEngineManager->_scriptEngine : nullptr;
}

ScriptEngineManager::~ScriptEngineManager()
{
    removeScriptEngine();
}

void ScriptEngineManager::setScriptEngine(ScriptEngine* engine)
{
    // Without this check, installing the current engine again would delete it and then store the
    // dead pointer.
    if (engine == _scriptEngine) return;
    removeScriptEngine();
    _scriptEngine = engine;
}

void ScriptEngineManager::removeScriptEngine()
{
    delete _scriptEngine;
    _scriptEngine = nullptr;
}

bool ScriptEngineManager::sendNodeEvent(Ref* node, int action)
{
    // The record points at the by-value parameter, so the engine can read it only until sendEvent
    // returns.
    BasicScriptData data(node, &action);
    ScriptEvent event(kNodeEvent, &data);
    return installedEngine()->sendEvent(&event) != 0;
}

bool ScriptEngineManager::sendCommonEvent(int handler, const char* name, Ref* source)
{
    ScriptEngine* engine = installedEngine();
    if (engine == nullptr) return false;
    CommonScriptData data(handler, name, source);
    ScriptEvent event(kCommonEvent, &data);
    return engine->sendEvent(&event) != 0;
}

bool ScriptEngineManager::sendNodeEventUnlessFromScript(Ref* node, int action)
{
    if (installedEngine()->isCalledFromScript()) return false;
    return sendNodeEvent(node, action);
}

bool ScriptEngineManager::sendNodeEventResettingScriptFlag(Ref* node, int action)
{
    ScriptEngine* engine = installedEngine();
    // The flag suppresses a single event: this call clears it, so the next one is sent unless the
    // flag is set again.
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return false;
    }
    return sendNodeEvent(node, action);
}

bool ScriptEngineManager::sendActionEvent(Ref* action, int eventType, void* param)
{
    ActionObjectScriptData data(action, &eventType, param);
    ScriptEvent event(kScriptActionEvent, &data);
    return installedEngine()->sendEvent(&event) != 0;
}

} // namespace engine
