/*
 * Flies a bullet by summing forces in three dimensions. initTrajectory reads the tuning values and
 * prepares the launch impulse; from then on each fixedUpdate puts the node on the stored 3D
 * position, refreshes the target point, lets steer fill _force, lets integrate turn that into
 * velocity and a new stored position, and asks hasArrived whether to land. The node therefore
 * trails the stored position by one step, which is what gives the rotation a direction. The shadow
 * lives in another layer and has to be moved and removed separately.
 */
#include "game/entities/BQBulletWithForce.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQTarget.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kLaunchHeight = 20.0f;
constexpr float kShadowDrop = 10.0f;
constexpr float kShadowFade = 0.15f;
constexpr float kNoSteering = 2.0f;
constexpr float kFutureNodeSpacing = 6.0f;
constexpr float kDefaultArrival = 10.0f;

float lengthOf(const Vec3& v)
{
    return std::sqrt(v.dot(v));
}

// Scaled down to the cap when it reaches it.
Vec3 capped(const Vec3& v, float cap)
{
    // A vector (6, 8, 0) with a cap of 5 has length 10 and becomes (3, 4, 0). The test for a
    // positive length keeps a zero vector with a zero cap from dividing 0 by 0.
    const float length = lengthOf(v);
    if (length > 0.0f && length >= cap) return v * (cap / length);
    return v;
}

} // namespace

bool BQBulletWithForce::init(ValueMap settings, Vec2 position, BQTarget* target, BQGameObject* source, int level)
{
    // Without a top speed the velocity is scaled back to nothing: it would wait in the level for good.
    if (!(BQUtils::getValue(settings, "max_speed").asFloat() > 0.0f)) {
        engine::log("ERROR: BQBulletWithForce: \"%s\" has no positive \"max_speed\": its flight never ends",
                    BQUtils::getValue(settings, "type").asString().c_str());
        return false;
    }
    // The settings are moved away here, so the speed check and its log line have to come first.
    if (!BQBullet::init(std::move(settings), position, target, source, level)) return false;
    _shadow = nullptr;
    placeAtLaunchHeight();
    return true;
}

void BQBulletWithForce::moveToLayer(engine::Node* layer)
{
    BQBullet::moveToLayer(layer);
    placeAtLaunchHeight();
}

void BQBulletWithForce::placeAtLaunchHeight()
{
    const Vec2 node = getPosition();
    // The node does not visibly move: from (100, 200) the 3D position is (100, 180, 20), drawn at
    // y = 180 + 20 = 200. Calling this again after a change of layer therefore doesn't lift the
    // bullet a second time.
    setFlightPosition3D(Vec3(node.x, node.y - kLaunchHeight, kLaunchHeight));
    // An earlier shadow goes first, so repeated calls never leave two behind.
    if (_shadow != nullptr) {
        _shadow->removeFromParent();
        _shadow = nullptr;
    }
    if (!BQUtils::hasValue(_settings, "shadow_frame")) return;
    engine::Node* decals = BQUtils::getGameplayLayer("decals");
    engine::Sprite* shadow = engine::Sprite::createWithSpriteFrameName(BQUtils::getValue(_settings, "shadow_frame").asString());
    // Without the sprite or the layer the bullet flies on with no shadow; later uses test _shadow
    // for null.
    if (shadow == nullptr || decals == nullptr) return;
    shadow->setPosition(Vec2(node.x, node.y - kLaunchHeight));
    decals->addChild(shadow);
    _shadow = shadow;
}

void BQBulletWithForce::playStartAnimation()
{
    _origin = getPosition();
    BQBullet::playStartAnimation();
}

Vec3 BQBulletWithForce::targetPoint() const
{
    // Needs a target; both callers test for null first.
    const Vec2 floor = _target->getFloorPosition();
    return Vec3(floor.x, floor.y, _targetFloor ? 0.0f : _target->getUnitValue());
}

void BQBulletWithForce::initTrajectory()
{
    _maxSpeed = BQUtils::getValue(_settings, "max_speed").asFloat();
    _slowingDistance = BQUtils::getValue(_settings, "slowing_distance").asFloat();
    _forceMultiplier = BQUtils::getValue(_settings, "force_multiplier").asFloat();
    _maxForce = BQUtils::getValue(_settings, "max_force").asFloat();
    _destinationDistance = BQUtils::hasValue(_settings, "destination_distance")
                               ? BQUtils::getValue(_settings, "destination_distance").asFloat()
                               : kDefaultArrival;
    // Decided once per trajectory, so a target that takes off later doesn't change it. It must be
    // set before targetPoint() below, which reads it to choose the height.
    _targetFloor = BQUtils::getValue(_settings, "target_floor").asBool() && _target != nullptr && !_target->isFlying();
    initImpulse();
    _velocity = Vec3();
    _force = Vec3();
    if (_target != nullptr) _targetPoint3D = targetPoint();
}

// Finds a unit direction from the source, or from the bullet when there is no source, and scales
// it by the impulse strengths. Without a target unit only the duration is set and _impulse stays
// as it was.
void BQBulletWithForce::initImpulse()
{
    const Value& description = BQUtils::getValue(_settings, "impulse");
    if (description.getType() != Value::Type::MAP) return;
    const ValueMap& impulse = description.asValueMap();
    _impulseDuration = BQUtils::getValue(impulse, "duration").asFloat();
    _impulseRemaining = _impulseDuration;
    if (_target == nullptr || _target->getUnit() == nullptr) return;
    const Vec2 from = _source != nullptr ? _source->getFloorPosition() : getPosition();
    const Vec2 future = _target->getFuturePosition(kFutureNodeSpacing);
    Vec2 towards = future;
    const Value& custom = BQUtils::getValue(impulse, "custom_direction");
    if (custom.getType() == Value::Type::MAP) {
        const Vec2 offset = BQUtils::getVec2(custom.asValueMap());
        // The offset is mirrored sideways to follow the target: an x of 30 aims 30 to the right
        // for a target on the right, and 30 to the left otherwise. Its y part is not mirrored.
        towards = future.x > from.x ? Vec2(from.x + offset.x, from.y + offset.y) : Vec2(from.x - offset.x, from.y + offset.y);
    }
    // Measured from 20 points below the start, which tilts the launch upwards: a custom offset of
    // (30, 10) towards the right gives (30, 30).
    Vec2 direction(towards.x - from.x, towards.y - (from.y - kLaunchHeight));
    if (BQUtils::hasValue(impulse, "angle")) {
        float angle = BQUtils::getValue(impulse, "angle").asFloat();
        // This key is read from the bullet's settings, while the other angle keys come from the
        // impulse map.
        if (BQUtils::getValue(_settings, "angle_random_sign").asBool()) angle *= static_cast<float>(BQUtils::randomSign());
        // Negating the angle for a leftward shot makes it the mirror image of a rightward one.
        const bool flip = BQUtils::getValue(impulse, "flip_angle").asBool() && direction.x < 0.0f;
        direction = direction.rotateByAngle(Vec2(), flip ? -angle : angle);
    }
    direction.normalize();
    if (BQUtils::getValue(impulse, "always_up").asBool() && direction.y < 0.0f) direction.y = -direction.y;
    float spread = 0.0f;
    if (BQUtils::hasValue(impulse, "impulse_random")) {
        const float v = BQUtils::getValue(impulse, "impulse_random").asFloat();
        // One random amount is shared by the x and y strengths; z gets none.
        spread = BQUtils::randomUniform(-v, v);
    }
    // With direction (0.6, 0.8), strengths 100 and 50 and no spread, the ground part is (60, 40).
    // The z strength is used as it stands, whatever the direction.
    _impulse = Vec3((spread + BQUtils::getValue(impulse, "x").asFloat()) * direction.x,
                    (spread + BQUtils::getValue(impulse, "y").asFloat()) * direction.y,
                    BQUtils::getValue(impulse, "z").asFloat());
}

void BQBulletWithForce::updateTargetPosition()
{
    if (_target == nullptr) return;
    _target->refresh();
    _aimPoint = _targetFloor ? _target->getFloorPosition() : _target->getHitPosition() + Vec2(0.0f, _heightDestination);
}

Vec2 BQBulletWithForce::getTargetPosition()
{
    // After integrate() this lies ahead of the node by the step just stored, because the node has
    // not been moved yet.
    return Vec2(_position3D.x, _position3D.y + _position3D.z);
}

// Leaves the node where it is. integrate() depends on that: moving the node here would close the
// gap that updateRotation() needs to find a heading.
void BQBulletWithForce::storePosition3D(const Vec3& position)
{
    _position3D = position;
}

void BQBulletWithForce::setFlightPosition3D(const Vec3& position)
{
    storePosition3D(position);
    setPosition(Vec2(position.x, position.y + position.z));
}

void BQBulletWithForce::applyImpulse()
{
    // Also guards the division below against a zero duration.
    if (_impulseDuration <= 0.0f) return;
    // The push fades linearly: with 0.25 s left of 0.5 s, half the impulse is applied. steer()
    // subtracts the step time first, so even the first push is below full strength, and a
    // remainder at or below zero adds nothing.
    const float share = _impulseRemaining / _impulseDuration;
    if (share > 0.0f) _force += _impulse * share;
}

void BQBulletWithForce::steer()
{
    if (_impulseRemaining > 0.0f) {
        _impulseRemaining -= _lastDeltaTime;
        applyImpulse();
    }
    const Vec3 delta = _targetPoint3D - _position3D;
    const float distance = lengthOf(delta);
    // Skips only the steering; an impulse added above still counts. It also keeps the division by
    // distance away from zero.
    if (distance <= kNoSteering) return;
    float speed = _maxSpeed;
    // With a top speed of 8 and a slowing distance of 100, the wanted speed is 4 at distance 50
    // and stays 8 from 100 outwards.
    if (_slowingDistance > 0.0f) speed = std::min(_maxSpeed, _maxSpeed * distance / _slowingDistance);
    const Vec3 desired = delta * (speed / distance);
    // Pushes along the difference between wanted and current velocity, so it brakes and corrects
    // sideways drift as well as accelerating.
    Vec3 steering = (desired - _velocity) * _forceMultiplier;
    steering = capped(steering, _maxForce);
    _force += steering;
}

void BQBulletWithForce::integrate()
{
    _velocity += _force * _lastDeltaTime;
    _velocity = capped(_velocity, _maxSpeed);
    // Forces belong to one step only; left in place they would pile up in the next.
    _force = Vec3();
    // Velocity is added without the step time, so speeds here are points per step: a top speed of
    // 8 moves the bullet at most 8 points per call.
    storePosition3D(_position3D + _velocity);
}

bool BQBulletWithForce::hasArrived()
{
    // Strictly inside the radius: at exactly 10 with a radius of 10 the bullet flies on.
    if (lengthOf(_targetPoint3D - _position3D) >= _destinationDistance) return false;
    setPosition(_targetFloor ? _target->getFloorPosition() : _target->getHitPosition());
    _aimPoint = getPosition();
    return true;
}

void BQBulletWithForce::fixedUpdate(float dt)
{
    BQBullet::fixedUpdate(dt);
    if (_idle || _hitAnimationPlaying || _target == nullptr) return;
    // Shows the position stored by the previous step, before integrate() below computes the next
    // one.
    setPosition(Vec2(_position3D.x, _position3D.y + _position3D.z));
    // Ignores the height, so the gap to the bullet shows how high it flies: at (100, 180, 20) the
    // bullet is drawn at y 200 and the shadow at 170.
    if (_shadow != nullptr) _shadow->setPosition(Vec2(_position3D.x, _position3D.y - kShadowDrop));
    _target->refresh();
    _targetPoint3D = targetPoint();
    steer();
    integrate();
    updateRotation();
    if (hasArrived()) {
        if (_shadow != nullptr) {
            // The shadow fades and removes itself in its own layer. The pointer is dropped at once
            // because the sprite will be gone while the bullet may still exist.
            _shadow->runAction(engine::Sequence::createWithTwoActions(engine::FadeOut::create(kShadowFade),
                                                                      engine::RemoveSelf::create(true)));
            _shadow = nullptr;
        }
        land();
        return;
    }
    if (_particlesOn) emitParticles(BQUtils::getValue(_settings, "particle").asValueMap());
}
