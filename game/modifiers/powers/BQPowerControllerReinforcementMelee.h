// BQPowerControllerReinforcementMelee: the melee reinforcement: two demons whose kind follows the player's
// reinforcement upgrades, sometimes joined by a pit lord.
#pragma once

#include "game/modifiers/powers/BQPowerControllerReinforcement.h"

class BQPowerControllerReinforcementMelee : public BQPowerControllerReinforcement {
public:
    // Upgrade indices of the reinforcement branch.
    enum Upgrade : int {
        kInfernalCombustion = 8,
        kTrainedGoonies = 9,
        kDemonGuards = 10,
        kHellionTridents = 11,
        kInfernalNova = 12,
        kFlamingTridents = 13,
        kPitLord = 14,
    };

    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // A pit lord joins when the draw (hundredths from 0 to 0.99) is below the chance.
    static bool drawsPitLord(float draw, float chance) { return draw < chance; }
    // The settings of a flaming trident made from a copy of the hellion tridents' entry.
    static engine::ValueMap flamingTridentSettings(engine::ValueMap settings);

private:
    void callGoonie();
    void callGuard();
    void callTrident();
};
