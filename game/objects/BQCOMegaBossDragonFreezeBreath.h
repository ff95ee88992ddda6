// BQCOMegaBossDragonFreezeBreath: a boss dragon's icy breath: while its breath animation plays it puts, every
// 0.033 s, its tower modifier on up to three towers and its unit modifier on up to twenty ground units of the
// player's side within its range.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQTower;
class BQUnit;

class BQCOMegaBossDragonFreezeBreath : public BQCommonObject {
public:
    static constexpr float kTickTime = 0.033f;
    static constexpr int kMaxTowers = 3;
    static constexpr int kMaxUnits = 20;

    // Refused, with "ERROR: ", without "animations"; else the common init, "run" then the removal, and the
    // first tick at once.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    void tick();
    bool affectTower(BQTower* tower);
    bool affectUnit(BQUnit* unit);
};
