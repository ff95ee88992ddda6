/*
 * Opens a window with a GL ES context through the loaded SDL function table and turns SDL's event
 * queue into calls on the GL view. create() runs init() step by step, and what each step obtains
 * is kept in a member that the destructor tests, so a half-built surface gives back just what it
 * holds. pollEvents() empties the queue through handleEvent(), which offers an event to the
 * controllers first and then sorts it by type. Touch positions reach the view in drawable pixels,
 * and _mouseDown links the mouse and wheel handlers so that their touches do not mix.
 */
#include "engine/platform/linux/SDLWindowSurface.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/platform/GLView.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/platform/linux/SDLLibrary.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>
#include <new>

namespace engine {

namespace {

// Usable only after SDLLibrary::load() has succeeded: until then the pointers in the table are
// null.
const SDLFunctions& sdl()
{
    return SDLLibrary::functions();
}

// Asks for the context the GL view's attributes describe: GL ES 2.0, colour, depth, stencil, samples.
void setContextAttributes()
{
    // SDL chooses the window's pixel format from these values, so they have to be set before the
    // window is created.
    const GLContextAttrs& attrs = GLView::getGLContextAttrs();
    sdl().GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    sdl().GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    sdl().GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    sdl().GL_SetAttribute(SDL_GL_RED_SIZE, attrs.redBits);
    sdl().GL_SetAttribute(SDL_GL_GREEN_SIZE, attrs.greenBits);
    sdl().GL_SetAttribute(SDL_GL_BLUE_SIZE, attrs.blueBits);
    sdl().GL_SetAttribute(SDL_GL_ALPHA_SIZE, attrs.alphaBits);
    sdl().GL_SetAttribute(SDL_GL_DEPTH_SIZE, attrs.depthBits);
    sdl().GL_SetAttribute(SDL_GL_STENCIL_SIZE, attrs.stencilBits);
    sdl().GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // A count of 4 asks for one multisample buffer with 4 samples, a count of 0 for no buffer and
    // no samples.
    sdl().GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, attrs.multisamplingCount > 0 ? 1 : 0);
    sdl().GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, attrs.multisamplingCount);
}

// Backspace deletes and Return types a line break, a held key repeating; true when the key was one of them.
bool handleEditingKey(SDL_Keycode key, GLViewImpl& view)
{
    // SDL sends no text event for Return, so the line break is passed on as text here. The length
    // 1 leaves out the terminating zero.
    static const char kLineBreak[] = "\n";
    switch (key) {
    case SDLK_BACKSPACE:
        view.handleDeleteBackward();
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        view.handleTextInput(kLineBreak, 1);
        return true;
    default:
        return false;
    }
}

} // namespace

std::unique_ptr<SDLWindowSurface> SDLWindowSurface::create(const std::string& title, int width, int height)
{
    // The private constructor rules out std::make_unique, and nothrow turns a failed allocation
    // into the null result.
    std::unique_ptr<SDLWindowSurface> surface(new (std::nothrow) SDLWindowSurface());
    if (surface == nullptr || !surface->init(title, width, height)) return nullptr;
    return surface;
}

bool SDLWindowSurface::init(const std::string& title, int width, int height)
{
    if (SDLLibrary::load() == nullptr) return false;
    // Touches and mouse stay apart: no synthetic mouse from fingers, no synthetic fingers from the mouse.
    sdl().SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    sdl().SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("SDLWindowSurface: SDL video failed: %s", sdl().GetError());
        return false;
    }
    // Set only once the subsystem is up, so that the destructor's quit pairs with a start that
    // succeeded.
    _videoInitialised = true;
    // Controllers are extra input: the window works without them.
    (void)_controllers.init();
    setContextAttributes();
    _window = sdl().CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (_window == nullptr) {
        log("SDLWindowSurface: no window: %s", sdl().GetError());
        return false;
    }
    TimingTrace::mark("window_open");
    _context = sdl().GL_CreateContext(_window);
    if (_context == nullptr) {
        log("SDLWindowSurface: no GL ES 2 context: %s", sdl().GetError());
        return false;
    }
    // The swap interval belongs to the current context, so the context is made current before it
    // is set.
    if (!makeCurrent()) return false;
    // A refused interval is no failure: the window opens all the same and hasVSync() answers
    // false.
    _vsync = sdl().GL_SetSwapInterval(1) == 0;
    // SDL starts text input with the video; the engine opens it only when it asks for the keyboard.
    sdl().StopTextInput();
    return true;
}

SDLWindowSurface::~SDLWindowSurface()
{
    // The context goes before its window and the window before the video subsystem. The checks
    // also cover a failed library load, after which the function pointers are null and none of
    // these calls may be made.
    if (_context != nullptr) sdl().GL_DeleteContext(_context);
    if (_window != nullptr) sdl().DestroyWindow(_window);
    if (_videoInitialised) sdl().QuitSubSystem(SDL_INIT_VIDEO);
}

bool SDLWindowSurface::makeCurrent()
{
    if (sdl().GL_MakeCurrent(_window, _context) == 0) return true;
    log("SDLWindowSurface: make current failed: %s", sdl().GetError());
    return false;
}

bool SDLWindowSurface::isCurrent() const
{
    // Without the null check a surface that has no context would count as current whenever no
    // context is current, as both sides would be null.
    return _context != nullptr && sdl().GL_GetCurrentContext() == _context;
}

void SDLWindowSurface::swapBuffers()
{
    sdl().GL_SwapWindow(_window);
}

int SDLWindowSurface::getWidth() const
{
    // Drawable pixels, which on a high-density display can be more than the window units the
    // window was created with.
    int width = 0;
    sdl().GL_GetDrawableSize(_window, &width, nullptr);
    return width;
}

int SDLWindowSurface::getHeight() const
{
    int height = 0;
    sdl().GL_GetDrawableSize(_window, nullptr, &height);
    return height;
}

float SDLWindowSurface::getContentScaleFactor() const
{
    // A window 1280 units wide with a 2560 pixel drawable gives 2.0, and a width of zero gives 1.0
    // instead of a division by zero. The ratio comes from the widths alone, and the mouse and
    // wheel handlers use it for both axes.
    int windowWidth = 0;
    sdl().GetWindowSize(_window, &windowWidth, nullptr);
    return windowWidth > 0 ? static_cast<float>(getWidth()) / static_cast<float>(windowWidth) : 1.0f;
}

void SDLWindowSurface::setTextInputActive(bool active)
{
    if (active)
        sdl().StartTextInput();
    else
        sdl().StopTextInput();
}

// The window's own framebuffer, whatever framebuffer object the renderer has bound.
std::vector<uint8_t> SDLWindowSurface::readPixels()
{
    const int width = getWidth();
    const int height = getHeight();
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // A drawable with a zero side gives an empty result and no GL call.
    if (pixels.empty()) return pixels;
    GLint bound = 0;
    // The binding is remembered and put back after the read, so the renderer goes on with the
    // framebuffer it had bound.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // With an alignment of 1 the rows follow each other without padding, which matches the width x
    // height x 4 bytes of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    return pixels;
}

void SDLWindowSurface::pollEvents(GLViewImpl& view)
{
    SDL_Event event;
    while (sdl().PollEvent(&event) != 0) handleEvent(event, view);
}

void SDLWindowSurface::handleEvent(const SDL_Event& event, GLViewImpl& view)
{
    // An event the controllers take goes no further, so it cannot also act as a key or a touch.
    if (_controllers.handleEvent(event)) return;
    switch (event.type) {
    case SDL_QUIT:
        // Only a flag for shouldClose(): the window and its context stay usable until the surface
        // is destroyed.
        _shouldClose = true;
        break;
    case SDL_WINDOWEVENT:
        handleWindowEvent(event, view);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
        handleMouseEvent(event, view);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        handleFingerEvent(event, view);
        break;
    case SDL_MOUSEWHEEL:
        handleWheelEvent(event, view);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        handleKeyEvent(event, view);
        break;
    case SDL_TEXTINPUT:
        view.handleTextInput(event.text.text, std::strlen(event.text.text));
        break;
    case SDL_TEXTEDITING:
        view.handleMarkedText(event.edit.text);
        break;
    default:
        break;
    }
}

void SDLWindowSurface::handleWindowEvent(const SDL_Event& event, GLViewImpl& view)
{
    switch (event.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The event carries window units, so the size is asked for again in drawable pixels.
        view.handleSurfaceResize(getWidth(), getHeight());
        break;
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED:
        _visible = false;
        break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_EXPOSED:
        _visible = true;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        _shouldClose = true;
        break;
    default:
        break;
    }
}

// The left button is the finger: pressed it begins the touch, moved while pressed it moves it.
void SDLWindowSurface::handleMouseEvent(const SDL_Event& event, GLViewImpl& view)
{
    // Motion and button events keep this field at the same place in the union, so one check serves
    // both.
    if (event.button.which == SDL_TOUCH_MOUSEID) return;
    const float scale = getContentScaleFactor();
    const intptr_t id = MOUSE_TOUCH_ID;
    if (event.type == SDL_MOUSEMOTION) {
        // A pointer that moves with no button held is no touch, so the view hears nothing of it.
        if (!_mouseDown) return;
        const float x = static_cast<float>(event.motion.x) * scale;
        const float y = static_cast<float>(event.motion.y) * scale;
        view.handleTouchesMove(1, &id, &x, &y);
        return;
    }
    if (event.button.button != SDL_BUTTON_LEFT) return;
    const float x = static_cast<float>(event.button.x) * scale;
    const float y = static_cast<float>(event.button.y) * scale;
    // Set from the left button alone. Motion and the wheel test it, so it has to follow each press
    // and release.
    _mouseDown = event.type == SDL_MOUSEBUTTONDOWN;
    if (_mouseDown)
        view.handleTouchesBegin(1, &id, &x, &y);
    else
        view.handleTouchesEnd(1, &id, &x, &y);
}

// Finger positions come normalised to the window; the view wants drawable pixels.
void SDLWindowSurface::handleFingerEvent(const SDL_Event& event, GLViewImpl& view)
{
    const intptr_t id = static_cast<intptr_t>(event.tfinger.fingerId);
    // Half way across a drawable 1280 pixels wide, x is 0.5 and becomes 640. The drawable size
    // already includes the content scale, so no factor is applied here.
    const float x = event.tfinger.x * static_cast<float>(getWidth());
    const float y = event.tfinger.y * static_cast<float>(getHeight());
    if (event.type == SDL_FINGERDOWN)
        view.handleTouchesBegin(1, &id, &x, &y);
    else if (event.type == SDL_FINGERMOTION)
        view.handleTouchesMove(1, &id, &x, &y);
    else
        view.handleTouchesEnd(1, &id, &x, &y);
}

// One notch away from the user spreads two fingers about the pointer by the notch factor, one towards the user
// closes them by it: the whole pinch (down, spread, up) arrives at once. While the left button holds the
// mouse's touch the wheel does nothing, so no third finger joins a drag.
void SDLWindowSurface::handleWheelEvent(const SDL_Event& event, GLViewImpl& view)
{
    if (_mouseDown || event.wheel.which == SDL_TOUCH_MOUSEID) return;
    // The precise value can be a fraction of a notch, so a slow scroll gives a small pinch instead
    // of none.
    float notches = event.wheel.preciseY;
    // With the flipped direction SDL reports the opposite sign; turning it back keeps "away from
    // the user" positive.
    if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    // A purely horizontal scroll ends here and makes no touch.
    if (notches == 0.0f) return;
    const float scale = getContentScaleFactor();
    const float x = static_cast<float>(event.wheel.mouseX) * scale;
    const float y = static_cast<float>(event.wheel.mouseY) * scale;
    const float half = WHEEL_PINCH_HALF_SPAN * scale;
    // At scale 1, two notches give 100 x 1.1 x 1.1 = 121: with the pointer at x = 300 the fingers
    // go from 200 and 400 to 179 and 421. One notch back gives about 90.9.
    const float spread = half * std::pow(WHEEL_NOTCH_FACTOR, notches);
    const float ys[2] = {y, y};
    const float down[2] = {x - half, x + half};
    const float moved[2] = {x - spread, x + spread};
    view.handleTouchesBegin(2, WHEEL_TOUCH_IDS, down, ys);
    view.handleTouchesMove(2, WHEEL_TOUCH_IDS, moved, ys);
    view.handleTouchesEnd(2, WHEEL_TOUCH_IDS, moved, ys);
}

void SDLWindowSurface::handleKeyEvent(const SDL_Event& event, GLViewImpl& view)
{
    // Editing keys are taken before the repeat check, so holding one keeps editing. Their release
    // is not taken here and is dropped by the Escape test below.
    if (event.type == SDL_KEYDOWN && handleEditingKey(event.key.keysym.sym, view)) return;
    // Repeats of a held Escape are dropped, so one press gives the view one down and one up.
    if (event.key.repeat != 0 || event.key.keysym.sym != SDLK_ESCAPE) return;
    view.handleBackKey(event.type == SDL_KEYDOWN);
}

} // namespace engine
