// BQModifierSwapArmy ("swap_army"): moves a unit, and the units it owns, to the other army while it lasts.
#pragma once

#include "game/modifiers/BQModifier.h"

class BQUnit;

class BQModifierSwapArmy : public BQModifier {
public:
    // Refused (logged with "ERROR: ") on a target that is not a unit; otherwise the base init and the swap.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // Back to its army while it lives, then the base.
    void remove() override;

    // The unit (and its owned units) to the other army, with the walk, block and path changes that go with it.
    void swapUnit(BQUnit* unit);

    bool isSwapped() const { return _swapped; }

private:
    // Swapped once at init and back once at removal: a new level does not swap it again.
    bool _swapped = false;
};
