// engine::GameControllers: SDL's game controllers as the platform's controller objects, for a window's event pump.
//
// A controller plugged in is opened and announced to the controller connection handler, one pulled out is
// announced and closed; a controller's accelerometer feeds the accelerometer dispatcher, converted to g.
#pragma once

#include <vector>

struct _SDL_GameController;
union SDL_Event;

namespace engine {

class GameControllers {
public:
    GameControllers() = default;
    // Closes every controller still open, and the subsystem.
    ~GameControllers();
    GameControllers(const GameControllers&) = delete;
    GameControllers& operator=(const GameControllers&) = delete;

    // Starts SDL's controller subsystem; false (logged) when SDL refuses. Controllers already plugged in
    // arrive as added events.
    bool init();
    // Handles SDL's controller events; false for any other event.
    bool handleEvent(const SDL_Event& event);
    int getControllerCount() const { return static_cast<int>(_controllers.size()); }

private:
    void deviceAdded(int deviceIndex);
    void deviceRemoved(int instanceId);

    std::vector<_SDL_GameController*> _controllers;
    bool _initialised = false;
};

} // namespace engine
