// BQCOTouchArmadillo: walks between its home and a point 20 to the right; a tap while it idles rolls it into a
// ball for 20 s, which holds one step of progress on the glyptodon achievement until it unrolls.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQCOTouchArmadillo : public BQCOTouch {
public:
    static constexpr int kAchievementIndex = 37;
    static constexpr float kBallTime = 20.0f;
    static constexpr float kWalkTime = 4.0f;

    ~BQCOTouchArmadillo() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;

    void idle();
    void walk();
    void unroll();

    const engine::Vec2& getHome() const { return _home; }
    const engine::Vec2& getFarPoint() const { return _far; }

private:
    engine::Vec2 _home;
    engine::Vec2 _far;
};
