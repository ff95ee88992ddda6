// BQBullet: a projectile made from its description, a start point, a target and the object that shot it:
// its per-level settings, launch, animations, rotation, particles and sounds, its impact and its removal;
// each flight kind moves it.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQTarget.h"

#include <functional>
#include <string>

namespace engine {
class Action;
class Node;
}

class BQUnit;

class BQBullet : public BQGameObject {
public:
    using CreatedKind = BQBullet;

    // Rotation types: none, facing the direction of travel, spin, fixed angle, flip towards the aim point.
    enum RotationType : int { kRotationNone = 0, kRotationTravel = 1, kRotationSpin = 2, kRotationFixed = 3, kRotationFlip = 4 };

    // Joins the level's fixed-step list when it enters the level.
    BQBullet();
    // Lets go of the target.
    ~BQBullet() override;

    // The game-object init, then the level's values, source, target, animations, damage, particles,
    // trajectory, sounds, rotation, show delay and scale. A bullet without a target stays idle until launch.
    virtual bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQGameObject* source,
                      int level);
    using BQGameObject::init;
    // A kind that refuses after this init: off the level's target listeners (which hold it) and its actions
    // stopped, before the registry deletes it.
    void onInitRefused();

    // --- Overrides of the game object ---

    // The node clean-up, the travel sound stopped, off the level's target listeners.
    void cleanup() override;
    // Counts the show delay; an idle bullet emits its idle particles and turns. Flight kinds move it after.
    void fixedUpdate(float dt) override;
    // Copies the level's values of the pristine settings into the working settings.
    void loadLevelSettings() override;
    // The source, the target's unit (its last positions stay) and the chain's entries of the object that left.
    void onTargetRemoved(BQGameObject* removed) override;

    // --- Operations of the flight kinds ---

    // Carried into the layer, keeping its place on the screen.
    virtual void moveToLayer(engine::Node* layer);
    virtual void playStartAnimation();
    virtual void initTrajectory() {}
    virtual void refreshTrajectory() {}
    virtual void updateTargetPosition() {}
    // 180 minus the angle in degrees from the bullet to its target position.
    virtual float getAngleToTarget();
    virtual engine::Vec2 getTargetPosition() { return _aimPoint; }
    virtual engine::Vec2 getMoveVector() { return _moveVector; }
    virtual bool hasArrived() { return true; }
    // The impact: an area strike round the aim point, or a blow on the target unit.
    virtual void hit();
    virtual void playTravelAnimation();
    virtual void playHitAnimation() {}
    virtual void playOutAnimation() {}
    // A new level reloads the level's values, the damage and the animations.
    virtual void setLevel(int level);
    // The damage callback of every blow: kill achievements and the "pop" effect; damage achievements.
    virtual void applyKillEffects(BQUnit* unit, int damage);
    // Once: inactive, announced when asked ("notify_zeroing"), out of its parent with clean-up.
    virtual void removeBullet();
    virtual BQTarget* getTarget() const { return _target; }
    // Retains the new target and releases the old one.
    virtual void setTarget(BQTarget* target);
    // The effect at the bullet, with a chance of 0.1.
    virtual void playEffectAtPosition(engine::ValueMap effect);
    virtual engine::Vec2 getCurrentPosition() { return getPosition(); }
    // A gameplay draw below "miss_chance"; never with a chance of 0.
    virtual bool rollMiss();

    // --- Launch, sounds, particles, rotation and idle presentation ---

    // Starts an idle bullet at the target, moved into the layer when one is given.
    void launch(BQTarget* target, engine::Node* layer);
    // The flight time in seconds a "parabole" description takes ("t1" / "step"); 0 for other kinds.
    static float readTrajectorySettings(const engine::ValueMap& bulletSettings);
    // Plays the sound or group (nothing for an empty name), keeping its audio id as the travel sound when
    // asked; the audio id.
    int playSound(const std::string& name, bool keepId);
    void stopTravelSound();
    void readParticleSettings();
    // One step of the particle emission of the description.
    void emitParticles(const engine::ValueMap& particle);
    float getParticleRotation(const engine::ValueMap& particle);
    void updateRotation();
    void playIdleAnimation();
    void startIdleMovement();
    void startIdle();

    // --- Damage ---

    void readDamageSettings();
    // Never for a position target nor for a boss; else a gameplay draw below the level's "instakill_chance".
    bool checkInstakill();

    // --- Hit effects and decals ---

    // "pop_hit"; the "hit" (or "hit_air") objects and "hit_sound"; without "hit", the bullet's own hit
    // animation once, then its removal.
    void playHitEffects(int damageDealt);
    // One hit effect description: the unit's blood (only when damage was dealt), else a level object.
    void spawnHitFx(const engine::ValueMap& description, int damageDealt);
    // The "decal" objects, or the unit a decal spawns; nothing with decals off or an "empty_decal".
    void createDecal();
    void spawnDecalObject(const engine::ValueMap& config);

    // --- Bounce chains ---

    // The bullet's init, then the chain's count and the targets hit so far.
    bool initWithBounce(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQGameObject* source,
                        int level, int bounceCount, engine::Vector<BQTarget*> hitTargets);
    void readBounceSettings();
    // After a blow on a unit: the next link of the chain, towards the first eligible unit in list order.
    void tryBounce();
    bool findBounceTarget();
    // Alive, not the unit just hit nor one hit earlier in the chain, flying only when allowed, in the band.
    bool isValidBounceTarget(BQUnit* unit);
    bool isBounceEnabled() const { return _bounceEnabled; }
    int getBounceCount() const { return _bounceCount; }
    const engine::Vector<BQTarget*>& getHitTargets() const { return _hitTargets; }

    // --- Plain state ---

    bool isActive() const { return _active; }
    bool isIdle() const { return _idle; }
    int getLevel() const { return _level; }
    BQGameObject* getSource() const { return _source; }
    int getSourceArmy() const { return _sourceArmy; }
    const engine::Vec2& getAimPoint() const { return _aimPoint; }
    const engine::Vec2& getOrigin() const { return _origin; }
    float getFlightTime() const { return _flightTime; }
    bool isTowardsUnit() const { return _towardsUnit; }
    bool isHitAnimationPlaying() const { return _hitAnimationPlaying; }
    void setHitAnimationPlaying(bool playing) { _hitAnimationPlaying = playing; }
    int getRotationType() const { return _rotationType; }
    int getDamageType() const { return _damageType; }
    int getDamageArea() const { return _damageArea; }
    int getDamageMin() const { return _damageMin; }
    int getDamageMax() const { return _damageMax; }
    int getArmorPenetration() const { return _armorPenetration; }
    float getAreaFactor() const { return _areaFactor; }
    float getMissChance() const { return _missChance; }
    int getAnimationIndex() const { return _animationIndex; }
    bool areDecalsEnabled() const { return _decalsEnabled; }
    int getTravelSoundId() const { return _travelSoundId; }
    bool areParticlesOn() const { return _particlesOn; }

protected:
    // The arrival of a flight: the hit, then the removal unless a hit animation plays on (its end removes).
    // The bullet may be gone when this returns.
    void land();
    // The working "animations": a skeleton, sprite animations of a file, else a fixed frame; none without it.
    // A new level keeps the same rule, so a fixed-frame bullet stays one.
    void initBulletAnimations();
    // The description's "fixed_frame" entry: a name, or a list read at the stored index (drawn on first use).
    void showFixedFrame();

    BQTarget* _target = nullptr;
    bool _active = false;
    int _level = 0;
    // Not retained: the level tells the bullet when its source leaves.
    BQGameObject* _source = nullptr;
    int _sourceArmy = 0;
    float _lastDeltaTime = 0.0f;
    engine::Vec2 _moveVector;
    engine::Vec2 _aimPoint;
    engine::Vec2 _origin;
    float _step = 0.0f;
    float _acceleration = 0.0f;
    float _flightTime = 0.0f;
    bool _hitOnLaunch = false;
    int _rotationType = kRotationNone;
    float _spinSpeed = 0.0f;
    float _spinDirection = 1.0f;
    float _fixedAngle = 0.0f;
    bool _flipToDestination = false;
    engine::Vec2 _lastIdlePosition;
    bool _towardsUnit = false;
    bool _towardsFloor = false;
    bool _towardsCenter = false;
    int _damageType = 3;
    int _damageArea = 0;
    int _damageMin = 0;
    int _damageMax = 0;
    int _damageArmor = 0;
    int _armorPenetration = 0;
    int _damageArmorType = 0;
    float _areaFactor = 1.0f;
    float _missChance = 0.0f;
    bool _hitAnimationPlaying = false;
    bool _particlesOn = false;
    float _particleDelay = 0.0f;
    float _particleCooldown = 0.0f;
    int _particleZ = 0;
    float _particleSwapDelay = 0.0f;
    bool _particleIntercalate = false;
    bool _particleSwapToggle = false;
    float _heightDestination = 0.0f;
    bool _idle = false;
    int _animationIndex = -1;
    float _hiddenTime = 0.0f;
    bool _flattenHit = true;
    bool _decalsEnabled = true;
    std::string _travelSound;
    bool _travelSoundLoop = true;
    int _travelSoundId = -1;
    std::string _outSound;
    bool _notifyZeroing = false;
    // The node's action manager owns it.
    engine::Action* _idleAction = nullptr;
    // An out-of-range "index_animation" is reported once per bullet.
    bool _loggedFrameIndex = false;

    bool _bounceEnabled = false;
    float _bounceChance = 0.0f;
    int _bounceCount = 0;
    bool _bounceHasMax = false;
    int _bounceMax = 0;
    int _bounceRangeMax = 0;
    int _bounceRangeMin = 0;
    bool _bounceTargetsFlying = true;
    // The chain's targets so far, oldest first.
    engine::Vector<BQTarget*> _hitTargets;
    std::function<bool(BQUnit*)> _bounceTargetFilter;
};
