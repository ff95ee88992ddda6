// An OpenGL ES 2 context with no window: Mesa's surfaceless EGL platform drawing into a framebuffer object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class HeadlessGLContext {
public:
    HeadlessGLContext() = default;
    ~HeadlessGLContext();
    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    // Creates the display, an ES 2 context (RGBA8, depth 24, stencil 8) and a width x height
    // framebuffer object, and makes them current. False (with lastError()) when any step fails.
    [[nodiscard]] bool init(int width, int height);
    void destroy();

    bool makeCurrent();
    bool isValid() const { return _context != nullptr; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    unsigned int getFramebuffer() const { return _framebuffer; }
    const std::string& lastError() const { return _error; }

    // Binds the offscreen framebuffer and sets the viewport to it.
    void bindFramebuffer();
    // RGBA bytes of the whole framebuffer, bottom row first (GL's order).
    std::vector<uint8_t> readPixels();
    // RGBA of one pixel; (0, 0) is the bottom-left corner.
    uint32_t readPixel(int x, int y);

private:
    bool fail(const std::string& what);

    void* _display = nullptr;
    void* _context = nullptr;
    void* _config = nullptr;
    unsigned int _framebuffer = 0;
    unsigned int _colorBuffer = 0;
    unsigned int _depthStencilBuffer = 0;
    int _width = 0;
    int _height = 0;
    std::string _error;
};

} // namespace engine
