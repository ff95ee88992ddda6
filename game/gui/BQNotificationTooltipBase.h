// BQNotificationTooltipBase: the base of the parchments that explain a notification; one that is open is
// registered with the level, which then opens no pause menu and asks it to close on the back key.
#pragma once

#include "engine/scene/Node.h"

class BQNotificationTooltipBase : public engine::Node {
public:
    // Unregisters from the level and leaves.
    virtual void close();
};
