// BQUIMapTowerRoomUnlockController: the once-in-a-game sequence that opens the tower room's fifth slot: a
// spotlight on the ring, every touch blocked, then the slots unlocked, the texts back and the new towers'
// badges shown, each by its event, before it removes itself.
#pragma once

#include "game/map/BQUIMapMenu.h"

class ShadowLayer;

class BQUIMapTowerRoomUnlockController : public BQUIMapMenu {
public:
    static constexpr float kStartDelay = 0.03f;

    static BQUIMapTowerRoomUnlockController* create();
    bool init() override;
    // Taps during the sequence are swallowed and ignored.
    void onCoverTouch() override {}

    ShadowLayer* getSpotlight() const { return _spotlight; }
    // 200 on a wide screen (scale below 1), else 230.
    static float lightSizeFor(float wideScreenScale);

protected:
    BQUIMapTowerRoomUnlockController() = default;

private:
    void start();

    ShadowLayer* _spotlight = nullptr;
};
