// engine::GLSurface: the drawing surface a Linux GL view draws through, one back end per kind of surface.
//
// A back end owns a GL ES 2 context and the buffers it draws into, presents finished frames, reports its
// size in pixels and whether it shows, and hands the platform's input (touches, keys, resizes) to the view.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class GLViewImpl;

class GLSurface {
public:
    virtual ~GLSurface() = default;

    // Makes the surface's context current on this thread; false when the platform refuses.
    virtual bool makeCurrent() = 0;
    virtual bool isCurrent() const = 0;
    // Presents the frame just drawn.
    virtual void swapBuffers() = 0;
    // Drawable size in pixels.
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    // Drawable pixels per window unit.
    virtual float getContentScaleFactor() const = 0;
    // Whether frames drawn now can be seen.
    virtual bool isVisible() const = 0;
    // Whether the user asked to close the surface.
    virtual bool shouldClose() const = 0;
    // Whether swapBuffers waits for the display's refresh.
    virtual bool hasVSync() const = 0;
    // Hands every pending platform event to the view.
    virtual void pollEvents(GLViewImpl& view) = 0;
    // Starts or stops the platform's text input.
    virtual void setTextInputActive(bool active) = 0;
    // RGBA bytes of the frame being drawn, bottom row first.
    virtual std::vector<uint8_t> readPixels() = 0;
};

} // namespace engine
