// BQCOWithAnimation: a one-shot effect that plays one animation (or shows one frame), may wait, fade and
// scale, then plays its follow-up effects and removes itself; it may also leave a chance-based "pop" object.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOWithAnimation : public BQCommonObject {
public:
    // The common init, then the whole performance is started as one sequence of actions.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // One effect description: a unit ("is_unit") spawned at the object's position and raised to its level,
    // or a level object laid over its commons template and placed on the layer its "layer" names.
    void playFx(const engine::ValueMap& description);

private:
    // The animation to play: "subtype" (else "run"), or "subtype_default" when the object lacks it.
    std::string chooseAnimation();
    void playAllFx();
    // "unit" of army "army" walking "walkDir", spawned at the object's position with its "spawn" skill; nothing
    // more when no unit is made.
    void spawnUnitFx(const engine::ValueMap& description);
    void spawnPop();
};
