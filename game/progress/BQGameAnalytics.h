// BQGameAnalytics: the game's one entry to the analytics service. Here every event is kept in memory and
// appended as one JSON line to "analytics.jsonl" in the writable folder, with a log line.
#pragma once

#include <string>
#include <vector>

class BQGameAnalytics {
public:
    static constexpr const char* kEventsFile = "analytics.jsonl";

    static BQGameAnalytics* getInstance();
    static void destroyInstance();

    // An event of that name, without parameters.
    void logEvent(const std::string& name);
    // "open_hero_room".
    void onHeroRoomOpened();
    // "open_tower_room".
    void onTowerRoomOpened();
    // Switches data collection on; the game never switches it off.
    void enableCollection();
    bool isCollectionEnabled() const { return _collectionEnabled; }
    // The events of this run, in order.
    const std::vector<std::string>& getEvents() const { return _events; }

private:
    BQGameAnalytics() = default;

    bool _collectionEnabled = false;
    std::vector<std::string> _events;
};
