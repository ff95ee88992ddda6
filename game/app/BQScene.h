// BQScene: the base of the game's scenes, with the hooks that start-up, foreground and cloud-save code call
// on whatever scene is running, and the flags of the alerts a scene shows when it is entered.
#pragma once

#include "engine/scene/Scene.h"

class BQScene : public engine::Scene {
public:
    // Asks the save store to check the cloud copy.
    virtual void onEnterForeground();
    // The cloud copy was taken over; nothing here.
    virtual void addCloudAlert() {}
    // The cloud copy comes from a newer version of the game; nothing here.
    virtual void addVersionAlert() {}

    // The cloud-save merge offers its alert only to a running scene that allows it.
    bool cloudAlertAllowed = false;
    // Set by the loading scene on the scene it opens: show the popup instead of the normal entry.
    bool showCloudLoadOnEnter = false;
    bool showVersionAlertOnEnter = false;

protected:
    BQScene() = default;
};
