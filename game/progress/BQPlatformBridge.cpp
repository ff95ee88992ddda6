/*
 * Picks the installed bridge or a static silent one at each call, so callers never get null.
 */
#include "game/progress/BQPlatformBridge.h"

namespace {

BQPlatformBridge s_silent;
BQPlatformBridge* s_installed = nullptr;

} // namespace

BQPlatformBridge* BQPlatformBridge::getInstance()
{
    return s_installed != nullptr ? s_installed : &s_silent;
}

void BQPlatformBridge::setInstance(BQPlatformBridge* bridge)
{
    // Reset this before the installed bridge is destroyed.
    s_installed = bridge;
}
