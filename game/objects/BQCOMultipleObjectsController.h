// BQCOMultipleObjectsController: places one touchable object at each of its positions and, after random
// pauses, makes a random handful of them appear for the player to tap.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/objects/BQCOTouch.h"
#include "game/objects/BQCommonObject.h"

class BQCOMultipleObjectsController : public BQCommonObject {
public:
    ~BQCOMultipleObjectsController() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // One show, then the wait for the next.
    void showObjects();

    // The objects still in the level, in the order of their positions.
    engine::Vector<BQCOTouch*> getLiveObjects() const;
    int getObjectsLow() const { return _objectsLow; }
    int getObjectsHigh() const { return _objectsHigh; }

private:
    float _cooldownLow = 0.0f;
    float _cooldownHigh = 0.0f;
    int _objectsLow = 1;
    int _objectsHigh = 0;
    float _delay = 0.0f;
    // Retained, so one that removed itself is only skipped.
    engine::Vector<BQCOTouch*> _objects;
};
