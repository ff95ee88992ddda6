// BQCOWithAnimationAndFadeOut: a decal that shows one sprite frame (chosen by its subtype or given alone),
// waits, fades out and removes itself, optionally appearing late.
#pragma once

#include "game/objects/BQCommonObject.h"

#include <string>

class BQCOWithAnimationAndFadeOut : public BQCommonObject {
public:
    // The common init, then the frame; false when no frame can be chosen.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // Shows the frame, then waits, fades out and removes the object.
    void showAndFade();

    const std::string& getFrameName() const { return _frameName; }

private:
    float _delay = 0.0f;
    float _fadeOutTime = 0.0f;
    std::string _frameName;
};
