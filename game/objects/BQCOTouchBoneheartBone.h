// BQCOTouchBoneheartBone: one of a stage's hidden bones; each tapped bone counts towards an achievement,
// and the one that completes it summons the boss's shadow first and earns it a few seconds later.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQCOTouchBoneheartBone : public BQCOTouch {
public:
    static constexpr int kAchievement = 41;

    ~BQCOTouchBoneheartBone() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;

    // "idle", and, for a bone that has one, "glow" after 5 to 15 whole seconds, again and again.
    void playGlowCycle();
    void showBossShadow();
    // The achievement's last step; the bone goes.
    void finish();
};
