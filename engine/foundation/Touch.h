// engine::Touch: one finger on the screen, with its first, previous and latest positions.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Vec2.h"

namespace engine {

class Touch : public Ref {
public:
    Touch() = default;

    // The GL view's slot number for the finger, 0 to 14.
    int getId() const { return _id; }

    // Positions in view space: origin top left, y down.
    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }
    // The same positions in the director's GL space (y up).
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;

    // Latest pressure and the highest the device reports; 0 when the platform gives none.
    float getCurrentForce() const { return _curForce; }
    float getMaxForce() const { return _maxForce; }

    // Stores a new view-space position; the first one also becomes the start and the previous position.
    void setTouchInfo(int id, float x, float y, float force = 0.0f, float maxForce = 0.0f);

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
    float _curForce = 0.0f;
    float _maxForce = 0.0f;
};

} // namespace engine
