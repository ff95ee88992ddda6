// BQAdsPlatform: what the rewarded-video bridge asks of the platform's advertising client. The shell installs
// the platform's side; until then no video is ever ready and nothing is shown.
#pragma once

#include "game/progress/BQBridgeMobileAdsCallback.h"

#include <string>

class BQAdsPlatform {
public:
    virtual ~BQAdsPlatform() = default;

    // The installed side, or a silent one.
    static BQAdsPlatform* getInstance();
    // Installs the platform's side (not owned); null puts the silent one back.
    static void setInstance(BQAdsPlatform* platform);

    // A meta-data entry of the client; set before start so that it applies from the start.
    virtual void setMetaData(const std::string& /*key*/, const std::string& /*value*/) {}
    // Starts the client with the application key of the game's advertising account.
    virtual void start(const std::string& /*appKey*/) {}
    // The client's own diagnostic of its set-up.
    virtual void validateIntegration() {}
    // Where the client's reward and availability notices go.
    virtual void setListener(stonewick::BQBridgeMobileAdsCallback* /*listener*/) {}
    // A video is ready and the placement "DefaultRewardedVideo" is not capped.
    virtual bool hasRewardedVideo() { return false; }
    // Shows a video for the placement; the reward notice, if any, comes later.
    virtual void showRewardedVideo(const std::string& /*placement*/) {}
};
