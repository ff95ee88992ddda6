// BQCOTowerCaravanSpawner: the caravan a tower's caller sends for: it waits, unseen, for the player's tap on
// the road, drives in there, unloads its pack as a squad of the player's units and charges its cost.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOTowerCaravanSpawner : public BQCommonObject {
public:
    // The common init; hidden, with its "animations".
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // Off the road: the error feedback there, and it keeps waiting (false). On the road: it shows there,
    // plays "run" and goes, unloading "action_time" seconds after the tap (true).
    bool onTouchTargetPosition(int mode, const engine::Vec2& position, const engine::ValueMap& params) override;
    // The caller stops waiting; a caravan that never got its spot leaves the level.
    void onTouchTargetEnded() override;
    // The squad of "pack" at the position round the caravan, each entering with "spawn"; the caller stops
    // waiting and "cost" is paid.
    void spawnSquad(const engine::Vec2& position);

    bool isPlaced() const { return _placed; }

private:
    void stopCallerWaiting();

    bool _placed = false;
};
