// BQBridgeGameServicesMobile: the rules of when the game calls the platform's game services: achievement
// reports only for a signed-in player, their reconciliation at sign-in, at most one sign-in with the view per
// run, and cloud reads and writes only with a cloud account and cloud save switched on.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace network {
class HttpClient;
class HttpResponse;
} // namespace network
} // namespace engine

class BQBridgeGameServicesMobile {
public:
    static constexpr const char* kCloudKey = "slot_1";
    static constexpr double kCompletePercent = 100.0;

    // Creating it opens the platform's cloud store.
    static BQBridgeGameServicesMobile* getInstance();
    static void destroyInstance();

    bool isGameCenterAuthenticated() const { return _signedIn; }
    bool isSignInWithViewRequested() const { return _signInWithViewRequested; }
    // The quiet sign-in: no view afterwards.
    void authenticate();
    // Complete, when signed in; dropped otherwise (the next sign-in's reconciliation reports it).
    void reportAchievement(const std::string& id);
    // When signed in, asks the platform for its list of the player's achievements.
    void loadAchievements();
    // One achievement of the platform's list: reported again when the game knows and has earned it, the
    // platform lacks it as completed and the player is signed in.
    void onAchievementLoaded(const std::string& id, bool completed);
    // The platform's whole list: each entry as above, then every achievement the game has earned that the list
    // does not hold at all (earned while signed out, so never reported).
    void onAchievementsLoaded(const std::vector<std::pair<std::string, bool>>& achievements);
    // Signed in: the achievements view. Signed out, and no sign-in with the view asked in this run yet: the
    // caller's waiting overlay goes up and a sign-in starts with the view afterwards. Otherwise nothing.
    void showGameServicesView(const std::function<void()>& showWaiting);
    // Stores the flag and posts "on_gamecenter_authenticated" on the main thread's next turn (for both values).
    void setIsGameCenterAuthenticated(bool signedIn);
    // A connectivity test without a successful answer posts "on_conection_callback_disable" on the next turn.
    void requestConnectionCallback(engine::network::HttpClient* client, engine::network::HttpResponse* response);

    bool isCloudAvailable() const;
    // Cloud account there and cloud save on, with "game_save_cloud" breadcrumbs around the write.
    void saveToCloud(const std::string& text);
    // The cloud copy handed to the cloud bridge's merge (cloud account there and cloud save on).
    void loadFromCloud();
    void synchronizeCloud();
    // The cloud copy's text; empty without a cloud account, with cloud save off or with no copy.
    std::string readCloudText() const;

private:
    BQBridgeGameServicesMobile();
    bool cloudUsable() const;

    bool _signedIn = false;
    bool _signInWithViewRequested = false;
};
