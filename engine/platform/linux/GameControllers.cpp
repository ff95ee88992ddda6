/*
 * Keeps the list of open SDL controllers in step with SDL's device events and passes on what they
 * report. handleEvent() is the way in: added and removed events change _controllers through
 * deviceAdded() and deviceRemoved(), while sensor updates go straight to the shared dispatcher
 * without touching the list. Each pointer in _controllers stands for one open reference, given
 * back by deviceRemoved() or the destructor. SDL is reached through a function table, so init()
 * has to load the library before the other calls are used.
 */
#include "engine/platform/linux/GameControllers.h"

#include "engine/foundation/Log.h"
#include "engine/platform/linux/ENAccelerometerDispatcher.h"
#include "engine/platform/linux/GCControllerConnectionEventHandler.h"
#include "engine/platform/linux/SDLLibrary.h"

#include <algorithm>

namespace engine {

namespace {

const SDLFunctions& sdl()
{
    return SDLLibrary::functions();
}

} // namespace

GameControllers::~GameControllers()
{
    // Controllers are closed before the subsystem they belong to quits. No disconnection is
    // announced on this path.
    for (SDL_GameController* controller : _controllers) sdl().GameControllerClose(controller);
    if (_initialised) sdl().QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool GameControllers::init()
{
    if (SDLLibrary::load() == nullptr) return false;
    if (sdl().InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log("GameControllers: SDL game controllers failed: %s", sdl().GetError());
        return false;
    }
    // Set only once the subsystem has started, so the destructor's QuitSubSystem answers a start
    // that really happened.
    _initialised = true;
    return true;
}

bool GameControllers::handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // For an added event "which" is a device index, for a removed one an instance id; the two
        // are different numberings and cannot be swapped.
        deviceAdded(event.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        deviceRemoved(event.cdevice.which);
        return true;
    case SDL_CONTROLLERSENSORUPDATE: {
        // Readings from other sensors, such as a gyroscope, count as handled but go nowhere.
        if (event.csensor.sensor != SDL_SENSOR_ACCEL) return true;
        // SDL gives metres per second squared; the accelerometer speaks in g.
        AccelerometerSample sample;
        sample.x = static_cast<double>(event.csensor.data[0] / SDL_STANDARD_GRAVITY);
        sample.y = static_cast<double>(event.csensor.data[1] / SDL_STANDARD_GRAVITY);
        sample.z = static_cast<double>(event.csensor.data[2] / SDL_STANDARD_GRAVITY);
        // The sensor's own microsecond time is preferred; it is 0 when the hardware gives none,
        // and then the event's millisecond time serves. Both end up in seconds: 2500000 us and
        // 2500 ms each give 2.5.
        sample.timestamp = event.csensor.timestamp_us != 0 ? static_cast<double>(event.csensor.timestamp_us) * 1e-6
                                                           : static_cast<double>(event.csensor.timestamp) * 1e-3;
        ENAccelerometerDispatcher::sharedAccelerometerDispatcher()->handleSensorSample(sample);
        return true;
    }
    default:
        return false;
    }
}

void GameControllers::deviceAdded(int deviceIndex)
{
    SDL_GameController* controller = sdl().GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        log("GameControllers: controller %d could not be opened: %s", deviceIndex, sdl().GetError());
        return;
    }
    // Opening a controller that is already open hands back the same one, counted once more.
    if (std::find(_controllers.begin(), _controllers.end(), controller) != _controllers.end()) {
        // Gives back the extra count, so the single close in deviceRemoved() is enough, and the
        // connection is not announced twice.
        sdl().GameControllerClose(controller);
        return;
    }
    _controllers.push_back(controller);
    // SDL leaves sensors off until asked; without this no accelerometer updates would reach
    // handleEvent().
    if (sdl().GameControllerHasSensor(controller, SDL_SENSOR_ACCEL)) {
        sdl().GameControllerSetSensorEnabled(controller, SDL_SENSOR_ACCEL, SDL_TRUE);
    }
    GCControllerConnectionEventHandler::controllerConnected(controller);
}

void GameControllers::deviceRemoved(int instanceId)
{
    // The list holds no ids, so each open controller is asked for its own. A device that never
    // opened matches nothing and is ignored.
    auto it = std::find_if(_controllers.begin(), _controllers.end(), [instanceId](SDL_GameController* controller) {
        return sdl().JoystickInstanceID(sdl().GameControllerGetJoystick(controller)) == instanceId;
    });
    if (it == _controllers.end()) return;
    SDL_GameController* controller = *it;
    // Erased first, so getControllerCount() no longer includes it when the handler runs; closed
    // last, because the handler is given the pointer.
    _controllers.erase(it);
    GCControllerConnectionEventHandler::controllerDisconnected(controller);
    sdl().GameControllerClose(controller);
}

} // namespace engine
