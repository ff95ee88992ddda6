// BQModifierCannonDarurBrea ("tower_block_brea"): a tower block whose release starts with an explosion played
// once at the tower.
#pragma once

#include "game/modifiers/BQModifierTowerBlock.h"

class BQModifierCannonDarurBrea : public BQModifierTowerBlock {
public:
    // The explosion of "animations_explotion" plays its "run" once and goes; then the block's release.
    void customRemove() override;
};
