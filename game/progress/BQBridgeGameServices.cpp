#include "game/progress/BQBridgeGameServices.h"

#include "engine/foundation/Log.h"

namespace {

BQBridgeGameServices* s_instance = nullptr;

} // namespace

BQBridgeGameServices* BQBridgeGameServices::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQBridgeGameServices();
    return s_instance;
}

void BQBridgeGameServices::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

void BQBridgeGameServices::reportAchievement(const std::string& id)
{
    _reported.push_back(id);
    engine::log("Game services: achievement %s reported at 100%%", id.c_str());
}

void BQBridgeGameServices::synchronizeCloud()
{
    ++_cloudSynchronizations;
    engine::log("Game services: cloud store synchronised");
}
