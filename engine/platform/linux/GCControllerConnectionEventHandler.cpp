/*
 * Passes controller notifications from static entry points to two stored callbacks through one
 * lazily created instance. Notifications are dropped while no instance exists or before
 * observerConnection has been called.
 */
#include "engine/platform/linux/GCControllerConnectionEventHandler.h"

namespace engine {

namespace {
GCControllerConnectionEventHandler* s_instance = nullptr;
}

GCControllerConnectionEventHandler* GCControllerConnectionEventHandler::getInstance()
{
    if (s_instance == nullptr) s_instance = new GCControllerConnectionEventHandler();
    return s_instance;
}

void GCControllerConnectionEventHandler::destroyInstance()
{
    delete s_instance;
    // Cleared so that later notifications are ignored and getInstance can create a new instance.
    s_instance = nullptr;
}

void GCControllerConnectionEventHandler::controllerConnected(Controller controller)
{
    // Goes past getInstance on purpose: a notification must not create the instance.
    if (s_instance != nullptr) s_instance->onControllerConnected(controller);
}

void GCControllerConnectionEventHandler::controllerDisconnected(Controller controller)
{
    if (s_instance != nullptr) s_instance->onControllerDisconnected(controller);
}

GCControllerConnectionEventHandler::~GCControllerConnectionEventHandler()
{
    _observing = false;
    _connectionBlock = nullptr;
    _disconnectionBlock = nullptr;
}

void GCControllerConnectionEventHandler::observerConnection(const ConnectionBlock& connection,
                                                            const ConnectionBlock& disconnection)
{
    // Replaces the earlier pair; callbacks don't add up over several calls.
    _connectionBlock = connection;
    _disconnectionBlock = disconnection;
    _observing = true;
}

void GCControllerConnectionEventHandler::onControllerConnected(Controller controller)
{
    // Either callback may be empty, and calling an empty std::function would throw.
    if (_observing && _connectionBlock) _connectionBlock(controller);
}

void GCControllerConnectionEventHandler::onControllerDisconnected(Controller controller)
{
    if (_observing && _disconnectionBlock) _disconnectionBlock(controller);
}

} // namespace engine
