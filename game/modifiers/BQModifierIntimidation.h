// BQModifierIntimidation ("intimidation"): sends a unit back along its path, slowed, silenced, unblockable and
// out of the fight, until it reaches the start of its path or the time runs out.
#pragma once

#include "game/modifiers/BQModifier.h"

class BQModifierIntimidation : public BQModifier {
public:
    BQModifierIntimidation() = default;
    ~BQModifierIntimidation() override;

    // Refused (logged with "ERROR: ") on a target that is not a unit; otherwise the base init, then the turn.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // Walking backwards at node 0: it ends.
    void update() override;
    // The base, then "speed_factor" for the level.
    void loadLevelData(int level) override;
    // Everything given back, then the base.
    void remove() override;

private:
    // The factor on the unit now (0: none).
    float _speedFactor = 0.0f;
    // The unit's way along its path before the turn.
    int _savedDirection = 0;
    bool _applied = false;
};
