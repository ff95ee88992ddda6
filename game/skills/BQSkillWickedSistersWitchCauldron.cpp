/*
 * Copies the green or violet power from the owner to its replacement, and does nothing unless both
 * are BQTowerWickedSisters.
 */
#include "game/skills/BQSkillWickedSistersWitchCauldron.h"

#include "game/entities/BQTowerWickedSisters.h"
#include "game/skills/BQSkillTrace.h"

void BQSkillWickedSistersWitchCauldron::onTowerReplaced(BQTower* newTower)
{
    auto* next = dynamic_cast<BQTowerWickedSisters*>(newTower);
    auto* old = dynamic_cast<BQTowerWickedSisters*>(_owner);
    if (next == nullptr || old == nullptr) return;
    const bool green = old->isGreenPower();
    next->setGreenPower(green);
    BQSkillTrace::record(this, green ? "hand_over green" : "hand_over violet");
}
