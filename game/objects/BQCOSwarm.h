// BQCOSwarm: a swarm of three orbiting creatures that follows its target over the map, drops a trail of effect
// objects behind it and, on a fixed tick, puts its modifiers on the units of one side within its range.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/objects/BQCommonObject.h"

#include <vector>

class BQGameObject;
class BQUnit;

class BQCOSwarm : public BQCommonObject {
public:
    static constexpr int kCreatures = 3;
    static constexpr float kOrbitStep = 1.5f;
    static constexpr float kOrbitRadius = 20.0f;

    BQCOSwarm() { _joinsFixedUpdate = true; }
    ~BQCOSwarm() override;

    // Refused, with "ERROR: ", without a target, a "particle" map or a "modifier_tick"; else the common init,
    // the body, the start animation, the creatures, the trail and the start after "action_time".
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // "duration" for the level.
    void loadLevelSettings() override;
    // Follows the target; once started: the trail, the orbit and the ticks.
    void fixedUpdate(float dt) override;

    virtual void applyTick();

    void startSwarm();
    void endSwarm();
    void readTrail();
    void emitTrail(const engine::ValueMap& trail);
    void orbitCreatures();
    bool isAffected(BQUnit* unit);

    bool isStarted() const { return _started; }
    bool isTrailOn() const { return _trailOn; }
    const std::vector<BQGameObject*>& getCreatures() const { return _creatures; }

private:
    bool _trailOn = false;
    float _trailCountdown = 0.0f;
    float _trailCooldown = 0.0f;
    int _trailZOrder = 0;
    float _swapCountdown = 0.0f;
    engine::Vec2 _previousFloor;
    bool _started = false;
    // Retained; also children.
    std::vector<BQGameObject*> _creatures;
    float _orbitAngle = 0.0f;
    int _bodyHeight = 0;
    float _tickTime = 0.0f;
    float _tickCountdown = 0.0f;
    int _targetArmy = 0;
};
