// BQCOWithAreaDamage: an explosion: it plays its explode animation, strikes the units of one army inside an
// ellipse around it once at "action_time" (attaching its modifiers to each), spawns its effects at the start,
// after a delay and at the strike, and removes itself when the animation ends.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOWithAreaDamage : public BQCommonObject {
public:
    // The common init, then the animations, the strike and the explode animation side by side, the effects
    // and the modifiers' level. Without "animations" the explosion is logged and leaves at once, striking only
    // when "action_time" is 0.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // The damage bounds ("damage_min" and "damage_max", each else "damage") and one explode animation name
    // for the level.
    void loadLevelSettings() override;

    // The strike: the army's units whose floor positions lie in the ellipse, flying ones included, then
    // "fx_on_action".
    void explode();
    // The effect at the explosion's position plus its "position", on the layer its "layer" names.
    void spawnFx(const engine::ValueMap& description);

    int getDamageMin() const { return _damageMin; }
    int getDamageMax() const { return _damageMax; }
    // The ellipse's width: "area" times the range factor, truncated.
    int getDamageWidth() const;

private:
    int _damageMin = 0;
    int _damageMax = 0;
    float _rangeFactor = 1.0f;
    bool _excludeTargetUnit = false;
};
