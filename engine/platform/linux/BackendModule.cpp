#include "engine/platform/linux/BackendModule.h"

#include "engine/foundation/Log.h"

#include <dlfcn.h>

#include <map>
#include <string>

namespace engine {

namespace {

void logLine(const char* line)
{
    log("%s", line);
}

} // namespace

void* BackendModule::load(const char* fileName, const char* entryName)
{
    // Tried once per module: the answer does not change within a run.
    static std::map<std::string, void*> s_entries;
    const auto known = s_entries.find(fileName);
    if (known != s_entries.end()) return known->second;
    void*& backend = s_entries[fileName];

    // The build's own module folder first, then the loader's search path. Never closed: the back ends keep
    // threads and processes of their own running until the process ends.
    const std::string beside = std::string(BQ_BACKEND_MODULE_DIR) + "/" + fileName;
    void* library = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        log("BackendModule: cannot load %s: %s", fileName, dlerror());
        return nullptr;
    }
    using Entry = void* (*)(BackendLogFunction);
    auto entry = reinterpret_cast<Entry>(dlsym(library, entryName));
    if (entry == nullptr) {
        log("BackendModule: %s has no %s", fileName, entryName);
        return nullptr;
    }
    backend = entry(&logLine);
    return backend;
}

} // namespace engine
