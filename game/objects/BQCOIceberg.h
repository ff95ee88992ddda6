// BQCOIceberg: an iceberg that drifts in, shakes the level as it strikes, splashes, cracks the ground and
// opens path 2.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOIceberg : public BQCommonObject {
public:
    // The path the iceberg opens.
    static constexpr int kPath = 2;

    // The common init, then its frame, its drift and the splash and crack on the decals; false only when
    // the common init refuses.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // The whole level shakes sideways for 0.2 s.
    void shakeScene();
    void openPath();

private:
    // A bare object on the decals at z -10 playing the iceberg's animation after the delay.
    void addGroundEffect(const engine::Vec2& position, float delay, const std::string& animation, bool removeAfter);
};
