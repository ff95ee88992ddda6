// BQPowerControllerReinforcementSupport: the support reinforcement: one disciple on the point.
#pragma once

#include "game/modifiers/powers/BQPowerControllerReinforcement.h"

class BQPowerControllerReinforcementSupport : public BQPowerControllerReinforcement {
public:
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
};
