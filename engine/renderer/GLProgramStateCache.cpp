/*
 * Keeps one shared state per program, created at the first request and found again by the
 * program's address. The state retains its program, so that address cannot be reused by another
 * program while the entry exists.
 */
#include "engine/renderer/GLProgramStateCache.h"

#include "engine/renderer/GLProgramState.h"

#include <new>

namespace engine {

namespace {
GLProgramStateCache* s_instance = nullptr;
}

GLProgramStateCache* GLProgramStateCache::getInstance()
{
    if (s_instance == nullptr) s_instance = new (std::nothrow) GLProgramStateCache();
    return s_instance;
}

void GLProgramStateCache::destroyInstance()
{
    // Deleting null does nothing, so a call without an instance is fine.
    delete s_instance;
    s_instance = nullptr;
}

GLProgramStateCache::GLProgramStateCache()
{
    _glProgramStates.max_load_factor(1.0f);
}

GLProgramStateCache::~GLProgramStateCache()
{
    removeAllGLProgramState();
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program)
{
    auto found = _glProgramStates.find(program);
    if (found != _glProgramStates.end()) return found->second;

    auto* state = new (std::nothrow) GLProgramState();
    if (state == nullptr) return nullptr;
    if (!state->init(program)) {
        // Nobody else has seen the state yet, so it can be deleted directly.
        delete state;
        return nullptr;
    }
    // The construction reference becomes the cache's one reference.
    _glProgramStates[program] = state;
    return state;
}

// Gives up only the cache's references: a state retained elsewhere lives on, but the next request
// creates a new one.
void GLProgramStateCache::removeAllGLProgramState()
{
    for (auto& entry : _glProgramStates) entry.second->release();
    _glProgramStates.clear();
}

} // namespace engine
