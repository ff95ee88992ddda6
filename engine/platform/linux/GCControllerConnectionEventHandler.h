// GCControllerConnectionEventHandler: tells two callbacks when a game controller connects or disconnects.
//
// Nothing in the engine or the game creates one; the platform's connection notifications (controllerConnected and
// controllerDisconnected) reach the instance, when there is one, with the platform's controller object.
#pragma once

#include <functional>

namespace engine {

class GCControllerConnectionEventHandler {
public:
    // The platform's controller object.
    using Controller = void*;
    using ConnectionBlock = std::function<void(Controller)>;

    // The shared instance, created on first use.
    static GCControllerConnectionEventHandler* getInstance();
    static void destroyInstance();
    // The platform's notifications: handed to the instance when one exists.
    static void controllerConnected(Controller controller);
    static void controllerDisconnected(Controller controller);

    // Stores both callbacks and starts observing connections and disconnections.
    void observerConnection(const ConnectionBlock& connection, const ConnectionBlock& disconnection);
    void onControllerConnected(Controller controller);
    void onControllerDisconnected(Controller controller);

    bool isObserving() const { return _observing; }
    const ConnectionBlock& connectionBlock() const { return _connectionBlock; }
    void setConnectionBlock(const ConnectionBlock& block) { _connectionBlock = block; }
    const ConnectionBlock& disconnectionBlock() const { return _disconnectionBlock; }
    void setDisconnectionBlock(const ConnectionBlock& block) { _disconnectionBlock = block; }

    GCControllerConnectionEventHandler(const GCControllerConnectionEventHandler&) = delete;
    GCControllerConnectionEventHandler& operator=(const GCControllerConnectionEventHandler&) = delete;

private:
    GCControllerConnectionEventHandler() = default;
    // Stops observing and clears both callbacks.
    ~GCControllerConnectionEventHandler();

    ConnectionBlock _connectionBlock;
    ConnectionBlock _disconnectionBlock;
    bool _observing = false;
};

} // namespace engine
