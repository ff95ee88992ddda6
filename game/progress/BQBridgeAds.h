// BQBridgeAds: lets a screen offer a rewarded video: it starts the platform's advertising client (as
// child-directed for a minor), answers whether a video can be shown, shows one and hands the reward back once.
#pragma once

#include "game/progress/BQBridgeMobileAdsCallback.h"

#include <functional>
#include <string>

class BQAdsPlatform;

class BQBridgeAds final : public stonewick::BQBridgeMobileAdsCallback {
public:
    static constexpr const char* kDefaultPlacement = "DefaultRewardedVideo";
    static constexpr const char* kAvailabilityEvent = "change_rewarded_video_availability";

    // Creating it starts the client.
    static BQBridgeAds* getInstance();
    static void destroyInstance();

    // A video is ready and ads are not switched off remotely; asked afresh every time.
    bool isRewardedVideoAvailable();
    // Keeps the action (replacing an earlier one) and has the platform show a video for the placement.
    void showRewardedVideo(const std::string& placement, std::function<void()> reward);

    // Runs the kept action once.
    void onRewardedVideoRewarded() override;
    // Posts "change_rewarded_video_availability" with "1" or "0" through the running scene, when one runs.
    void onRewardedVideoAvailabilityChanged(bool available) override;

private:
    BQBridgeAds();
    ~BQBridgeAds();

    std::function<void()> _rewardCallback;
    BQAdsPlatform* _platformAds = nullptr;
};
