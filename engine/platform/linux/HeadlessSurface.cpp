/*
 * Fits HeadlessGLContext to the GLSurface interface; create() hands out a surface only after
 * init() has left its context current.
 */
#include "engine/platform/linux/HeadlessSurface.h"

#include "engine/foundation/Log.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <new>

namespace engine {

std::unique_ptr<HeadlessSurface> HeadlessSurface::create(int width, int height)
{
    std::unique_ptr<HeadlessSurface> surface(new (std::nothrow) HeadlessSurface());
    if (surface == nullptr || !surface->init(width, height)) return nullptr;
    return surface;
}

bool HeadlessSurface::init(int width, int height)
{
    if (!_context.init(width, height)) {
        log("HeadlessSurface: %s", _context.lastError().c_str());
        return false;
    }
    _eglContext = eglGetCurrentContext();
    return true;
}

bool HeadlessSurface::makeCurrent()
{
    return _context.makeCurrent();
}

bool HeadlessSurface::isCurrent() const
{
    // The null check matters because EGL reports "no current context" as null too, which would
    // otherwise match an unset handle.
    return _eglContext != nullptr && eglGetCurrentContext() == _eglContext;
}

void HeadlessSurface::swapBuffers()
{
    // Submits the queued commands without waiting for them to finish.
    glFlush();
}

} // namespace engine
