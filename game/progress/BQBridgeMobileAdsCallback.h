// stonewick::BQBridgeMobileAdsCallback: what the platform's rewarded-video client reports back to the game.
#pragma once

namespace stonewick {

class BQBridgeMobileAdsCallback {
public:
    // The player has earned the reward of the video that was shown.
    virtual void onRewardedVideoRewarded() = 0;
    // The client's video availability changed.
    virtual void onRewardedVideoAvailabilityChanged(bool available) = 0;

protected:
    // Not deleted through this interface.
    ~BQBridgeMobileAdsCallback() = default;
};

} // namespace stonewick
