/*
 * Ends the script and pool managers together with the application object, and gives access to that
 * object.
 */
#include "engine/platform/Application.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/ScriptEngine.h"

namespace engine {

ApplicationProtocol::~ApplicationProtocol()
{
    // Base destructors run last, so a derived application's destructor can still use both
    // managers.
    ScriptEngineManager::destroyInstance();
    PoolManager::destroyInstance();
}

Application* Application::s_instance = nullptr;

Application* Application::getInstance()
{
    return s_instance;
}

void Application::setAnimationInterval(float interval, int /*reason*/)
{
    setAnimationInterval(interval);
}

} // namespace engine
