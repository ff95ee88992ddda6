// BQParachute: a paratrooper gliding down on a swinging curve; on landing it leaves a unit of its army in its
// place and goes.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/gameplay/BQGameObject.h"

class BQParachute : public BQGameObject {
public:
    BQParachute() { _joinsFixedUpdate = true; }

    // Null when the glide cannot be set up.
    static BQParachute* create(const engine::ValueMap& settings, const engine::Vec2& startPosition,
                               const engine::Vec2& landingPoint, bool flipped, int armyType);

    using BQGameObject::init;
    // The object at the start, its "run" animation forever, the glide to the landing point over "duration"
    // and the swing.
    virtual bool init(engine::ValueMap settings, engine::Vec2 startPosition, engine::Vec2 landingPoint, bool flipped,
                      int armyType);
    // Keeps the step and the height above the landing point; the object's skills are not stepped.
    void fixedUpdate(float dt) override;
    // The "unit" under the parachute, facing the other way, in the level; then the parachute goes.
    void land();

    const engine::Vec2& getLandingPoint() const { return _landingPoint; }

    // The glide's control points sideways, mirrored while flipped.
    static constexpr float kFirstControlX = -150.0f;
    static constexpr float kSecondControlX = 100.0f;

private:
    engine::Vec2 _landingPoint;
};
