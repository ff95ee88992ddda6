/*
 * Sets up off-screen ES 2 rendering and reads the pixels back. init() obtains display, config,
 * context and framebuffer in that order, storing each handle as it goes, so that fail() can let
 * destroy() undo a start that stopped halfway. A null or 0 handle means there is nothing to
 * release. The drawing and reading methods act on the thread's current context, so makeCurrent()
 * must come first if another one has been made current since init().
 */
#include "HeadlessGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace engine {

HeadlessGLContext::~HeadlessGLContext() { destroy(); }

// Reads the EGL error before destroy(), whose own EGL calls would replace it. An error of 0x3008
// adds " (EGL 0x3008)" to the message. destroy() leaves _error alone, so the text outlives the
// cleanup, and the false returned lets init() fail in one statement.
bool HeadlessGLContext::fail(const std::string& what) {
    char code[32];
    std::snprintf(code, sizeof(code), " (EGL 0x%04x)", eglGetError());
    _error = what + code;
    destroy();
    return false;
}

bool HeadlessGLContext::init(int width, int height) {
    // Releases what an earlier init() made, so the object can be set up again at another size.
    destroy();
    _error.clear();
    // Checked before any EGL call, so the message is set directly, without an EGL code.
    if (width <= 0 || height <= 0) {
        _error = "framebuffer size must be positive";
        return false;
    }
    // An extension function has to be looked up at run time; the EGL library need not export it
    // for linking.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return fail("eglGetPlatformDisplayEXT is not available");
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) return fail("no surfaceless EGL display");
    _display = display;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        _display = nullptr;
        return fail("eglInitialize failed");
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail("eglBindAPI(GLES) failed");

    // The sizes are minimums for choosing a config. What is really drawn into gets its format from
    // the renderbuffers below.
    const EGLint configAttribs[] = {
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
        EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count == 0) {
        // The surfaceless platform may offer no config at all; a context without one still works.
        config = EGL_NO_CONFIG_KHR;
    }
    _config = config;
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) return fail("eglCreateContext(ES 2) failed");
    _context = context;
    // The GL calls that follow need a current context. With no surface bound, the framebuffer
    // object is the only place to draw.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return fail("eglMakeCurrent without a surface failed");

    _width = width;
    _height = height;
    glGenFramebuffers(1, &_framebuffer);
    glGenRenderbuffers(1, &_colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    // One packed buffer holds depth and stencil. ES 2 has no combined attachment point, so it is
    // attached twice.
    glGenRenderbuffers(1, &_depthStencilBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthStencilBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colorBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthStencilBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthStencilBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return fail("offscreen framebuffer is incomplete");
    glViewport(0, 0, width, height);
    return true;
}

// GL objects can only be deleted while their context is current, so it is made current first, then
// let go before it is destroyed. A repeated call finds null handles and merely resets the fields.
void HeadlessGLContext::destroy() {
    if (_display) {
        if (_context) {
            eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context);
            if (_framebuffer) glDeleteFramebuffers(1, &_framebuffer);
            if (_colorBuffer) glDeleteRenderbuffers(1, &_colorBuffer);
            if (_depthStencilBuffer) glDeleteRenderbuffers(1, &_depthStencilBuffer);
            eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(_display, _context);
        }
        // The display is not terminated: it is one per process, and initialising it again (the driver set up
        // anew) cost a GL test more than the test itself; eglInitialize on it again costs nothing.
    }
    _display = _context = _config = nullptr;
    _framebuffer = _colorBuffer = _depthStencilBuffer = 0;
    _width = _height = 0;
}

// False without a context, in which case EGL is not called.
bool HeadlessGLContext::makeCurrent() {
    return _context && eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context);
}

void HeadlessGLContext::bindFramebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    // The viewport is not part of the framebuffer binding, so it is set again in case other
    // drawing changed it.
    glViewport(0, 0, _width, _height);
}

std::vector<uint8_t> HeadlessGLContext::readPixels() {
    // Without a context the size is 0 x 0, and the empty result returns before any GL call. The
    // product is widened to size_t first; 64 x 32 gives 8192 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(_width) * _height * 4);
    if (pixels.empty()) return pixels;
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    // Packs rows without padding, as the buffer's size assumes. Under an alignment of 8, a row 3
    // pixels wide would take 16 bytes instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

uint32_t HeadlessGLContext::readPixel(int x, int y) {
    uint8_t p[4] = {0, 0, 0, 0};
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    // Red lands in the top byte and alpha in the lowest: 255, 128, 0, 255 becomes 0xFF8000FF.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

} // namespace engine
