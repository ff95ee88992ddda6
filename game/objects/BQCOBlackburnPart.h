// BQCOBlackburnPart: one loose part of a stage: the first tap breaks it, leaving its debris, and it hovers and
// flies off the top of the screen, then tells its controller.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQCOBlackburnController;

class BQCOBlackburnPart : public BQCOTouch {
public:
    static constexpr int kHoverTag = 2;

    // The touchable init, then the whole frame ("sprite" + "_0001.png").
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // Once: the debris, the broken frame, taps off, "sound_part"; the rise, the hover and the flight, then the
    // controller hears of it and the part goes.
    void onTouch() override;
    // Up and down by 5 points every 0.8 s, for ever (tag 2).
    void hover();

    void setController(BQCOBlackburnController* controller) { _controller = controller; }
    BQCOBlackburnController* getController() const { return _controller; }

private:
    std::string frameName(int index) const;

    // Not retained: the controller outlives its parts on the level.
    BQCOBlackburnController* _controller = nullptr;
};
