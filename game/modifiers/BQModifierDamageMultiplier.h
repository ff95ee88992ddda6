// BQModifierDamageMultiplier ("damage_multiplier"): the damage its target deals, that of the target's owned
// units and, for a tower whose modifiers reach its soldiers, that of the soldiers and their owned units, times
// "multiplier" for the level.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/gameplay/BQGameObject.h"
#include "game/modifiers/BQModifierLevelledFactor.h"

class BQModifierDamageMultiplier : public BQModifierLevelledFactor {
public:
    // The target, its owned units, then the soldiers and their owned units; each object changed is kept.
    void applyMultiplier(float factor);
    // Exactly the objects changed, soldiers first and the target last; those gone from the level are skipped.
    void removeMultiplier(float factor);

protected:
    void putFactorOn(float factor) override { applyMultiplier(factor); }
    void takeFactorOff(float factor) override { removeMultiplier(factor); }

private:
    // The target is not kept here: it holds this modifier, and outlives it.
    bool _targetChanged = false;
    engine::Vector<BQGameObject*> _changed;
};
