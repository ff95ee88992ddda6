// BQSkill: one behaviour of a game object, stepped by its owner: its settings and per-level values, the
// start / act / finish cycle with the owner's current skill and queue, levels, costs, sounds and achievements.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "game/gameplay/BQTarget.h"

#include <functional>
#include <string>

namespace engine {
class EventListener;
class FiniteTimeAction;
}

class BQCommonObject;
class BQGameObject;
class BQTower;
class BQUnit;

class BQSkill : public engine::Ref {
public:
    using CreatedKind = BQSkill;

    // Types: untyped (answers cancels itself), automatic, manual only.
    enum Type : int { kUntyped = 0, kAutomatic = 1, kManualOnly = 2 };
    // Orders of the target search.
    enum SearchType : int {
        kSearchNormal = 0,
        kSearchCloseToExit = 1,
        kSearchRandom = 2,
        kSearchFarFromExit = 3,
        kSearchMaxHealth = 4,
        kSearchMaxInitialHealth = 5,
    };

    // Factories construct skills through createBasicInstance.
    BQSkill() = default;
    // Takes its listener off the event dispatcher and lets go of its targets.
    ~BQSkill() override;

    // --- Virtual operations ---

    // Keeps the owner (not retained) and two copies of the settings, then reads the common keys in their
    // order: "main", "targeting_system", "level", the layers, the level's values (not at level 0), the
    // rest; registers under each "run_on_events" name. True.
    virtual bool init(BQGameObject* owner, engine::ValueMap settings);
    // The owner finished its own init.
    virtual void onOwnerReady() {}
    // One fixed step: the wave and owner conditions, the cooldown, then a start when the skill is ready and
    // the owner runs no other skill.
    virtual void update(float dt);
    // Every step of the running skill; subclasses drive their animation here.
    virtual void updateCustom() {}
    // Not for a cooldown of 0 nor while silenced.
    virtual void tickCooldown();
    // The owner unit's walk, moving, fighting, modifier and path conditions, then the cooldown and the chance.
    virtual bool canExecute();
    // Tells the owner, stops its actions and becomes its current skill; plays "sound_start"; the cooldown
    // restarts; skills named by the reset lists restart theirs; layers and achievements of the start.
    virtual void start();
    // Leaves the owner free: the action when it comes at the end, the finish lists, then the next queued
    // skill or the owner hears the skill finished; a hosted unit's host passes the skill on.
    virtual void finish();
    // The moment the skill acts; nothing in the base.
    virtual void execAction() {}
    // canExecute, then start; whether it started.
    virtual bool tryExecute();
    // The level's cooldown, chance, target count and range; a main skill is ready at once, any other waits
    // its full cooldown; the layers show once; "modifiers_on_self" again.
    virtual void loadLevelData();
    // The next level unless "can_level_up" is false; the owner's info then changes.
    virtual void levelUp();
    // The level, forwarded and chained upgrades, the level's values, and a cleared cooldown when asked.
    virtual void upgradeToLevel(int level);
    // (range + the retarget extra while retargeting) x range factor, truncated.
    virtual int getRange();
    virtual void multiplyRangeFactor(float factor);
    virtual void divideRangeFactor(float factor);
    // The new factor counts from the next restart of the cooldown.
    virtual void multiplyCooldownFactor(float factor);
    virtual void divideCooldownFactor(float factor);
    virtual void onCanceled() {}
    // The cancel answer of untyped skills.
    virtual bool cancelUntyped(bool /*force*/) { return true; }
    // Skills that can end themselves early do so and answer true.
    virtual bool tryAbort() { return false; }
    virtual bool forceCancel() { return cancel(true); }
    // Asked when the owner unit dies; false takes the death over.
    virtual bool onDeath(bool /*byAttack*/) { return true; }
    // Hooks the owner calls: it leaves the level, it was touched, a respawn skill brings it back.
    virtual void onOwnerRemoved() {}
    // A scene still to play that needs its owner in the level: a walker with one waits at its exit.
    virtual bool keepsOwnerInLevel() const { return false; }
    // A scripted scene of its level (whose owner a new unit of its type could not stand in for).
    virtual bool isScene() const { return false; }
    virtual void onOwnerTouched() {}
    virtual void onOwnerRespawning() {}
    virtual bool isQuickMenuConditionMet() { return true; }
    // Movement skills take over the owner's orders and answer true.
    virtual bool handleMoveOrder() { return false; }
    virtual bool doMovement(const engine::Vec2& /*point*/) { return false; }
    virtual void onOwnerEngaged() {}
    virtual bool onOwnerReturnToRally() { return false; }
    virtual bool preventsMoving() { return _preventMoving; }
    virtual void playOutAnimation() {}
    // What the info panel shows; empty in the base.
    virtual engine::ValueMap getInfo() { return {}; }
    // The passive tower aura answers it.
    virtual void refreshAura() {}
    // The fixed target and the execution's target forget the unit; listed and hit targets keep their
    // positions without it.
    virtual void onObjectRemoved(BQGameObject* object);
    // The damage callback of this skill's blows: "achievement_on_damage_received" gains the damage dealt.
    virtual void onOwnerDamaged(BQUnit* damagedUnit, int damage);
    virtual BQTarget* getFixedTarget() const { return _fixedTarget; }
    // Retains the new target and releases the old one.
    virtual void setFixedTarget(BQTarget* target);
    virtual BQTarget* getTarget() const { return _target; }
    virtual void setTarget(BQTarget* target);
    virtual bool getContinueBlocking() const { return _continueBlocking; }
    virtual void setContinueBlocking(bool continueBlocking) { _continueBlocking = continueBlocking; }

    // --- Targeting ---

    // The crowd search with "crowds_target", else the unit search; true when it found enough. A failed
    // search clears the targets and, unless retargeting, waits "cooldown_wait" before the next try.
    virtual bool findTargets();
    // Takes the fixed target (or the first listed one) as the execution's target and remembers it as hit;
    // when it is gone, dead or a change was asked, moves on to the next living listed target or searches
    // again. What a new search finds becomes the target at the next call.
    virtual void acquireTarget();
    // The unit target conditions, first failing one refuses; no range test here.
    virtual bool isValidTarget(BQUnit* unit);
    // The conditions for level objects and towers: "exclude_me", the name lists, "exclude_modifier_id",
    // "custom_fills".
    virtual bool isValidTargetObject(BQGameObject* object);
    // The unit's node position inside the crowd range ellipse around the centre.
    virtual bool isInRange(BQUnit* unit, const engine::Vec2& center);
    // Range skills answer and clear a pending request to change target.
    virtual bool consumeRetargetRequest() { return false; }
    // While retargeting: on the same side of the owner as the execution's target (vertically and
    // horizontally, as the settings ask), and never a unit already hit in this execution.
    virtual bool isValidRetarget(BQUnit* unit);

    // --- The cycle ---

    // Typed skills: cancelTyped; untyped ones answer through cancelUntyped. Skills whose own clean-up must run
    // on any cancel take it over.
    virtual bool cancel(bool force);
    // True when the skill is not running; "can_be_canceled" false refuses unless forced; otherwise the
    // owner's actions stop, the skill is no longer current, its cooldown restarts and its kept sound stops.
    bool cancelTyped(bool force);
    // The chance roll alone: true when it passes; a failed roll restarts the cooldown.
    bool rollChance();
    // "triggered_skills": each entry's skill acts (execAction only) after its "action_time".
    void runTriggeredSkills();
    // The action moment as the trace sees it: the trace line, then execAction.
    void act();

    // --- Settings and state ---

    BQGameObject* getOwner() const { return _owner; }
    const engine::ValueMap& getSettings() const { return _settings; }
    void setSettings(const engine::ValueMap& settings) { _settings = settings; }
    // Callers change values here, then reload with loadLevelData or upgradeToLevel.
    engine::ValueMap& getLevelSettings() { return _levelSettings; }
    // The settings' "key" and "id", empty when absent.
    std::string getKey() const;
    std::string getId() const;
    int getLevel() const { return _level; }
    // No reload.
    void setLevel(int level) { _level = level; }
    int getInitialLevel() const { return _initialLevel; }
    int getType() const { return _type; }
    void setManualOnly() { _type = kManualOnly; }
    void setAutomatic() { _type = kAutomatic; }
    bool isMain() const { return _isMain; }
    // A skill marked main becomes its owner's main skill; taking the mark away leaves the owner's choice alone.
    void setMain(bool main);
    bool isDummy() const { return _isDummy; }
    // A dummy is never stepped.
    void setDummy(bool dummy) { _isDummy = dummy; }
    bool canBeCanceled() const { return _canBeCanceled; }
    bool canBeSilenced() const { return _canBeSilenced; }
    bool isSilenced() const { return _isSilenced; }
    // Only a skill with "can_be_silenced" takes the mark.
    void silence();
    void unsilence() { _isSilenced = false; }
    float getCooldown() const { return _cooldown; }
    void setCooldown(float seconds) { _cooldown = seconds; }
    // The cooldown x the cooldown factor.
    float getEffectiveCooldown() const { return _cooldown * _cooldownFactor; }
    float getRemainingCooldown() const { return _remainingCooldown; }
    // The remaining cooldown becomes the effective cooldown.
    void resetCooldown() { _remainingCooldown = getEffectiveCooldown(); }
    void clearCooldown() { _remainingCooldown = 0.0f; }
    float getCooldownWait() const { return _cooldownWait; }
    float getChance() const { return _chance; }
    float getRangeFactor() const { return _rangeFactor; }
    float getCooldownFactor() const { return _cooldownFactor; }
    int getMaxTargets() const { return _maxTargets; }
    int getMinTargets() const { return _minTargets; }
    int getTargetArmy() const { return _targetArmy; }
    int getSearchType() const { return _searchType; }
    int getWaveStart() const { return _waveStart; }
    // True while the level has not reached the skill's "wave_start": the skill sleeps until then.
    bool isBeforeItsWave() const { return _waveStart > currentWaveNumber(); }
    // "hand_over": a skill that brings on a level's encounter (a boss leaving its seat for the road) holds the
    // level's victory from its wave until it has finished once, however long its owner is kept from it.
    bool isHandOver() const { return _handOver; }
    // The hold, when there is one, let go (the owner leaving the level does).
    void releaseHandOver();
    const engine::Vector<BQTarget*>& getTargets() const { return _targets; }
    const engine::Vector<BQTarget*>& getHitTargets() const { return _hitTargets; }
    bool isRetargeting() const { return _isRetargeting; }
    bool isTargetLost() const { return _targetLost; }
    void setTargetLost(bool lost) { _targetLost = lost; }
    bool isCrowdsTarget() const { return _isCrowdsTarget; }
    // "crowds_target" "find_max_crowd": kept for the skills that read it.
    bool findsMaxCrowd() const { return _findMaxCrowd; }

    // --- Miss and shield rolls of attacking skills ---

    // Adds to the miss chance, kept within 0..1.
    void addMissChance(float chance);
    float getMissChance() const { return _missChance; }
    // A miss chance above 0 and a gameplay draw at most that chance.
    bool rollMiss();
    // A hero, the shield-protection upgrade active, and a gameplay draw at most its protection.
    static bool rollShieldProtection(BQUnit* unit);
    float getDeltaTime() const { return _deltaTime; }
    // Attacking skills call it when they act: with an "xp_multiplier", the owner unit gains multiplier x level
    // experience for this skill's id.
    void grantExperience();
    // The tower the skill works for: its owner tower; for a unit owner, the tower recorded on its host when
    // it has one, else the unit's own; else null.
    BQTower* getOwnerTower() const;
    // 1 with "override_damage_multiplier", else the owner's damage multiplier.
    float getOwnerDamageMultiplier() const;
    // While main and the owner is in the level: the owner posts "on_info_changed".
    void postOwnerInfoChanged();
    // The owner still holds the skill and is not on its way out of the level. Late calls of actions check
    // it (see bindCallback).
    bool isInPlay() const;
    // The owner let go of the skill (removed it, or is being destroyed): later calls find no owner.
    void detachFromOwner() { _owner = nullptr; }

    // --- Levels and prices ---

    // The count of leading "activate_on_level" entries not above the owner's level becomes the skill's
    // level, when it is above 0.
    void activateForOwnerLevel(int ownerLevel);
    // The price of the next level: "cost" at level + 1, truncated, less the merchant discount while that
    // upgrade is active (unless "merchant_sale" is false); 0 without "cost".
    int getCost() const;
    // "max_level", 0 when absent.
    int getMaxLevel() const;
    // "upgrade_sound", empty when absent.
    std::string getUpgradeSound() const;

    // --- Sounds ---

    // A sound configuration: nothing when empty; "chance" may skip it; without "sounds" it is itself one
    // entry; with "sounds" one entry at random ("random") or every entry in order.
    void playSounds(const engine::ValueMap& config);
    // {"id", optional "delay"}: at once, or after the delay on the owner's schedule node.
    void playSoundEntry(const engine::ValueMap& entry);
    // Only while the skill is its owner's current skill; the audio id is kept for stopLoopingSound, and a
    // delayed play asks again when its time comes.
    void playSound(const engine::ValueMap& entry);
    void stopLoopingSound();
    int getSoundId() const { return _soundId; }

protected:
    // A function for an action's call: it keeps a reference on the skill as long as the action keeps the
    // function, and runs only while the skill is in play, so a late call after a removal does nothing.
    std::function<void()> bindCallback(std::function<void()> call);
    // The owner's animation of the name, or, when it has none, an action of no length (logged once per
    // name) so that a sequence around it still reaches its end.
    engine::FiniteTimeAction* createOwnerAnimate(const std::string& name);
    // Kept with a reference until the skill is destroyed, then taken off the dispatcher: a listener the
    // dispatcher dropped with its node cannot be freed while the skill still names it.
    void setEventListener(engine::EventListener* listener);
    // The skill's listener for "bq_event_next_wave", bound to the owner's node so that it lives and dies with the
    // owner; the call gets the new wave's number, from 1 (0 for an event without one).
    void listenToNextWave(const std::function<void(int)>& onWave);
    engine::EventListener* getEventListener() const { return _eventListener; }
    // Each id of "reset_skills_on_start" restarts that skill's cooldown on the owner, each id of
    // "reset_parent_skills_on_start" on the other units its host owns, each id of
    // "reset_tower_soldiers_skills_on_start" on the other soldiers of the owner unit's tower.
    void resetSkillsOnStart();
    // A level-object description (a map) resolved against the commons at the skill's level, made at the point
    // and added to the gameplay scene; null when none is made.
    BQCommonObject* spawnObjectInScene(const engine::Value& description, const engine::Vec2& point);
    // Shows or hides the layers of "turn_on_layer".
    void setLayersVisible(bool visible);
    // The searches of findTargets.
    bool findUnitTargets();
    bool findCrowdTargets();
    // A failed search: no fixed target, no listed targets, and the wait before the next try unless
    // retargeting.
    void clearFoundTargets();

    // Fields in the order of the skill's data model; the target conditions are read here and used by the
    // target search.
    BQGameObject* _owner = nullptr;
    // Bound at init to this skill's isValidTarget and isInRange, handed to the scene's searches.
    std::function<bool(BQUnit*)> _isValidTargetFunction;
    std::function<bool(BQUnit*, const engine::Vec2&)> _isInRangeFunction;
    int _type = kAutomatic;
    bool _isMain = false;
    bool _isDummy = false;
    BQTarget* _fixedTarget = nullptr;
    BQTarget* _target = nullptr;
    float _deltaTime = 0.0f;
    BQUnit* _ownerUnit = nullptr;
    BQTower* _ownerTower = nullptr;
    engine::ValueMap _levelSettings;
    engine::ValueMap _settings;
    int _level = 1;
    int _initialLevel = 1;
    float _xpMultiplier = 0.0f;
    bool _runsWhileOwnerDisabled = false;
    bool _overrideOtherSkill = false;
    bool _canBeCanceled = true;
    bool _runOnInactive = true;
    bool _preventMoving = false;
    bool _cooldownOverride = false;
    float _cooldown = 0.0f;
    float _remainingCooldown = 0.0f;
    float _cooldownWait = 0.15f;
    float _chance = 0.0f;
    int _targetArmy = 0;
    bool _targetsDeadUnits = false;
    bool _targetsFlyingUnits = true;
    bool _targetsOnlyArmoredUnits = false;
    bool _targetsSilenceableUnits = false;
    bool _targetsOnlyMagicArmoredUnits = false;
    engine::Vector<BQTarget*> _targets;
    int _maxTargets = 1;
    int _minTargets = 1;
    bool _castOnMoving = true;
    bool _castOnlyMoving = false;
    bool _castWhileFighting = false;
    bool _dontCastWhileFighting = false;
    engine::ValueVector _blockingModifierIds;
    bool _hasRetarget = false;
    bool _hasRetargetOnLoop = false;
    bool _isRetargeting = false;
    bool _retargetSameLeftOrRight = true;
    bool _retargetSameUpOrDown = true;
    int _retargetExtraRange = 0;
    engine::Vector<BQTarget*> _hitTargets;
    bool _targetLost = false;
    int _safeNodesStart = 0;
    int _safeNodesToExit = 0;
    std::string _targetPositionType;
    int _range = 0;
    int _runOnlyIfWalkType = 0;
    bool _hasRunOnlyIfWalkType = false;
    int _filterOnlyIfWalkType = 0;
    bool _hasFilterOnlyIfWalkType = false;
    bool _updateTargetOnExec = false;
    bool _flipTowardTarget = false;
    int _searchType = kSearchCloseToExit;
    bool _excludeMe = false;
    bool _excludeHero = false;
    bool _excludeBoss = false;
    float _targetMaxHealthPercentage = 0.0f;
    bool _hasTargetMaxHealthPercentage = false;
    bool _continueBlocking = false;
    bool _isCrowdsTarget = false;
    int _crowdMinTargets = 0;
    int _crowdRange = 0;
    bool _findMaxCrowd = false;
    bool _findBest = true;
    bool _findRandom = false;
    bool _canBeSilenced = false;
    bool _isSilenced = false;
    int _waveStart = 0;
    bool _handOver = false;
    bool _handOverHeld = false;
    bool _handOverDone = false;
    float _missChance = 0.0f;
    engine::Value _excludesTargets;
    engine::Value _includesTargets;
    bool _hasTargetNameLists = false;
    std::string _excludeModifierId;
    bool _hasExcludeModifierId = false;
    engine::ValueMap _soundStart;
    int _soundId = -1;
    engine::ValueVector _layers;
    bool _layersTurnedOn = false;
    bool _turnOnLayerOnStart = false;
    bool _playsStartSound = true;
    engine::EventListener* _eventListener = nullptr;
    float _rangeFactor = 1.0f;
    float _cooldownFactor = 1.0f;

private:
    // The rest of the common keys, in the order of the settings table.
    void readCommonKeys();
    // The owner unit's conditions of canExecute (1 to 7); true for other owners.
    bool ownerUnitAllowsStart() const;
    // The running level's current wave number; 0 outside a level.
    static int currentWaveNumber();
};
