// engine::GLProgramCache: the process-wide table of shader programs by key, holding the 35 built-in programs.
#pragma once

#include "engine/foundation/Ref.h"

#include <string>
#include <unordered_map>

namespace engine {

class GLProgram;

class GLProgramCache : public Ref {
public:
    // The one cache, made on first use; each built-in program is compiled when it is first looked up.
    static GLProgramCache* getInstance();
    // Releases the singleton; the next getInstance builds afresh.
    static void destroyInstance();

    GLProgramCache();
    ~GLProgramCache() override;
    GLProgramCache(const GLProgramCache&) = delete;
    GLProgramCache& operator=(const GLProgramCache&) = delete;

    // Registers the built-in programs and listens for "config_file_loaded" to rebuild the lit ones.
    bool init();

    // Registers every built-in program under its key (an existing entry stays); each is compiled and linked on
    // its first lookup, so start-up pays only for the programs a scene uses.
    void loadDefaultGLPrograms();
    // Compiles and links the built-in program of the type into the given object; false (logged) when it fails.
    bool loadDefaultGLProgram(GLProgram* program, int type) const;
    // Rebuilds, in place, those of the five light-dependent programs that are built, with the current light
    // limits; the others take the limits current when they are first looked up.
    void reloadDefaultGLProgramsRelativeToLights();

    // The program under the key, or null; no reference is taken. A registered built-in is built here first.
    GLProgram* getGLProgram(const std::string& key);
    // Stores the program under the key, releasing a different one stored there (or standing in for a built-in
    // not built yet) before.
    void addGLProgram(GLProgram* program, const std::string& key);
    // Registers a program under the key, compiled and linked from the two sources on its first lookup; it replaces
    // what the key held as addGLProgram does. One that does not build is logged then and looked up as null.
    void addGLProgramFromSources(const std::string& key, std::string vertexSource, std::string fragmentSource);

    // The light-count defines written in front of the lit programs' sources.
    std::string getShaderMacrosForLight() const;

private:
    // Releases the program under the key and forgets the key.
    void removeGLProgram(const std::string& key);

    std::unordered_map<std::string, GLProgram*> _programs;
    // A program registered but not looked up yet: a built-in type, or its own two sources.
    struct PendingProgram {
        int type = -1;
        std::string vertexSource;
        std::string fragmentSource;
    };

    // Builds the pending program; null (logged) when it does not compile or link.
    GLProgram* build(const std::string& key, const PendingProgram& pending) const;

    std::unordered_map<std::string, PendingProgram> _pending;

    friend class GLProgramCacheTestAccess;
};

} // namespace engine
