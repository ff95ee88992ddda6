/*
 * Resolves the OES entry points through EGL inside a function-local static, whose initialisation
 * C++ makes thread-safe. A name that EGL cannot resolve leaves a null pointer, so callers have to
 * test before they call.
 */
#include "engine/renderer/GLExtensions.h"

#include <EGL/egl.h>

namespace engine {

namespace {
template <typename T>
T lookUp(const char* name)
{
    return reinterpret_cast<T>(eglGetProcAddress(name));
}
} // namespace

const OESFunctions& oes()
{
    static const OESFunctions functions = [] {
        OESFunctions f;
        f.genVertexArrays = lookUp<PFNGLGENVERTEXARRAYSOESPROC>("glGenVertexArraysOES");
        f.bindVertexArray = lookUp<PFNGLBINDVERTEXARRAYOESPROC>("glBindVertexArrayOES");
        f.deleteVertexArrays = lookUp<PFNGLDELETEVERTEXARRAYSOESPROC>("glDeleteVertexArraysOES");
        f.mapBuffer = lookUp<PFNGLMAPBUFFEROESPROC>("glMapBufferOES");
        f.unmapBuffer = lookUp<PFNGLUNMAPBUFFEROESPROC>("glUnmapBufferOES");
        return f;
    }();
    return functions;
}

} // namespace engine
