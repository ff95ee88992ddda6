// BQCOWithRainController: a rain of shots: a number of projectiles (each launched from an offset of where it
// lands) or of effect objects, one after another at a fixed interval, each landing where one of three rules
// says (around the controller, on enemies near the previous shot, on the densest crowd away from earlier
// shots); a shot may come again at the same place, a ground shadow may mark the area, and the controller
// leaves after its last shot.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/objects/BQCommonObject.h"

#include <vector>

class BQUnit;

class BQCOWithRainController : public BQCommonObject {
public:
    // The common init, then the fields, the shadow, the crowd settings and the rain (after "controller_delay"
    // when given). Refused, with "ERROR: ", for a projectile rain without "origin" and for an effect rain
    // without "effect".
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // "max_effects" for the level.
    void loadLevelSettings() override;

    // One shot: its destination, the shot, and its repeat after the delay when drawn.
    virtual void fireEffect(bool repeat, float repeatDelay);
    // The projectile or the effect at the destination; the controller leaves after the last one.
    virtual void spawnEffectAt(engine::Vec2 destination);

    // Every shot scheduled, "delay" apart; with none to make the controller leaves.
    void startRain();
    engine::Vec2 computeDestination();
    // On the border of an ellipse around the controller, the angle walking on by 70 degrees.
    engine::Vec2 destinationAround();
    // First on the controller itself; then on a valid enemy, else near the path by the last shot.
    engine::Vec2 destinationOnTarget();
    // On the largest crowd of valid enemies, else on a random legal path node, else on the controller.
    engine::Vec2 destinationOnCrowd();
    bool isValidTarget(BQUnit* unit);
    bool isInCrowd(BQUnit* unit, const engine::Vec2& centre) const;
    bool isNearEarlierShot(const engine::Vec2& point) const;
    // The destination plus "origin" (or one of its entries drawn at random).
    engine::Vec2 getOrigin(const engine::Vec2& destination);

    int getPending() const { return _pending; }
    int getAngle() const { return _angle; }
    const engine::Vec2& getLastDestination() const { return _lastDestination; }
    const std::vector<engine::Vec2>& getEarlierCrowdShots() const { return _earlierCrowdShots; }

private:
    // The army the rain falls on.
    int opposingArmy() const;
    void addShadow();

    int _destinationType = 0;
    float _width = 0.0f;
    float _maxDistanceOnPath = 0.0f;
    int _angle = 0;
    bool _firstShot = true;
    engine::Vec2 _lastDestination;
    int _pending = 0;
    bool _crowdsTarget = false;
    int _minTargets = 0;
    int _crowdRange = 0;
    std::vector<engine::Vec2> _earlierCrowdShots;
    int _rangeBetweenShots = 0;
    bool _crowdRandom = false;
};
