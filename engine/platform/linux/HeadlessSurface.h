// engine::HeadlessSurface: a drawing surface without a window, for tests, CI and runs without a display.
#pragma once

#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/HeadlessGLContext.h"

#include <memory>

namespace engine {

class HeadlessSurface : public GLSurface {
public:
    // A surfaceless EGL context drawing into a width x height framebuffer object; null (logged) on failure.
    static std::unique_ptr<HeadlessSurface> create(int width, int height);

    bool makeCurrent() override;
    bool isCurrent() const override;
    // Nothing to present: the frame stays in the framebuffer object for reading back.
    void swapBuffers() override;
    int getWidth() const override { return _context.getWidth(); }
    int getHeight() const override { return _context.getHeight(); }
    float getContentScaleFactor() const override { return 1.0f; }
    // Shown until told otherwise: hiding stands for a window being hidden or minimised.
    bool isVisible() const override { return _visible; }
    void setVisible(bool visible) { _visible = visible; }
    bool shouldClose() const override { return false; }
    bool hasVSync() const override { return false; }
    // No platform input without a window.
    void pollEvents(GLViewImpl& /*view*/) override {}
    void setTextInputActive(bool /*active*/) override {}
    std::vector<uint8_t> readPixels() override { return _context.readPixels(); }

private:
    HeadlessSurface() = default;
    bool init(int width, int height);

    HeadlessGLContext _context;
    // The EGL context, remembered while it is current right after init.
    void* _eglContext = nullptr;
    bool _visible = true;
};

} // namespace engine
