/*
 * Counts the owners of shared objects, numbers each object on creation and tells an installed
 * script engine when one dies. A new object starts with its creator's reference; release gives one
 * up at once, while autorelease leaves that to the current pool.
 */
#include "engine/foundation/Ref.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/ScriptEngine.h"

#include <atomic>

namespace engine {

namespace {
// Process-wide serial counter; wraps silently. Atomic: worker threads make objects too.
std::atomic<unsigned int> s_objectCount{0};

bool engineWantsLastRelease(ScriptEngine* engine)
{
    return engine != nullptr && engine->getScriptType() == kScriptTypeJavascript;
}
} // namespace

Ref::Ref() : _referenceCount(1), _ID(++s_objectCount), _scriptID(0), _scriptObject(nullptr), _rooted(false) {}

Ref::Ref(const Ref&) : Ref() {}

Ref::~Ref()
{
    ScriptEngine* engine = ScriptEngineManager::installedEngine();
    if (engine == nullptr) return;
    // Engines other than JavaScript are told only of objects that got a script id.
    if (_scriptID != 0 || engine->getScriptType() == kScriptTypeJavascript) engine->removeScriptObjectByObject(this);
}

void Ref::retain()
{
    ++_referenceCount;
}

void Ref::release()
{
    --_referenceCount;
    if (_referenceCount == 0) {
        ScriptEngine* engine = ScriptEngineManager::installedEngine();
        // Runs before the delete, while the derived parts of the object still exist.
        if (engineWantsLastRelease(engine)) engine->handleLastRelease(this);
        delete this;
    }
}

Ref* Ref::autorelease()
{
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace engine
