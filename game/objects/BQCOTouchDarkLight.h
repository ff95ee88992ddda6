// BQCOTouchDarkLight: a hidden lantern that breaks at its first tap, for achievement progress.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQCOTouchDarkLight : public BQCOTouch {
public:
    static constexpr int kAchievement = 52;

    ~BQCOTouchDarkLight() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;
};
