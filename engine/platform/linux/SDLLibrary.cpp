#include "engine/platform/linux/SDLLibrary.h"

#include "engine/foundation/Log.h"

#include <dlfcn.h>

namespace engine {

namespace {

const char* const kLibraryName = "libSDL2-2.0.so.0";

SDLFunctions s_functions;
bool s_resolved = false;
// SDL comes into the process with the program or through load(): once the loader said it is not there, asking
// again (a search of the loader's cache and a file opened each time, on every screen-saver switch) tells nothing.
bool s_absent = false;

// Takes every function from the library; false (logged) when one is missing.
bool resolve(void* library)
{
    SDLFunctions functions;
    bool complete = true;
#define ENGINE_SDL_RESOLVE(name)                                                                                 \
    functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(library, "SDL_" #name));                   \
    if (functions.name == nullptr) {                                                                             \
        log("SDLLibrary: %s has no SDL_%s", kLibraryName, #name);                                                \
        complete = false;                                                                                        \
    }
    ENGINE_SDL_FUNCTIONS(ENGINE_SDL_RESOLVE)
#undef ENGINE_SDL_RESOLVE
    if (!complete) return false;
    s_functions = functions;
    s_resolved = true;
    return true;
}

} // namespace

const SDLFunctions* SDLLibrary::load()
{
    if (s_resolved) return &s_functions;
    // Never closed: windows, controllers and SDL's own threads keep using it until the process ends.
    void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        log("SDLLibrary: cannot load %s: %s", kLibraryName, dlerror());
        return nullptr;
    }
    return resolve(library) ? &s_functions : nullptr;
}

const SDLFunctions* SDLLibrary::ifLoaded()
{
    if (s_resolved) return &s_functions;
    if (s_absent) return nullptr;
    void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (library == nullptr) {
        s_absent = true;
        return nullptr;
    }
    return resolve(library) ? &s_functions : nullptr;
}

const SDLFunctions& SDLLibrary::functions()
{
    return s_functions;
}

} // namespace engine
