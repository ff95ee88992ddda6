// SWCoverLayer: a full-screen dark cover laid under modal layers, which claims and swallows every touch
// reaching it so that nothing under it reacts.
#pragma once

#include "engine/scene/Layer.h"

class SWCoverLayer : public engine::LayerColor {
public:
    static constexpr float kSide = 4096.0f;
    static constexpr int kOpacity = 179;

    // Black, 4096 x 4096 points, opacity 179; null when it cannot be made.
    static SWCoverLayer* create();
    // A cover added under the modal node at z -1, placed so that it starts at the screen's origin whatever the
    // node's own place; null when it cannot be made.
    static SWCoverLayer* addUnder(engine::Node* modal);

    bool init() override;

private:
    SWCoverLayer() = default;
};
