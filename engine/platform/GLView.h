// engine::GLView: the engine's window onto the drawing surface: frame, design resolution, viewport and touches.
//
// A back end provides end, swapBuffers and the surface questions (context readiness, keyboard, content
// scale); the base maps the frame in pixels onto the design resolution and turns raw platform touches
// into engine touch events for the director's event dispatcher.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Vec2.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine {

class EventDispatcher;
class EventTouch;
class Renderer;
class Scene;
class Touch;

// How the design area is laid onto the frame. UNSET computes like STRETCH.
enum class ResolutionPolicy : int {
    STRETCH = 0,
    FILL_CROP = 1,
    FIT_ALL = 2,
    MATCH_HEIGHT = 3,
    MATCH_WIDTH = 4,
    UNSET = 5,
};

// Bits of the drawing surface a back end asks the platform for.
struct GLContextAttrs {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
    int multisamplingCount = 0;
};

class GLView : public Ref {
public:
    // The most fingers tracked at once; touch ids are slot numbers below it.
    static constexpr int MAX_TOUCHES = 15;

    ~GLView() override = default;

    // Stops the frame driver, takes the view off the screen and releases the view object itself.
    virtual void end() = 0;
    // Whether the back end has a drawing surface.
    virtual bool isOpenGLReady() { return false; }
    // Presents the frame just drawn.
    virtual void swapBuffers() = 0;
    // Opens or closes the platform's text keyboard.
    virtual void setIMEKeyboardState(bool /*open*/) {}
    // Whether the user asked the window to close.
    virtual bool windowShouldClose() { return false; }
    virtual void pollInputEvents() { pollEvents(); }
    // Pumps the platform's pending input; nothing by default.
    virtual void pollEvents() {}

    // The drawing surface in pixels.
    virtual const Size& getFrameSize() const { return _screenSize; }
    // Stores the frame; a design size still 0 x 0 becomes the frame. Scales and viewport stay as they were.
    virtual void setFrameSize(float width, float height);
    virtual void setFrameZoomFactor(float /*zoomFactor*/) {}
    virtual float getFrameZoomFactor() const { return 1.0f; }
    virtual void setCursorVisible(bool /*isVisible*/) {}
    virtual int getRetinaFactor() const { return 1; }
    // False: the base has no surface to rescale.
    virtual bool setContentScaleFactor(float /*scaleFactor*/) { return false; }
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isRetinaDisplay() const { return false; }
    // The platform view behind the GL view; null in the base.
    virtual void* getEAGLView() const { return nullptr; }

    // The part of the design area that shows on the surface, in design points.
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;
    // The visible area not covered by the device's own furniture; the whole visible area by default.
    virtual Rect getSafeAreaRect() const;

    // Ignored when a side is 0; otherwise stores size and policy and lays the design area onto the frame.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    // The size every scene is laid out in, in design points (MATCH_* policies rewrite one side).
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

    // The cameras' default viewport, given in design points.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    // The GL scissor box, given in design points.
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    // The GL scissor box read back in design points.
    virtual Rect getScissorRect();
    virtual void setViewName(const std::string& viewname) { _viewName = viewname; }

    // Platform touches: ids are the platform's identities, positions frame pixels with y down.
    virtual void handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]);
    // Force arrays may be null: the touches then carry force 0.
    virtual void handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[],
                                   const float fs[], const float ms[]);
    virtual void handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[]);

    // Recomputes scales and viewport, then tells the director; nothing while a side is not positive.
    void updateDesignResolutionSize();
    // Where the design area lands in the frame, in pixels; may stick out of the frame.
    const Rect& getViewPortRect() const { return _viewPortRect; }
    // Pixels per design unit.
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    // Draws the scene once through the identity eye transform.
    void renderScene(Scene* scene, Renderer* renderer);

    static void setGLContextAttrs(const GLContextAttrs& glContextAttrs) { s_glContextAttrs = glContextAttrs; }
    static const GLContextAttrs& getGLContextAttrs() { return s_glContextAttrs; }

protected:
    GLView() = default;

    // Where touch events go: the director's event dispatcher (null drops them).
    virtual EventDispatcher* getEventDispatcher() const;
    // Hands one touch event to the event dispatcher; the touches live until it returns.
    virtual void dispatchTouchEvent(EventTouch* event);
    // The touches as one event of the code (an EventTouch::EventCode), through dispatchTouchEvent; none, no event.
    void dispatchTouches(int eventCode, const std::vector<Touch*>& touches);
    // Ended (2) or cancelled (3): frees the slots, dispatches, then releases the touches.
    void handleTouchesOfEndOrCancel(int eventCode, int num, const intptr_t ids[], const float xs[],
                                    const float ys[]);

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNSET;

private:
    void applyResolutionPolicy();
    // A frame-pixel position in design units, still y down.
    Vec2 toViewPoint(float x, float y) const;
    // The slot of a tracked identity, or -1.
    static int findSlot(intptr_t id);
    // The lowest free slot, or -1 when all are taken.
    static int takeFreeSlot();
    static void freeSlot(int slot, intptr_t id);

    static GLContextAttrs s_glContextAttrs;
    // Touch bookkeeping, process-wide: there is only one view.
    static Touch* s_touchSlots[MAX_TOUCHES];
    static uint32_t s_usedTouchSlotBits;
    static std::map<intptr_t, int> s_touchIdToIndex;
};

} // namespace engine
