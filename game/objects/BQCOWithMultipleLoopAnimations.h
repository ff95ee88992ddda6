// BQCOWithMultipleLoopAnimations: a figure that cycles through its list of loops for ever, each loop an idle
// animation repeated for a random time and closed by an end animation.
#pragma once

#include "game/objects/BQCommonObject.h"

#include <string>

class BQCOWithMultipleLoopAnimations : public BQCommonObject {
public:
    // The common init, then its "animations", "flipped" (replacing the common flip) and "scale" (any
    // number), and the first loop; never refuses after the common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // Starts the loop at the loop index and moves the index on. Without loops nothing plays ("ERROR: ").
    void playNextLoop();

    int getLoopIndex() const { return _loopIndex; }
    // How often the idle of the loop last started repeats.
    int getIdleRepetitions() const { return _idleRepetitions; }

private:
    int _loopIndex = 0;
    std::string _idleAnimation;
    std::string _endAnimation;
    float _minIdleTime = 0.0f;
    float _maxIdleTime = 0.0f;
    int _idleRepetitions = 0;
};
