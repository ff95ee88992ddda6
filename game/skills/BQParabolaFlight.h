// BQParabolaFlight: the flight the leaping skills share: a point moved by a time parameter along a screen-space
// parabola, a copy of the owner's shadow sliding on the straight ground line beneath, and the owner's height
// kept equal to its distance above that line.
#pragma once

#include "engine/foundation/Vec2.h"

namespace engine {
class Sprite;
}

class BQGameObject;
class BQUnit;

struct BQParabolaFlight {
    bool flying = false;
    engine::Vec2 start;
    engine::Vec2 landing;
    engine::Vec2 groundDelta;
    float t = 0.0f;
    float t1 = 0.0f;
    float g = 0.0f;
    float step = 0.0f;
    float acceleration = 0.0f;
    float t0Condition = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    engine::Vec2 lastOffset;
    float baseHeight = 0.0f;
    // Owned by the decals layer; present only during the flight.
    engine::Sprite* shadowCopy = nullptr;

    // From the owner's position to the landing point; the parabola passes the landing point at t1. A flight
    // with no end time (t1 not above 0) lands at its first step instead of dividing by zero.
    void setUp(BQGameObject* owner, const engine::Vec2& landingPoint, float startTime, float endTime);
    // One step of dt: the owner moved onto the parabola, the shadow copy onto the ground line, the height set,
    // then t grown. True when the owner lands now.
    bool advance(BQGameObject* owner, float dt);
    // Copies the owner's shadow sprite into the decals layer and hides the shadow; nothing for an owner
    // without one.
    void createShadowCopy(BQUnit* owner);
    // Takes the copy away and shows the owner's shadow again.
    void removeShadowCopy(BQUnit* owner);
};
