// BQGameAnalytics: the game's one entry to the analytics service. So far it records its collection
// switch (in memory and a log line).
#pragma once

class BQGameAnalytics {
public:
    static BQGameAnalytics* getInstance();
    static void destroyInstance();

    // Switches data collection on; the game never switches it off.
    void enableCollection();
    bool isCollectionEnabled() const { return _collectionEnabled; }

private:
    BQGameAnalytics() = default;

    bool _collectionEnabled = false;
};
