/*
 * Steers the owner with a velocity kept between calls, which is where the inertia comes from. Each
 * moveTowards compares that velocity with a full-speed one aimed at the point, adds a limited
 * correction, caps the result and moves the owner's height and ground position. hasArrived ignores
 * height and uses the owner's own speed, not the "max_speed" of the settings.
 */
#include "game/entities/BQMovementWithForceToAttack.h"

#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"

#include <cmath>

using engine::Vec2;
using engine::Vec3;

namespace {

// The integration step is fixed, so the steering feels the same at any frame rate.
constexpr float kIntegrationStep = 1.0f / 30.0f;
constexpr float kSteeringGain = 10.0f;
constexpr float kMaxSteering = 500.0f;

float lengthOf(const Vec3& v)
{
    return std::sqrt(v.dot(v));
}

// The vector at the given length, keeping its direction.
Vec3 scaledTo(Vec3 v, float length)
{
    v.normalize();
    return v * length;
}

} // namespace

bool BQMovementWithForceToAttack::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQMovement::init(owner, std::move(settings))) return false;
    _maxSpeed = BQUtils::getValue(_settings, "max_speed").asFloat();
    _velocity = Vec3();
    return true;
}

void BQMovementWithForceToAttack::moveTowards(const Vec2& target, float targetHeight)
{
    const Vec2 position = _owner->getPosition();
    const float height = _owner->getHeight();
    Vec3 desired = Vec3(target.x, target.y, targetHeight) - Vec3(position.x, position.y, height);
    desired.normalize();
    desired *= _maxSpeed;

    // With a gain of 10 and a step of 1/30 s, each call closes a third of the gap between current
    // and wanted velocity, unless the limit below applies.
    Vec3 steering = (desired - _velocity) * kSteeringGain;
    // The limit takes effect from a velocity gap of 50 and holds the change to about 16.7 per
    // call.
    if (lengthOf(steering) >= kMaxSteering) steering = scaledTo(steering, kMaxSteering);
    _velocity += steering * kIntegrationStep;
    const float speed = lengthOf(_velocity);
    // The test for a positive speed avoids dividing 0 by 0 when the top speed is 0.
    if (speed >= _maxSpeed && speed > 0.0f) _velocity = _velocity * (_maxSpeed / speed);

    _owner->setHeight(height + _velocity.z * kIntegrationStep);
    _owner->setPosition(position + Vec2(_velocity.x, _velocity.y) * kIntegrationStep);
    _owner->flipX(_velocity.x < 0.0f);
}

bool BQMovementWithForceToAttack::hasArrived(const Vec2& target, bool /*snap*/)
{
    const Vec2 position = _owner->getPosition();
    const double dx = static_cast<double>(target.x) - position.x;
    const double dy = static_cast<double>(target.y) - position.y;
    const double threshold = static_cast<double>(_owner->getSpeed()) * _owner->getDeltaTime() + 0.1;
    return std::sqrt(dx * dx + dy * dy) < threshold;
}
