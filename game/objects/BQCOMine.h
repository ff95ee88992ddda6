// BQCOMine: a mine on the ground: once armed it checks on a tick for one unit of its army inside its trigger
// ellipse and then explodes, or first walks to where that unit stood; it also explodes when its armed time
// runs out. Its blast makes the units it kills burst and leaves its hit effect and decal.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQUnit;

class BQCOMine : public BQCommonObject {
public:
    BQCOMine() { _joinsFixedUpdate = true; }

    // The common init, then the picture (start animation, then armed with its loop; or a still frame, armed
    // at once; armed at once with neither) and the keys.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // The damage area and bounds for the level.
    void loadLevelSettings() override;
    // While armed: the check on its tick, the end of its time, its turning. No skills.
    void fixedUpdate(float dt) override;

    // Armed, the loop animation for ever.
    void startLoop();
    // Alive, a flyer only when flyers trigger it, its node position inside the trigger ellipse.
    bool isValidTarget(BQUnit* unit);
    // To where the unit stands now, then the blast; a mine that cannot walk blows up where it stands.
    void walkToTarget(BQTarget* target);
    // The blast, the hit effect and the decal, then the mine leaves.
    void explode();
    void spawnHitAndDecal();

    bool isArmed() const { return _armed; }
    int getDamageArea() const { return _damageArea; }
    int getFindArea() const { return _findArea > 0 ? _findArea : _damageArea; }
    float getTickTime() const { return _tickTime; }

private:
    bool _armed = false;
    float _tickAccumulator = 0.0f;
    float _tickTime = 0.3f;
    float _elapsed = 0.0f;
    float _duration = 0.0f;
    int _damageArea = 0;
    int _damageMin = 0;
    int _damageMax = 0;
    int _damageType = 0;
    int _maxUnits = 0;
    int _army = 0;
    bool _goToTarget = false;
    int _findArea = 0;
    float _flipMin = 0.0f;
    float _flipMax = 0.0f;
    float _flipTimer = 0.0f;
    bool _targetsFlying = true;
};
