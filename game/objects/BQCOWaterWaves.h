// BQCOWaterWaves: seven wave sprites at fixed spots of a shore, played one after another every 11 s.
#pragma once

#include "game/objects/BQCommonObject.h"

#include <vector>

class BQCOWaterWaves : public BQCommonObject {
public:
    static constexpr int kWaveCount = 7;

    // The common init, then the seven hidden waves with the settings' "animations", and the first cycle.
    // Never refuses after the common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // Children, in creation order.
    const std::vector<BQGameObject*>& getWaves() const { return _waves; }
    // "wave_start_index" brought into 0 to 6.
    int getStartIndex() const;

private:
    // Each wave's "run" 1.5 s after the previous one's start, from the start wave on; again 11 s later.
    void playCycle();

    std::vector<BQGameObject*> _waves;
};
