/*
 * Records named game events in three places at once: a list in memory, the log and a file that
 * grows by one JSON line per event.
 */
#include "game/progress/BQGameAnalytics.h"

#include "engine/foundation/Log.h"
#include "game/app/BQJson.h"
#include "game/app/BQUtils.h"

#include <fstream>

namespace {

BQGameAnalytics* s_instance = nullptr;

std::string eventLine(const std::string& name)
{
    return BQJson::toJsonString({{"event", engine::Value(name)}});
}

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

void BQGameAnalytics::logEvent(const std::string& name)
{
    _events.push_back(name);
    engine::log("Analytics: event %s", name.c_str());
    // Opened anew for each event and in append mode, so the lines of earlier runs stay.
    std::ofstream out(BQUtils::getWritablePath() + kEventsFile, std::ios::app);
    out << eventLine(name) << '\n';
    // A file that did not open leaves the stream failed, so this one check reports that too. The
    // event is in _events either way.
    if (!out) engine::log("ERROR: Analytics: event %s not written to %s", name.c_str(), kEventsFile);
}

void BQGameAnalytics::onHeroRoomOpened()
{
    logEvent("open_hero_room");
}

void BQGameAnalytics::onTowerRoomOpened()
{
    logEvent("open_tower_room");
}

void BQGameAnalytics::enableCollection()
{
    _collectionEnabled = true;
    engine::log("Analytics: data collection on");
}
