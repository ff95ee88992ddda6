// engine::SDLLibrary: SDL2, loaded when a window first needs it, so that a headless run never maps SDL and the
// display and sound libraries behind it.
#pragma once

#include <SDL.h>

namespace engine {

// Every SDL function the platform layer calls, by its name without the "SDL_" prefix.
#define ENGINE_SDL_FUNCTIONS(X) \
    X(CreateWindow)             \
    X(DestroyWindow)            \
    X(DisableScreenSaver)       \
    X(EnableScreenSaver)        \
    X(GameControllerClose)      \
    X(GameControllerGetJoystick) \
    X(GameControllerHasSensor)  \
    X(GameControllerOpen)       \
    X(GameControllerSetSensorEnabled) \
    X(GetDisplayDPI)            \
    X(GetError)                 \
    X(GetWindowSize)            \
    X(GL_CreateContext)         \
    X(GL_DeleteContext)         \
    X(GL_GetCurrentContext)     \
    X(GL_GetDrawableSize)       \
    X(GL_MakeCurrent)           \
    X(GL_SetAttribute)          \
    X(GL_SetSwapInterval)       \
    X(GL_SwapWindow)            \
    X(InitSubSystem)            \
    X(JoystickInstanceID)       \
    X(PollEvent)                \
    X(QuitSubSystem)            \
    X(SetHint)                  \
    X(StartTextInput)           \
    X(StopTextInput)            \
    X(WasInit)

struct SDLFunctions {
#define ENGINE_SDL_FUNCTION_POINTER(name) decltype(&::SDL_##name) name = nullptr;
    ENGINE_SDL_FUNCTIONS(ENGINE_SDL_FUNCTION_POINTER)
#undef ENGINE_SDL_FUNCTION_POINTER
};

class SDLLibrary {
public:
    // SDL's functions, loading the library on the first call; null (logged) when it cannot be loaded.
    static const SDLFunctions* load();
    // SDL's functions when SDL is already in the process (loaded here, or linked by the program); null
    // otherwise, and nothing is loaded. The loader is asked once: a null answer stands until load().
    static const SDLFunctions* ifLoaded();
    // The functions after a load that succeeded.
    static const SDLFunctions& functions();
};

} // namespace engine
