// BQBridgeGameServices: the game's door to the platform's game services (sign-in, achievements, the cloud copy
// of the save). Each operation makes sure the mobile bridge exists and hands the call on to it; the calls the
// game made are kept for tests and runs to see.
#pragma once

#include <functional>
#include <string>
#include <vector>

class BQBridgeGameServices {
public:
    // Creates the facade and the mobile bridge (which opens the cloud store).
    static BQBridgeGameServices* getInstance();
    // Drops the facade and the mobile bridge.
    static void destroyInstance();

    // The quiet sign-in of the local player.
    void authenticate();
    // Reports an earned achievement, complete, by its identifier.
    void reportAchievement(const std::string& id);
    // Every report the game asked for in this run, in order (signed in or not).
    const std::vector<std::string>& getReportedAchievements() const { return _reported; }
    // The achievements view, or a sign-in with it afterwards; showWaiting puts up the caller's waiting overlay.
    void showGameServicesView(const std::function<void()>& showWaiting);
    void saveToCloud(const std::string& text);
    void loadFromCloud();
    // Synchronises the cloud key-value store.
    void synchronizeCloud();
    int getCloudSynchronizations() const { return _cloudSynchronizations; }

private:
    BQBridgeGameServices() = default;

    std::vector<std::string> _reported;
    int _cloudSynchronizations = 0;
};
