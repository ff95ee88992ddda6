// BQCOTouchMole: a touchable object that rests on the first frame of its event animation until something
// makes it appear; tapped while it shows, it plays its end animation and gives achievement progress.
#pragma once

#include "game/objects/BQCOTouch.h"

#include <string>

class BQCOTouchMole : public BQCOTouch {
public:
    ~BQCOTouchMole() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void appear() override;
    void onTouch() override;
    // Back to rest: touch off, the first frame of the event animation.
    virtual void leave();

private:
    std::string _eventAnimation;
    std::string _endAnimation;
    bool _randomFlip = false;
};
