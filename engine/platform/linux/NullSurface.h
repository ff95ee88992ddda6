// engine::NullSurface: the surface of the null render back end: a size and nothing else, no context, no pixels.
#pragma once

#include "engine/platform/linux/GLSurface.h"

namespace engine {

class NullSurface : public GLSurface {
public:
    NullSurface(int width, int height) : _width(width), _height(height) {}

    // Nothing to make current: the null back end makes no GL call that needs a context.
    bool makeCurrent() override { return true; }
    bool isCurrent() const override { return true; }
    void swapBuffers() override {}
    int getWidth() const override { return _width; }
    int getHeight() const override { return _height; }
    float getContentScaleFactor() const override { return 1.0f; }
    bool isVisible() const override { return true; }
    bool shouldClose() const override { return false; }
    bool hasVSync() const override { return false; }
    void pollEvents(GLViewImpl& /*view*/) override {}
    void setTextInputActive(bool /*active*/) override {}
    // No frame is drawn, so there is none to read.
    std::vector<uint8_t> readPixels() override { return {}; }

private:
    int _width;
    int _height;
};

} // namespace engine
