// BQGameServicesPlatform: what the game-services bridge asks of the platform: the player's sign-in, the
// achievements and the cloud key-value store. The shell installs the platform's side; until then there is no
// cloud account, no sign-in answer and nothing is reported.
#pragma once

#include <string>

class BQGameServicesPlatform {
public:
    virtual ~BQGameServicesPlatform() = default;

    // The installed side, or a silent one.
    static BQGameServicesPlatform* getInstance();
    // Installs the platform's side (not owned); null puts the silent one back.
    static void setInstance(BQGameServicesPlatform* platform);

    // Opens the cloud store and synchronises it once.
    virtual void initCloudStore() {}
    // A cloud account is there to read and write.
    virtual bool isCloudAvailable() { return false; }
    virtual void setCloudString(const std::string& /*key*/, const std::string& /*text*/) {}
    // The text under the key; empty when there is none.
    virtual std::string getCloudString(const std::string& /*key*/) { return ""; }
    virtual void synchronizeCloud() {}
    // Starts a sign-in of the local player. The answer comes on a later main-thread turn through
    // BQBridgeGameServicesMobile (its flag, the achievements' reconciliation, the view when asked afterwards).
    virtual void authenticateLocalPlayer(bool /*showViewAfterwards*/) {}
    virtual void showAchievementsView() {}
    virtual void reportAchievement(const std::string& /*id*/, double /*percent*/) {}
    // The platform's list of the player's achievements; the answer comes through
    // BQBridgeGameServicesMobile::onAchievementsLoaded.
    virtual void loadAchievements() {}
};
