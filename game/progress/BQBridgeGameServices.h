// BQBridgeGameServices: the game's door to the platform's game services. So far it carries only the
// achievement reports, each logged and kept in memory, since no achievements service stands behind it yet.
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

private:
    BQBridgeGameServices() = default;

    std::vector<std::string> _reported;
};
