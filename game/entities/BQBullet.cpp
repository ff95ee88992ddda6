/*
 * Runs a projectile's life around flight hooks that derived kinds can override. init flattens the
 * pristine settings for the level into the working settings, then reads those into fields. With a
 * target the bullet goes straight to its trajectory and travel presentation; without one it idles,
 * animated and moving, until launch supplies a target. The fixed step here handles the show delay
 * and the idle bullet, leaving the movement in flight to the kinds. Removal passes through
 * removeBullet, and cleanup then ends the travel sound and the listener registration.
 */
#include "game/entities/BQBullet.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQSceneServices.h"
#include "game/gameplay/BQTarget.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

constexpr float kRadiansToDegrees = 57.29577951f;

// The degrees of the direction from one point to another, as the rotation types measure it.
float angleFacing(const Vec2& direction)
{
    // The result lies between 0 and 360, and 0 means facing left: (-1, 0) gives 180 - 180 = 0, (0,
    // 1) gives 90 and (1, 0) gives 180.
    return 180.0f - std::atan2(direction.y, direction.x) * kRadiansToDegrees;
}

} // namespace

BQBullet::BQBullet()
{
    _joinsFixedUpdate = true;
}

BQBullet::~BQBullet()
{
    if (_target != nullptr) _target->release();
}

// The order matters. The level's values must be in _settings before they are read, and _idle must
// be decided before the particle settings, the trajectory and the start animation, which all
// branch on it. The aim point must be updated before the rotation block, which compares it with
// the bullet's position.
bool BQBullet::init(ValueMap settings, Vec2 position, BQTarget* target, BQGameObject* source, int level)
{
    if (!BQGameObject::init(std::move(settings), position)) return false;
    // From here the scene's listeners know the bullet, so a kind that refuses later has to undo
    // this through onInitRefused.
    if (BQSceneServices* scene = BQSceneServices::getRunning()) scene->addTargetListener(this);
    _active = true;
    _level = level;
    // Without an index this stays -1, which tells showFixedFrame to draw one from the list.
    _animationIndex = BQUtils::getInt(_pristineSettings, "index_animation", -1);
    // Read before the level's values, which flatten "hit" and "hit_air" only when it is set.
    _flattenHit = BQUtils::getBool(_settings, "flatten_hit", true);
    loadLevelSettings();
    _source = source;
    // Copied rather than asked for later, because _source becomes null when the shooter leaves the
    // level while the bullet lives on.
    if (source != nullptr) _sourceArmy = source->getArmyType();
    if (target != nullptr) {
        setTarget(target);
        _idle = false;
    } else {
        _idle = true;
    }

    initBulletAnimations();

    _towardsUnit = BQUtils::getValue(_settings, "towards_unit").asBool();
    _towardsFloor = BQUtils::getValue(_settings, "towards_floor").asBool();
    _towardsCenter = BQUtils::getValue(_settings, "towards_center").asBool();
    _hitOnLaunch = BQUtils::getValue(_settings, "hit_on_launch").asBool();
    readDamageSettings();
    if (BQUtils::hasValue(_settings, "particle")) readParticleSettings();
    _heightDestination = BQUtils::getValue(_settings, "height_destination").asFloat();
    // An overriding kind can rely on the target, the direction flags, the damage and the
    // destination height, all set above. An idle bullet gets this call from launch instead.
    if (!_idle) initTrajectory();
    // Stored before the start animation, since that may go straight to playTravelAnimation, which
    // plays this sound.
    _travelSound = BQUtils::getValue(_settings, "travel_sound").asString();
    _travelSoundLoop = BQUtils::getBool(_settings, "travel_sound_loop", true);
    playStartAnimation();
    if (!_idle) updateTargetPosition();

    const Value& rotation = BQUtils::getValue(_settings, "rotation");
    if (rotation.getType() == Value::Type::MAP) {
        const ValueMap& description = rotation.asValueMap();
        _rotationType = BQUtils::getValue(description, "type").asInt();
        _flipToDestination = BQUtils::getValue(description, "flip_to_destination").asBool();
        if (_flipToDestination && _aimPoint.x > getPositionX()) flipX(true);
        if (_rotationType == kRotationFixed) {
            _fixedAngle = static_cast<float>(BQUtils::getValue(description, "angle").asInt());
        } else if (_rotationType == kRotationSpin) {
            _spinSpeed = static_cast<float>(BQUtils::getValue(description, "angle").asInt());
            // The sign follows the side of the aim point: -1 when it lies to the left of the
            // bullet, otherwise 1.
            _spinDirection = getPositionX() > _aimPoint.x ? -1.0f : 1.0f;
            if (BQUtils::hasValue(description, "initial_angle_increase")) {
                float angle = getRotation() + static_cast<float>(BQUtils::getValue(description, "initial_angle_increase").asInt());
                // A flipped bullet is turned half a circle back, as in updateRotation: a rotation
                // of 0 with an increase of 30 becomes -150.
                if (isFlippedX()) angle -= 180.0f;
                setRotation(angle);
            }
        }
    }

    readBounceSettings();
    if (!_idle) playSound(BQUtils::getValue(_settings, "release_sound").asString(), false);
    _outSound = BQUtils::getValue(_settings, "out_sound").asString();
    // fixedUpdate makes the bullet visible again once the delay has run out.
    if (BQUtils::hasValue(_settings, "show_delay")) setVisible(false);
    if (BQUtils::hasValue(_settings, "scale")) setScale(BQUtils::getValue(_settings, "scale").asFloat());
    // Applied after "scale", so that "scaleY" has the last word on the vertical scale.
    if (BQUtils::hasValue(_settings, "scaleY")) setScaleY(BQUtils::getValue(_settings, "scaleY").asFloat());
    BQUnit* unit = _target != nullptr ? _target->getUnit() : nullptr;
    if (unit != nullptr && BQUtils::getValue(unit->getSettings(), "hide_bullets_decals").asBool()) _decalsEnabled = false;
    _notifyZeroing = BQUtils::getValue(_settings, "notify_zeroing").asBool();
    return true;
}

void BQBullet::onInitRefused()
{
    // The callbacks of running animations capture this as a plain pointer, so none may stay
    // scheduled on a bullet about to be deleted.
    stopAllActions();
    if (BQSceneServices* scene = BQSceneServices::getRunning()) scene->removeTargetListener(this);
}

void BQBullet::initBulletAnimations()
{
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() != Value::Type::MAP) {
        _animationKind = kWithoutAnimation;
        return;
    }
    const ValueMap& description = animations.asValueMap();
    if (BQUtils::hasValue(description, "exoskeleton_key")) {
        initAnimations(description);
        _animationKind = kSkeleton;
    } else if (BQUtils::hasValue(description, "animations_file")) {
        initAnimations(description);
    } else {
        _animationKind = kNoAnimation;
    }
}

// --- Settings per level ---

void BQBullet::loadLevelSettings()
{
    // Level values are taken from the pristine copy and written to the working one. Reading the
    // working copy instead would flatten values that an earlier level had already flattened, and
    // setLevel could not pick another level's entry.
    const ValueMap& pristine = _pristineSettings;
    if (BQUtils::hasValue(pristine, "animations")) {
        _settings["animations"] = Value(BQUtils::getMapForLevel(_level, BQUtils::getValue(pristine, "animations")));
    }
    for (const char* key : {"animation_travel", "animation_out"}) {
        if (BQUtils::hasValue(pristine, key)) {
            _settings[key] = Value(BQUtils::getStringForLevel(_level, BQUtils::getValue(pristine, key)));
        }
    }
    // A decal is flattened only on request; otherwise its description stays in the working
    // settings as it was.
    if (BQUtils::hasValue(pristine, "decal") && BQUtils::getValue(pristine, "flatten_decal").asBool()) {
        _settings["decal"] = Value(BQUtils::getMapForLevel(_level, BQUtils::getValue(pristine, "decal")));
    }
    _settings["damage_area"] = Value(BQUtils::getIntForLevel(_level, BQUtils::getValue(pristine, "damage_area")));
    // A bullet with an area strike can give up aiming at a unit at the levels where it has an
    // area: with "flatten_towards_unit" set, an area of 0 keeps "towards_unit" and an area of 60
    // clears it.
    if (_settings["damage_area"].asInt() > 0 && BQUtils::getValue(_settings, "towards_unit").asBool() &&
        BQUtils::getValue(pristine, "flatten_towards_unit").asBool()) {
        _settings["towards_unit"] = Value(false);
    }
    // A single "damage" takes precedence over the pair and removes the spread: 12 gives a minimum
    // and a maximum of 12.
    if (BQUtils::hasValue(_settings, "damage")) {
        const int damage = BQUtils::getIntForLevel(_level, BQUtils::getValue(pristine, "damage"));
        _settings["damage_min"] = Value(damage);
        _settings["damage_max"] = Value(damage);
    } else {
        _settings["damage_min"] = Value(BQUtils::getIntForLevel(_level, BQUtils::getValue(pristine, "damage_min")));
        _settings["damage_max"] = Value(BQUtils::getIntForLevel(_level, BQUtils::getValue(pristine, "damage_max")));
    }
    _settings["ignore_armor_points"] =
        Value(BQUtils::getIntForLevel(_level, BQUtils::getValue(pristine, "ignore_armor_points")));
    if (BQUtils::hasValue(pristine, "particle")) {
        _settings["particle"] = Value(BQUtils::getMapForLevel(_level, BQUtils::getValue(pristine, "particle")));
    }
    if (_flattenHit) {
        for (const char* key : {"hit", "hit_air"}) {
            if (BQUtils::hasValue(pristine, key)) {
                _settings[key] = Value(BQUtils::getMapForLevel(_level, BQUtils::getValue(pristine, key)));
            }
        }
    }
}

// The reload must come first, because the damage fields and the animations are both built from the
// working settings it rewrites.
void BQBullet::setLevel(int level)
{
    if (level == _level) return;
    _level = level;
    loadLevelSettings();
    readDamageSettings();
    initBulletAnimations();
    // The running loop was built from the previous level's animations, so it is stopped and made
    // again. The pointer is cleared first because playIdleAnimation sets it only when an "idle"
    // animation exists.
    if (_idleAction != nullptr) {
        stopAction(_idleAction);
        _idleAction = nullptr;
        playIdleAnimation();
    }
}

float BQBullet::readTrajectorySettings(const ValueMap& bulletSettings)
{
    if (BQUtils::getValue(bulletSettings, "type").asString() != "parabole") return 0.0f;
    const float step = BQUtils::getValue(bulletSettings, "step").asFloat();
    // Guards the division below. With "t1" of 3 and "step" of 2 the flight takes 1.5 seconds.
    if (step == 0.0f) return 0.0f;
    return BQUtils::getValue(bulletSettings, "t1").asFloat() / step;
}

// --- Target, launch and removal ---

void BQBullet::setTarget(BQTarget* target)
{
    if (target == _target) return;
    // The new target is retained before the old one is released, in case the old one holds the
    // last reference to it. Null is accepted and simply clears the target.
    if (target != nullptr) target->retain();
    if (_target != nullptr) _target->release();
    _target = target;
}

// Repeats for an idle bullet the steps that init skipped. _idle is cleared first because the
// particle settings choose their key by it, and the target is set before the trajectory that needs
// it.
void BQBullet::launch(BQTarget* target, engine::Node* layer)
{
    if (layer != nullptr) moveToLayer(layer);
    _idle = false;
    setTarget(target);
    // An idle bullet had no target to put at the head of its chain.
    if (_bounceEnabled && target != nullptr) _hitTargets.pushBack(target);
    initTrajectory();
    updateTargetPosition();
    // Ends the idle loop and movement, and also a start animation still under way, whose callback
    // would otherwise call startIdle on a bullet already in flight.
    stopAllActions();
    _idleAction = nullptr;
    playTravelAnimation();
    // Read again because an idle bullet may have been using "particle_on_idle"; this switches to
    // "particle" and restarts its timers.
    readParticleSettings();
    playSound(BQUtils::getValue(_settings, "release_sound").asString(), false);
}

void BQBullet::moveToLayer(engine::Node* layer)
{
    engine::Node* parent = getParent();
    engine::Node* space = BQUtils::getGameplayLayer("gameplay");
    // Points recorded in the old parent's space move with the bullet, so a curve fitted from its start
    // still starts where the bullet is.
    auto carry = [parent, space](const Vec2& point) {
        // Without a parent there is no space to convert from, so the point is kept as it is.
        if (parent == nullptr) return point;
        const Vec2 world = parent->convertToWorldSpace(point);
        return space != nullptr ? space->convertToNodeSpace(world) : world;
    };
    setPosition(carry(getPosition()));
    _origin = carry(_origin);
    _lastIdlePosition = carry(_lastIdlePosition);
    // Leaving the old parent could drop the last reference, so one is held until the new layer has
    // taken the bullet.
    retain();
    // No clean-up here: it would run cleanup, which takes the bullet off the target listeners and
    // stops its travel sound in the middle of a move.
    if (parent != nullptr) removeFromParentAndCleanup(false);
    layer->addChild(this);
    release();
}

void BQBullet::removeBullet()
{
    // The end of a hit animation and another end may both ask.
    if (!_active) return;
    _active = false;
    // Announced while the bullet is still in its parent, before the removal below can destroy it.
    if (_notifyZeroing) {
        if (BQSceneServices* scene = BQSceneServices::getFor(this)) scene->notifyTargetRemoved(this);
    }
    removeFromParentAndCleanup(true);
}

void BQBullet::land()
{
    // The removal may let go of the last reference.
    retain();
    hit();
    if (!_hitAnimationPlaying) removeBullet();
    release();
}

void BQBullet::cleanup()
{
    BQGameObject::cleanup();
    stopTravelSound();
    if (BQSceneServices* scene = BQSceneServices::getFor(this)) scene->removeTargetListener(this);
}

void BQBullet::onTargetRemoved(BQGameObject* removed)
{
    if (removed == _source) _source = nullptr;
    // Before the target forgets its unit: the chain's entry of the same target goes too.
    const engine::Vector<BQTarget*> chain = _hitTargets;
    // Walks a copy, because erasing from _hitTargets while looping over it would upset the
    // iteration.
    for (BQTarget* target : chain) {
        if (target->getUnit() != nullptr && target->getUnit() == removed) _hitTargets.eraseObject(target);
    }
    if (_target != nullptr) _target->onUnitRemoved(removed);
}

// --- Steps and rotation ---

void BQBullet::fixedUpdate(float dt)
{
    _lastDeltaTime = dt;
    _deltaTime = dt;
    if (!isVisible()) {
        // Time counts only while the bullet is hidden. With a delay of 0.5 and steps of 0.25 it
        // appears on the second step.
        _hiddenTime += dt;
        if (_hiddenTime >= BQUtils::getValue(_settings, "show_delay").asFloat()) setVisible(true);
    }
    // The rest is for idle bullets; in flight, particles and rotation are not advanced by this
    // method.
    if (!_idle) return;
    if (_particlesOn) {
        const Value& particle = BQUtils::hasValue(_settings, "particle_on_idle") ? BQUtils::getValue(_settings, "particle_on_idle")
                                                                                 : BQUtils::getValue(_settings, "particle");
        emitParticles(particle.asValueMap());
    }
    updateRotation();
}

float BQBullet::getAngleToTarget()
{
    return angleFacing(getTargetPosition() - getPosition());
}

void BQBullet::updateRotation()
{
    switch (_rotationType) {
    case kRotationTravel:
        if (_idle) {
            // A bullet that has not moved has no direction, so it keeps its last rotation.
            if (getPosition() != _lastIdlePosition) {
                Vec2 direction = getPosition() - _lastIdlePosition;
                direction.normalize();
                setRotation(angleFacing(direction));
                _lastIdlePosition = getPosition();
            }
        } else {
            // A flipped bullet faces right at rotation 0, hence the half turn: a target straight
            // to the right measures 180, which becomes 0.
            setRotation(isFlippedX() ? getAngleToTarget() - 180.0f : getAngleToTarget());
        }
        break;
    case kRotationSpin:
        // Degrees per second: a speed of 360, direction -1 and a step of 0.05 turn the bullet by
        // -18.
        setRotation(getRotation() + _spinSpeed * _spinDirection * _lastDeltaTime);
        break;
    case kRotationFixed:
        setRotation(_fixedAngle);
        break;
    case kRotationFlip:
        flipX(getPositionX() <= _aimPoint.x);
        break;
    default:
        break;
    }
}

// --- Animations ---

void BQBullet::playStartAnimation()
{
    const std::string name = BQUtils::hasValue(_settings, "animation_start")
                                 ? BQUtils::getValue(_settings, "animation_start").asString()
                                 : std::string("start");
    if (hasAnimation(name)) {
        setAnimationFrame(name, 0);
        engine::ActionInterval* animate = createAnimate(name);
        if (_idle) {
            runAction(BQUtils::sequenceWithCallback(animate, [this] { startIdle(); }));
        } else {
            runAction(BQUtils::sequenceWithCallback(animate, [this] { playTravelAnimation(); }));
        }
    } else if (_idle) {
        playIdleAnimation();
        startIdleMovement();
    } else {
        playTravelAnimation();
    }
    if (BQUtils::hasValue(_settings, "start_fade_in")) {
        runAction(engine::FadeIn::create(BQUtils::getValue(_settings, "start_fade_in").asFloat()));
    }
}

void BQBullet::startIdle()
{
    playIdleAnimation();
    startIdleMovement();
}

void BQBullet::playIdleAnimation()
{
    if (!hasAnimation("idle")) {
        playTravelAnimation();
        return;
    }
    if (engine::ActionInterval* idle = createAnimate("idle")) {
        engine::RepeatForever* loop = engine::RepeatForever::create(idle);
        runAction(loop);
        _idleAction = loop;
    }
}

void BQBullet::startIdleMovement()
{
    const int movement = BQUtils::getValue(_settings, "idle_movement").asInt();
    if (movement == 0) {
        // The random first argument differs from bullet to bullet, so neighbours do not move
        // identically.
        BQUtils::addBezierMovementLemniscate(BQUtils::randomUniform(0.9f, 1.1f), true, Vec2(0.0f, -10.0f),
                                             Vec2(35.0f, 25.0f), this);
    } else if (movement == 1) {
        setOpacity(0);
        runAction(engine::FadeIn::create(0.4f));
        // The two moves cancel out, 3 up and 3 down over 1.4 seconds, so the bullet does not drift
        // however long it waits. Movement values other than 0 and 1 leave it still.
        runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
            engine::EaseInOut::create(engine::MoveBy::create(0.7f, Vec2(0.0f, 3.0f)), 2.0f),
            engine::EaseInOut::create(engine::MoveBy::create(0.7f, Vec2(0.0f, -3.0f)), 2.0f))));
    }
}

void BQBullet::showFixedFrame()
{
    const Value& frame = BQUtils::getValue(BQUtils::getValue(_settings, "animations").asValueMap(), "fixed_frame");
    if (frame.getType() != Value::Type::VECTOR) {
        setSpriteFrame(frame.asString());
        return;
    }
    const ValueVector& frames = frame.asValueVector();
    if (frames.empty()) return;
    // The draw is stored, so later calls, such as the one from launch, show the same frame instead
    // of drawing again.
    if (_animationIndex == -1) _animationIndex = BQUtils::randomInt(0, static_cast<int>(frames.size()) - 1);
    // Reached by a bad "index_animation", or by a kept index when another level's list is shorter:
    // index 3 fits four frames but not three. The current frame then stays.
    if (_animationIndex < 0 || _animationIndex >= static_cast<int>(frames.size())) {
        if (!_loggedFrameIndex) {
            _loggedFrameIndex = true;
            engine::log("ERROR: BQBullet: \"index_animation\" %d of \"%s\" is outside its %d fixed frames", _animationIndex,
                        getName().c_str(), static_cast<int>(frames.size()));
        }
        return;
    }
    setSpriteFrame(frames[_animationIndex].asString());
}

void BQBullet::playTravelAnimation()
{
    // Leaves before the travel sound too, so a bullet without an "animations" map does not start
    // it here.
    if (_animationKind == kWithoutAnimation) return;
    if (_animationKind == kNoAnimation) {
        if (BQUtils::hasValue(BQUtils::getValue(_settings, "animations").asValueMap(), "fixed_frame")) showFixedFrame();
    } else {
        const std::string name = BQUtils::hasValue(_settings, "animation_travel")
                                     ? BQUtils::getValue(_settings, "animation_travel").asString()
                                     : std::string("travel");
        if (hasAnimation(name)) {
            engine::ActionInterval* animate = createAnimate(name);
            if (_animationKind == kSkeleton) {
                runAction(engine::RepeatForever::create(animate));
            } else {
                setAnimationFrame(name, 0);
                // Checked before "simple_animation", so with both set the bullet plays once and is
                // removed. With neither, the animation loops.
                if (BQUtils::getValue(_settings, "destroy_after_anim").asBool()) {
                    runAction(BQUtils::sequenceWithCallback(animate, [this] { removeBullet(); }));
                } else if (BQUtils::getValue(_settings, "simple_animation").asBool()) {
                    runAction(animate);
                } else {
                    runAction(engine::RepeatForever::create(animate));
                }
            }
        }
    }
    // The loop flag arrives in playSound as keepId and decides only whether the id is remembered.
    // A remembered id keeps a second call from starting the sound again and lets stopTravelSound
    // end it; with the flag off, the sound plays on each call and is not stopped there.
    if (_travelSoundId < 0) playSound(_travelSound, _travelSoundLoop);
}

// --- Sounds ---

int BQBullet::playSound(const std::string& name, bool keepId)
{
    if (name.empty()) return -1;
    const int id = BQGameSoundEngine::getInstance()->playSound(name);
    if (keepId) _travelSoundId = id;
    return id;
}

void BQBullet::stopTravelSound()
{
    if (_travelSoundId >= 0) BQGameSoundEngine::getInstance()->stopSound(_travelSoundId);
    // Back to -1, so that a later travel animation may start the sound anew.
    _travelSoundId = -1;
}

// --- Particles ---

void BQBullet::readParticleSettings()
{
    // Depends on _idle, so the caller must have settled that first.
    const char* key = _idle && BQUtils::hasValue(_settings, "particle_on_idle") ? "particle_on_idle" : "particle";
    if (!BQUtils::hasValue(_settings, key)) {
        _particlesOn = false;
        return;
    }
    const ValueMap& particle = BQUtils::getValue(_settings, key).asValueMap();
    _particlesOn = true;
    _particleCooldown = BQUtils::getValue(particle, "cooldown").asFloat();
    _particleDelay = BQUtils::getValue(particle, "delay").asFloat();
    _particleZ = BQUtils::getValue(particle, "z").asInt();
    _particleSwapDelay = BQUtils::getValue(particle, "delay_swap").asFloat();
    _particleIntercalate = BQUtils::getValue(particle, "has_intercalate").asBool();
    _particleSwapToggle = false;
}

void BQBullet::emitParticles(const ValueMap& particle)
{
    // Returns before the timers, so neither delay runs down while the bullet is hidden.
    if (!isVisible()) return;
    if (_particlesOn) {
        _particleDelay -= _lastDeltaTime;
        if (_particleSwapDelay > 0.0f) _particleSwapDelay -= _lastDeltaTime;
    }
    if (_particleDelay > 0.0f) return;
    const char* objectKey = "object";
    if (BQUtils::hasValue(particle, "object_swap")) {
        // Two ways to choose the object. Intercalating alternates with each emission, beginning
        // with "object" because the toggle starts false. Otherwise "object" is used until the swap
        // delay has run down and "object_swap" from then on, which with a delay of 0 means from
        // the first emission.
        if (_particleIntercalate) {
            objectKey = _particleSwapToggle ? "object_swap" : "object";
            _particleSwapToggle = !_particleSwapToggle;
        } else if (_particleSwapDelay <= 0.0f) {
            objectKey = "object_swap";
        }
    }
    Vec2 behind = getMoveVector();
    behind.normalize();
    // Placed behind the movement by "offset": a move vector of (3, 4) normalizes to (0.6, 0.8), so
    // an offset of 10 puts the particle at the position minus (6, 8).
    const Vec2 position = getPosition() - behind * static_cast<float>(BQUtils::getValue(particle, "offset").asInt());
    BQUtils::spawnRotatedCommonObject(position, _particleZ, BQUtils::getValue(particle, objectKey).asValueMap(),
                                      _idle ? getParent() : nullptr, getParticleRotation(particle));
    // Starts a full cooldown and drops any overshoot, so a step emits at most once. With a
    // cooldown of 0.1 and steps of 0.04, the delay goes 0.06, 0.02, -0.02 and the third step
    // emits.
    _particleDelay = _particleCooldown;
    // Turning the flag off freezes the timers and stops fixedUpdate from calling again, so an idle
    // bullet emits this particle once until the settings are read again.
    if (BQUtils::getValue(particle, "is_init_particle").asBool()) _particlesOn = false;
}

float BQBullet::getParticleRotation(const ValueMap& particle)
{
    return BQUtils::getValue(particle, "rotate_towards_target").asBool() ? getAngleToTarget() : getRotation();
}
