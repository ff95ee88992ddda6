// BQBox: the box prop of a ranged unit, which idles once and opens each time the unit shoots.
#pragma once

#include "game/gameplay/BQGameObject.h"

class BQBox : public BQGameObject {
public:
    using CreatedKind = BQBox;

    // Null when it cannot be made or its init refuses.
    static BQBox* create(const engine::ValueMap& settings, const engine::Vec2& position);

    // The game-object init, then its "animations" and "idle" played once.
    bool init(engine::ValueMap settings, engine::Vec2 position) override;
    // "open" played once.
    void open();
};
