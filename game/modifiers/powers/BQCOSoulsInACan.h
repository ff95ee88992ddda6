// BQCOSoulsInACan: the souls-in-a-can item: a can appears and lets out its hearts one after another; each heart
// flies to the lives counter at the top left and gives one life back.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQGameObject;

class BQCOSoulsInACan : public BQCommonObject {
public:
    static constexpr float kLifeDelay = 0.133f;

    // The common init, the can in screen coordinates, its "appear", then the hearts.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // The loops of "hearts" (one per three hearts, rounded up) and the hearts spread evenly over them.
    void onAppeared();
    void onHeartsDone();
    void releaseHeart();
    // To the lives counter; the HUD heart follows with the animations given.
    static void flyHeart(BQGameObject* heart, const engine::ValueMap& hudHeart);
    // On the HUD, one life more 0.133 s later.
    static void addHudHeart(const engine::ValueMap& animations);

    float getHearts() const { return _hearts; }
    // The loops of "hearts" and the time between two hearts for the animation's duration.
    static int loopsFor(float hearts);
    static float intervalFor(float hearts, float duration);

private:
    float _hearts = 0.0f;
};
