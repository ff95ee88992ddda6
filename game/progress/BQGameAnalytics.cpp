#include "game/progress/BQGameAnalytics.h"

#include "engine/foundation/Log.h"

namespace {

BQGameAnalytics* s_instance = nullptr;

} // namespace

BQGameAnalytics* BQGameAnalytics::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQGameAnalytics();
    return s_instance;
}

void BQGameAnalytics::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

void BQGameAnalytics::enableCollection()
{
    _collectionEnabled = true;
    engine::log("Analytics: data collection on");
}
