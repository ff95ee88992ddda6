// BQModifierRedSpinNet ("stun_red_spin"): a stun that catches its unit in a net: the unit vanishes, is out
// of play and cannot be selected, and loses its other modifiers but those of "modifiers_not_remove".
#pragma once

#include "game/modifiers/BQModifierStun.h"

class BQModifierRedSpinNet : public BQModifierStun {
public:
    // The hide that follows the net's catch carries this tag, so an early end cancels it.
    static constexpr int kHideTag = 0x4e4554;

    // The base end, then the unit shows again.
    void customRemove() override;
    // The stun, then out of play and unselectable (a selected unit leaves the info panel), hidden after
    // 0.0033 s, and every other modifier removed but those listed.
    void applyStun() override;
    // The stun's release, then the unit is in play, selectable (its own value) and visible again.
    void releaseStun() override;
};
