// BQSkillWickedSistersWitchCauldron ("wicked_sisters_witch_cauldron"): the witch tower's cauldron keeps its power
// when the tower is replaced by another witch tower.
#pragma once

#include "game/skills/BQSkillTowerSwap.h"

class BQSkillWickedSistersWitchCauldron : public BQSkillTowerSwap {
public:
    // A new witch tower takes the old one's power, shown on its cauldron, witch and sisters at once.
    void onTowerReplaced(BQTower* newTower) override;
};
