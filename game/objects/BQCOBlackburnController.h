// BQCOBlackburnController: the loose parts of a stage that the player knocks off with taps; when the last one
// has flown, eyes watch over the stage for a while and the player's towers get a modifier for as long.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQTower;

class BQCOBlackburnController : public BQCommonObject {
public:
    // The common init, then each part of "parts" made at its "position" in its layer with this controller.
    // Never refuses after the common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // Called by a part at the end of its flight; when every part made has flown: the achievements, the eyes
    // for the modifier's "duration" and the modifier to the player's enabled towers.
    void onPartBroken();
    // A tower matching every "custom_fills" pair (none: every tower) gets "modifier" at the controller's level.
    bool applyModifierToTower(BQTower* tower);

    int getPartsBroken() const { return _partsBroken; }
    int getPartsMade() const { return _partsMade; }

private:
    int _partsBroken = 0;
    int _partsMade = 0;
};
