// BQCONumbers: a number drawn with one sprite per character (an icon may come first) that springs up from
// a third of its size, floats upwards, fades and removes itself.
#pragma once

#include "game/objects/BQCommonObject.h"

namespace engine {
class Node;
}

class BQCONumbers : public BQCommonObject {
public:
    // The common init, then scale 0.3, "run" once when "animations" are given, the digits, and the 0.9 s
    // performance; never refuses after the common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // Fills the digits node: the "prev_asset" icon first, then a sprite of the frame "asset" + character +
    // ".png" for each character of "number", "xOffset" apart; a frame the cache lacks adds no sprite and the
    // others keep their places.
    void buildDigits();
    // The child holding the digits.
    engine::Node* getDigitsNode() const { return _digits; }

    static constexpr float kStartScale = 0.3f;

private:
    engine::Node* _digits = nullptr;
};
