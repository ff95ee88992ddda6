// engine::GLView: the engine's window onto the drawing surface, as the director sees it.
//
// A back end provides end, swapBuffers and (when it has one) an event pump; the base keeps the design
// resolution and derives the visible area and safe area from it.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Vec2.h"

namespace engine {

class GLView : public Ref {
public:
    ~GLView() override = default;

    // Stops the frame driver, takes the view off the screen and releases the view object itself.
    virtual void end() = 0;
    // Presents the frame just drawn.
    virtual void swapBuffers() = 0;
    // Pumps the platform's pending input; nothing by default.
    virtual void pollEvents() {}

    // The size every scene is laid out in, in design points.
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }
    // The part of the design area that shows on the surface, in design points.
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;
    // The visible area not covered by the device's own furniture; the whole visible area by default.
    virtual Rect getSafeAreaRect() const;

protected:
    GLView() = default;

    Size _designResolutionSize;
};

} // namespace engine
