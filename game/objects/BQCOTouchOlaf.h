// BQCOTouchOlaf: a still figure; the first tap turns it into olaf, who dances; the second plays its death and
// counts on the olaf achievement. Deaf afterwards.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQCOTouchOlaf : public BQCOTouch {
public:
    static constexpr int kAchievementIndex = 38;

    ~BQCOTouchOlaf() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;

    void becomeOlaf();
    void dance();
    void playDeath();
};
