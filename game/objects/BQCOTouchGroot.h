// BQCOTouchGroot: a figure that calls at the first tap, changes form at the second and turns into a dancer
// at the third, which counts towards an achievement.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQCOTouchGroot : public BQCOTouch {
public:
    static constexpr int kAchievement = 50;

    ~BQCOTouchGroot() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;

    void playCall();
    void transformToSecond();
    void callAgain();
    void transformToGroot();
    // Dances for the rest of the level, deaf.
    void dance();
};
