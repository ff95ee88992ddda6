/*
 * Keeps a beam stretched between its launch point and a target that may move, and deals damage
 * through it. playStartAnimation chooses how the damage is spread and schedules the start of
 * hitting and the timed end; until startHitting sets its flag, hit does nothing. fixedUpdate then
 * refreshes the aim, rescales and turns the beam, moves the dragged object and calls hit, which
 * counts the tick timer. playOutAnimation stops further hits and leads to removeBullet, which also
 * lets go of the dragged object. Most methods read _target without a test, relying on init's
 * refusal of a null one.
 */
#include "game/entities/BQBulletRay.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBulletTrace.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kRadiansToDegrees = 57.29577951f;
constexpr int kDefaultDamageTimes = 3;
// The first damage-over-time tick comes on the first hitting step.
constexpr float kFirstTickHeadStart = 0.1f;
constexpr float kHitObjectFade = 0.2f;
constexpr int kHitObjectZ = 1;

} // namespace

BQBulletRay::~BQBulletRay()
{
    // Balances the reference taken in setHitObject when the ray goes away without passing through
    // removeBullet.
    if (_hitObject != nullptr) _hitObject->release();
}

bool BQBulletRay::init(ValueMap settings, Vec2 position, BQTarget* target, BQGameObject* source, int level)
{
    // A beam needs something to reach for; without it nothing ends it.
    if (target == nullptr) {
        engine::log("ERROR: BQBulletRay: \"%s\" made without a target", BQUtils::getValue(settings, "type").asString().c_str());
        return false;
    }
    if (!BQBullet::init(std::move(settings), position, target, source, level)) return false;
    const Value& offset = BQUtils::getValue(_settings, "destination_offset");
    _destinationOffset = offset.getType() == Value::Type::MAP ? BQUtils::getVec2(offset.asValueMap()) : Vec2();
    setAnchorPoint(Vec2(0.0f, 0.5f));
    _rayVector = _aimPoint - getPosition();
    const float width = getContentSize().width;
    const float length = _rayVector.length();
    // An empty sprite or a beam of no length has no stretch: it stays at 0 until it has one.
    setScaleX(width > 0.0f && length > 0.0f ? length * getScaleX() / width : 0.0f);
    updateRotation();
    _aimPoint = targetPoint() + _destinationOffset;
    return true;
}

Vec2 BQBulletRay::targetPoint() const
{
    // For a flying target this key outranks "towards_floor"; without it such a target is treated
    // like the others.
    if (_target->isFlying() && BQUtils::getValue(_settings, "use_hit_pos_flying_unit").asBool()) {
        return _target->getHitPosition();
    }
    return _towardsFloor ? _target->getFloorPosition() : _target->getHitPosition();
}

void BQBulletRay::updateTargetPosition()
{
    _target->refresh();
    _aimPoint = targetPoint() + _destinationOffset;
}

float BQBulletRay::getAngleToTarget()
{
    return -std::atan2(_rayVector.y, _rayVector.x) * kRadiansToDegrees;
}

void BQBulletRay::playStartAnimation()
{
    BQBullet::playStartAnimation();
    _liveForever = BQUtils::getValue(_settings, "live_forever").asBool();
    _damageOnFirstHit = BQUtils::getValue(_settings, "damage_on_first_hit").asBool();
    _damageOverTime = BQUtils::getValue(_settings, "damage_over_time").asBool();
    const float hitTime = BQUtils::getValue(_settings, "hit_time").asFloat();
    // With "damage_on_first_hit" the interval and the timer keep their initial 0, so the first
    // hitting step deals the whole damage.
    if (!_damageOnFirstHit) {
        if (_damageOverTime) {
            _tickInterval = BQUtils::getValue(_settings, "tick_time").asFloat();
            _tickTimer = _tickInterval + kFirstTickHeadStart;
        } else {
            const int times = BQUtils::getInt(_settings, "damage_times", kDefaultDamageTimes);
            // Zero ticks would divide by zero below. The damage is switched off instead, while the
            // modifier and the decal still work.
            if (times == 0) {
                _tickInterval = _tickTimer = 0.0f;
                _damageMin = _damageMax = 0;
            } else {
                // The damage is shared out over the time left after "hit_time": a duration of 2, a
                // hit time of 0.5 and 3 ticks give an interval of 0.5, and damage of 30 to 45
                // becomes 10 to 15 a tick. The timer starts full, so the first tick does not wait.
                _tickInterval = (BQUtils::getValue(_settings, "duration").asFloat() - hitTime) / static_cast<float>(times);
                _tickTimer = _tickInterval;
                _damageMin /= times;
                _damageMax /= times;
            }
        }
    }
    // Rolled once and kept, because hit runs on every step and would otherwise roll again each
    // time.
    _instakill = checkInstakill();
    if (hitTime > 0.0f) {
        runAction(BQUtils::delayedCallback([this] { startHitting(); }, hitTime));
    } else {
        startHitting();
    }
    // The duration counts from the start of the ray, so it includes "hit_time". A ray with either
    // key gets no timed end here.
    if (!_liveForever && !BQUtils::getValue(_settings, "destroy_after_anim").asBool()) {
        runAction(BQUtils::delayedCallback([this] { playOutAnimation(); }, BQUtils::getValue(_settings, "duration").asFloat()));
    }
}

void BQBulletRay::startHitting()
{
    // Set before the tests below, so that a ray without a modifier still hits. An instant kill
    // needs no modifier.
    _hitting = true;
    if (_instakill || !_target->isAlive() || !BQUtils::hasValue(_settings, "modifier")) return;
    BQModifierFactory::getInstance()->applyModifiers(_target->getUnit(), BQUtils::getValue(_settings, "modifier"), _level,
                                                     false, BQArmy::kNoSource);
}

void BQBulletRay::fixedUpdate(float dt)
{
    if (!_active) return;
    BQBullet::fixedUpdate(dt);
    updateTargetPosition();
    const Vec2 beam = _aimPoint - getPosition();
    const float before = _rayVector.length();
    // A beam that had no length gives no ratio: the width stays as it was.
    if (before > 0.0f) setScaleX(getScaleX() * beam.length() / before);
    _rayVector = beam;
    updateRotation();
    if (_hitObject != nullptr) _hitObject->setPosition(_towardsFloor ? _target->getFloorPosition() : _target->getHitPosition());
    hit();
}

void BQBulletRay::hit()
{
    if (!_hitting || _outStarted) return;
    // The blow's reports and the out animation may let go of the last reference.
    retain();
    if (_target->isAlive()) {
        BQUnit* unit = _target->getUnit();
        if (!_firstHitDone) {
            // The bounce is tried on the first hitting step that finds the target alive, and not
            // again.
            _firstHitDone = true;
            tryBounce();
        }
        if (_instakill) {
            BQBulletTrace::record(this, "hit", unit);
            unit->explode(BQUtils::hasValue(_settings, "instakill_effect")
                              ? BQUtils::getValue(_settings, "instakill_effect").asString()
                              : std::string("fx_unit_explode"),
                          nullptr);
        } else if (_damageMin != 0 || _damageMax != 0) {
            // Between ticks the step merely adds its time and leaves. This early way out needs its
            // own release to match the retain above.
            if (_tickTimer < _tickInterval) {
                _tickTimer += _lastDeltaTime;
                release();
                return;
            }
            BQBulletTrace::record(this, "hit", unit);
            unit->receiveDamage(BQUtils::randomInt(_damageMin, _damageMax), _damageType, _armorPenetration,
                                [this](BQUnit* damaged, int damage) { applyKillEffects(damaged, damage); });
            // Asked again after the blow, which may have killed the unit or left the target
            // without one.
            if (_target->getUnit() == nullptr || !_target->isAlive()) {
                if (BQUtils::hasValue(_settings, "object_on_death")) {
                    spawnHitFx(BQUtils::getValue(_settings, "object_on_death").asValueMap(), 0);
                }
                if (BQUtils::getValue(_settings, "destroy_on_death").asBool()) playOutAnimation();
            }
            _tickTimer = 0.0f;
            // With both bounds at zero the damage branch is never entered again, though the beam
            // itself goes on.
            if (_damageOnFirstHit) _damageMin = _damageMax = 0;
        }
    }
    if (!_decalDone) {
        // Marked as done even over a flying target, so one that lands later gets no decal.
        _decalDone = true;
        if (!_target->isFlying()) createDecal();
    }
    release();
}

void BQBulletRay::setHitObject(BQCommonObject* object)
{
    // The new object is retained before the old one is released, so passing the object already
    // held cannot destroy it.
    if (object != nullptr) object->retain();
    if (_hitObject != nullptr) _hitObject->release();
    _hitObject = object;
}

void BQBulletRay::playTravelAnimation()
{
    BQBullet::playTravelAnimation();
    // setLevel plays this animation again; the test keeps an object already dragged from getting a
    // double.
    if (_hitObject != nullptr || !BQUtils::hasValue(_settings, "hit")) return;
    _target->refresh();
    ValueMap hit = BQUtils::getValue(_settings, "hit").asValueMap();
    const ValueMap config = BQGameSettings::getInstance()->resolveCommonSettings(hit, _level);
    const Vec2 position = BQUtils::getValue(config, "use_position_floor").asBool() ? _target->getFloorPosition()
                                                                                  : _target->getHitPosition();
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(config, position, nullptr, nullptr);
    const std::string layer = BQUtils::getValue(config, "layer").asString();
    if (!BQCommonObject::placeOrDiscard(object, BQUtils::getGameplayLayer(layer), kHitObjectZ, "BQBulletRay")) return;
    if ((layer.empty() || layer == "entities") && !BQUtils::hasValue(config, "y_position_adjust")) {
        object->setHeight(_target->getHeight() + _target->getUnitValue() + 1.0f);
    }
    // Just an object with this key is kept and moved along with the target; without it the ray
    // holds no reference.
    if (BQUtils::getValue(config, "controlled_by_projectile").asBool()) setHitObject(object);
}

void BQBulletRay::setLevel(int level, const ValueMap& parameters)
{
    if (level != _level) {
        _level = level;
        loadLevelSettings();
        readDamageSettings();
    }
    // Has to come before the travel animation, which would otherwise be stopped as soon as it
    // started.
    stopAllActions();
    playTravelAnimation();
    const Value& animation = BQUtils::getValue(parameters, "hit_animation");
    if (animation.getType() != Value::Type::NONE && _hitObject != nullptr) {
        _hitObject->stopAllActions();
        if (engine::ActionInterval* animate = _hitObject->createAnimate(animation.asString())) {
            _hitObject->runAction(engine::RepeatForever::create(animate));
        }
    }
}

void BQBulletRay::playOutAnimation()
{
    if (!BQUtils::hasValue(_settings, "animation_out")) {
        removeBullet();
        return;
    }
    if (_outStarted) return;
    stopTravelSound();
    playSound(_outSound, false);
    _outStarted = true;
    // Clears the pending timed end and the looping animation before the closing actions are added.
    stopAllActions();
    engine::ActionInterval* out = createAnimate(BQUtils::getValue(_settings, "animation_out").asString());
    if (out != nullptr) {
        runAction(BQUtils::sequenceWithCallback(out, [this] { removeBullet(); }));
    } else {
        runAction(BQUtils::delayedCallback([this] { removeBullet(); }, 0.0f));
    }
    if (_hitObject != nullptr) _hitObject->runAction(engine::FadeOut::create(kHitObjectFade));
}

void BQBulletRay::removeBullet()
{
    // A second call finds the ray inactive and does nothing.
    if (!_active) return;
    if (_hitObject != nullptr) {
        _hitObject->removeFromParent();
        setHitObject(nullptr);
    }
    BQBullet::removeBullet();
}

Vec2 BQBulletRay::getCurrentPosition()
{
    // A flying target ignores "bounce_position" and the destination offset.
    if (_target->isFlying()) return _target->getHitPosition();
    const Value& bounce = BQUtils::getValue(_settings, "bounce");
    const Value& start =
        bounce.getType() == Value::Type::MAP ? BQUtils::getValue(bounce.asValueMap(), "bounce_position") : Value();
    if (start.getType() == Value::Type::NONE) return targetPoint() + _destinationOffset;
    return start.asString() == "floor" ? _target->getFloorPosition() : _target->getHitPosition();
}
