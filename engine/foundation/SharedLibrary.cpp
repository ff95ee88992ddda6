/*
 * Wraps the dynamic loader so that failures reach the log; a handle from open is passed to find,
 * and none is closed here.
 */
#include "engine/foundation/SharedLibrary.h"

#include "engine/foundation/Log.h"

#include <dlfcn.h>

namespace engine {
namespace shared_library {

void* open(const char* name)
{
    // RTLD_NOW makes an unresolved function fail here instead of at its first call.
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        log("ERROR: %s could not be loaded: %s", name, error != nullptr ? error : "unknown error");
    }
    return handle;
}

void* find(void* handle, const char* library, const char* name)
{
    if (handle == nullptr) return nullptr;
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) log("ERROR: %s has no %s", library, name);
    return symbol;
}

} // namespace shared_library
} // namespace engine
