// BQBridgeGameServices: the game's door to the platform's game services. So far it carries the achievement
// reports and the cloud store's synchronisation, each logged and kept in memory, since no service stands
// behind them yet.
#pragma once

#include <string>
#include <vector>

class BQBridgeGameServices {
public:
    static BQBridgeGameServices* getInstance();
    static void destroyInstance();

    // Reports an earned achievement, complete, by its identifier.
    void reportAchievement(const std::string& id);
    // Every report of this run, in order.
    const std::vector<std::string>& getReportedAchievements() const { return _reported; }
    // Synchronises the cloud key-value store; with no cloud store behind it yet, the call is counted and logged.
    void synchronizeCloud();
    int getCloudSynchronizations() const { return _cloudSynchronizations; }

private:
    BQBridgeGameServices() = default;

    std::vector<std::string> _reported;
    int _cloudSynchronizations = 0;
};
