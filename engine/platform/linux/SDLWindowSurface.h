// engine::SDLWindowSurface: a resizable SDL2 window with a GL ES 2 context, and the input that reaches it.
//
// The mouse is one touch with a stable id, SDL's finger events are the multi-touch, the wheel is a two-finger
// pinch about the pointer, Escape is the back key.
// Text events, Backspace and Return are text input for the view.
#pragma once

#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/GameControllers.h"

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace engine {

class SDLWindowSurface : public GLSurface {
public:
    // The identity the mouse touches with; finger identities come from SDL.
    static constexpr intptr_t MOUSE_TOUCH_ID = -1;
    // The two fingers of a wheel pinch.
    static constexpr intptr_t WHEEL_TOUCH_IDS[2] = {-2, -3};
    // Half the distance between the pinch's fingers as it begins (window units), and one notch's spread.
    static constexpr float WHEEL_PINCH_HALF_SPAN = 100.0f;
    static constexpr float WHEEL_NOTCH_FACTOR = 1.1f;

    // Opens the window (width x height window units) with a context made from the GL view's context
    // attributes, and makes it current; null (logged) on failure.
    static std::unique_ptr<SDLWindowSurface> create(const std::string& title, int width, int height);
    ~SDLWindowSurface() override;
    SDLWindowSurface(const SDLWindowSurface&) = delete;
    SDLWindowSurface& operator=(const SDLWindowSurface&) = delete;

    bool makeCurrent() override;
    bool isCurrent() const override;
    void swapBuffers() override;
    int getWidth() const override;
    int getHeight() const override;
    // Drawable size over window size.
    float getContentScaleFactor() const override;
    bool isVisible() const override { return _visible; }
    bool shouldClose() const override { return _shouldClose; }
    bool hasVSync() const override { return _vsync; }
    void pollEvents(GLViewImpl& view) override;
    void setTextInputActive(bool active) override;
    std::vector<uint8_t> readPixels() override;

private:
    SDLWindowSurface() = default;
    bool init(const std::string& title, int width, int height);
    void handleEvent(const SDL_Event& event, GLViewImpl& view);
    void handleWindowEvent(const SDL_Event& event, GLViewImpl& view);
    void handleMouseEvent(const SDL_Event& event, GLViewImpl& view);
    void handleFingerEvent(const SDL_Event& event, GLViewImpl& view);
    void handleWheelEvent(const SDL_Event& event, GLViewImpl& view);
    void handleKeyEvent(const SDL_Event& event, GLViewImpl& view);

    GameControllers _controllers;
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _videoInitialised = false;
    bool _visible = true;
    bool _shouldClose = false;
    bool _vsync = false;
    bool _mouseDown = false;
};

} // namespace engine
