// engine::GLProgramCache: the process-wide table of shader programs by key, holding the 35 built-in programs.
#pragma once

#include "engine/foundation/Ref.h"

#include <string>
#include <unordered_map>

namespace engine {

class GLProgram;

class GLProgramCache : public Ref {
public:
    // The one cache, built (with every built-in program) on first use.
    static GLProgramCache* getInstance();
    // Releases the singleton; the next getInstance builds afresh.
    static void destroyInstance();

    GLProgramCache();
    ~GLProgramCache() override;
    GLProgramCache(const GLProgramCache&) = delete;
    GLProgramCache& operator=(const GLProgramCache&) = delete;

    // Loads the built-in programs and listens for "config_file_loaded" to rebuild the lit ones.
    bool init();

    // Builds every built-in program and stores it under its key (an existing entry stays).
    void loadDefaultGLPrograms();
    // Compiles and links the built-in program of the type into the given object; false (logged) when it fails.
    bool loadDefaultGLProgram(GLProgram* program, int type);
    // Rebuilds the five light-dependent programs in place with the current light limits.
    void reloadDefaultGLProgramsRelativeToLights();

    // The program under the key, or null; no reference is taken.
    GLProgram* getGLProgram(const std::string& key) const;
    // Stores the program under the key, releasing a different one stored there before.
    void addGLProgram(GLProgram* program, const std::string& key);

    // The light-count defines written in front of the lit programs' sources.
    std::string getShaderMacrosForLight() const;

private:
    // Releases the program under the key and forgets the key.
    void removeGLProgram(const std::string& key);

    std::unordered_map<std::string, GLProgram*> _programs;
};

} // namespace engine
