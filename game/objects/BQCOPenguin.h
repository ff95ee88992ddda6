// BQCOPenguin: idles and now and then plays one of its actions, walks taking turns to its "destiny" and back
// to where it started; a madagascar penguin flies at a tap, an infiltrated one plays its madagascar scene,
// counts on the madagascar achievement and goes deaf.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQCOPenguin : public BQCOTouch {
public:
    static constexpr int kAchievementIndex = 39;

    ~BQCOPenguin() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;

    void idle();
    void randomAction();
    void fly();
    void madagascar();

    bool isHeadingForDestination() const { return _heading; }
    const engine::Vec2& getOrigin() const { return _origin; }
    const engine::Vec2& getDestination() const { return _destination; }

private:
    bool _heading = true;
    bool _madagascar = false;
    bool _infiltrated = false;
    float _cooldownLow = 0.0f;
    float _cooldownHigh = 0.0f;
    engine::Vec2 _origin;
    engine::Vec2 _destination;
    engine::ValueVector _actions;
};
