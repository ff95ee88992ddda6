/*
 * Forwards each call to the mobile bridge and records two things on the way: the identifiers
 * reported and the number of synchronisations. The bridge is looked up on every call, so no
 * pointer to it can go stale.
 */
#include "game/progress/BQBridgeGameServices.h"

#include "engine/foundation/Log.h"
#include "game/progress/BQBridgeGameServicesMobile.h"

namespace {

BQBridgeGameServices* s_instance = nullptr;

BQBridgeGameServicesMobile* mobile()
{
    return BQBridgeGameServicesMobile::getInstance();
}

} // namespace

BQBridgeGameServices* BQBridgeGameServices::getInstance()
{
    if (s_instance == nullptr) {
        s_instance = new BQBridgeGameServices();
        mobile();
    }
    return s_instance;
}

void BQBridgeGameServices::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
    // The sign-in flags live in the mobile bridge and go with it.
    BQBridgeGameServicesMobile::destroyInstance();
}

void BQBridgeGameServices::authenticate()
{
    mobile()->authenticate();
}

void BQBridgeGameServices::reportAchievement(const std::string& id)
{
    // Recorded before the bridge can drop the report; a repeated identifier is listed again.
    _reported.push_back(id);
    engine::log("Game services: achievement %s reported at 100%%", id.c_str());
    mobile()->reportAchievement(id);
}

void BQBridgeGameServices::showGameServicesView(const std::function<void()>& showWaiting)
{
    mobile()->showGameServicesView(showWaiting);
}

void BQBridgeGameServices::saveToCloud(const std::string& text)
{
    mobile()->saveToCloud(text);
}

void BQBridgeGameServices::loadFromCloud()
{
    mobile()->loadFromCloud();
}

void BQBridgeGameServices::synchronizeCloud()
{
    // Counts requests, including those the bridge skips while the cloud is not usable.
    ++_cloudSynchronizations;
    engine::log("Game services: cloud store synchronised");
    mobile()->synchronizeCloud();
}
