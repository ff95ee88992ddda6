// engine::GLProgramStateCache: the process-wide shared program state of each program, one reference held per state.
#pragma once

#include <unordered_map>

namespace engine {

class GLProgram;
class GLProgramState;

class GLProgramStateCache {
public:
    // Creates the empty cache on first use.
    static GLProgramStateCache* getInstance();
    // Deletes the cache, releasing every state; the next getInstance starts empty.
    static void destroyInstance();

    // The cached state of the program, created and cached on first request; the cache holds the only reference.
    GLProgramState* getGLProgramState(GLProgram* program);
    // Releases every cached state.
    void removeAllGLProgramState();

    GLProgramStateCache(const GLProgramStateCache&) = delete;
    GLProgramStateCache& operator=(const GLProgramStateCache&) = delete;

private:
    GLProgramStateCache();
    ~GLProgramStateCache();

    std::unordered_map<GLProgram*, GLProgramState*> _glProgramStates;
};

} // namespace engine
