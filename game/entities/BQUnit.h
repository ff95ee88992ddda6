// BQUnit: a creature of a level (enemy, soldier, hero, boss): its army side, health and armour, the settings
// it is built from, its path position, the flags the level's queries read and the positions aimers ask of it.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/app/bqDataPath.h"
#include "game/gameplay/BQAStarNode.h"
#include "game/gameplay/BQGameObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Event;
class EventListenerTouchAllAtOnce;
class Touch;
} // namespace engine

class BQHealthBar;
class BQHealthBarBoss;
class BQHeroPortrait;
class BQModifierShield;
class BQSkillShield;
class BQSquad;
class BQTarget;
class BQTower;

class BQUnit : public BQGameObject {
public:
    using CreatedKind = BQUnit;
    // Called with each damaged unit and the damage it took; may be empty.
    using DamageCallback = std::function<void(BQUnit*, int)>;

    // Walk types: rally walker, path walker, standing, free walker.
    enum WalkType : int { kRallyWalker = 0, kPathWalker = 1, kStanding = 2, kFreeWalker = 3 };
    // Facings: not set yet, up, down, left, right.
    enum Facing : int { kFacingNone = 0, kFacingUp = 1, kFacingDown = 2, kFacingLeft = 3, kFacingRight = 4 };
    // The facing windows, in degrees, in the order of "facing_angles".
    enum FacingWindow : int { kUpMin = 0, kUpMax, kDownMin, kDownMax, kLeftMin, kLeftMax, kFacingWindowCount };

    // Joins the level's fixed-step list when it enters the level.
    BQUnit();
    ~BQUnit() override;

    // --- Creation ---

    // The game-object init, then the unit's settings key by key (the army comes as "army_type"), a
    // straight-line movement when the settings give none, the touch listener, owned units, decorations and,
    // for enemies that can be targeted, the off-screen indicator; false only when the base refuses.
    virtual bool init(engine::ValueMap settings, engine::Vec2 position, int level);
    // The same; on success keeps the tower that made the unit (null for none) and applies war rations.
    virtual bool init(engine::ValueMap settings, engine::Vec2 position, BQTower* tower, int level);
    // Takes the unit out of the level once: skills told and released, modifiers gone; with deferred false
    // at once, else hidden and removed after 1 s (a timer that stopping the unit's actions cannot cancel).
    virtual void removeUnit(bool deferred);
    // The floor position plus the "hit_position" offset.
    virtual engine::Vec2 getHitPosition();
    // Alive again: shown, enabled, full health, its bar shown, back to its rally point (path walkers stay).
    virtual void respawn();
    // The look of a return from death beyond the common one; nothing for most units.
    virtual void playRespawnEffect() {}

    // "idleBlock" while it may, else the idle animation with its one-shot suffix, looped.
    virtual void playIdleAnimation();
    // The bars and the hero's portrait take the health.
    virtual void onHealthChanged();
    // The bars take the maximum and the health; the hero's portrait the health.
    virtual void onMaxHealthChanged();
    // The "life_bar" over the unit at its offset from the anchor; with "life_bar_boss" the boss bar above the
    // top of the screen, handed to the interface (sliding in at once with "intro_anim").
    virtual void createLifeBar();
    // A "blood_decal_type" unit leaves the commons "decal_blood" of that subtype on the decals.
    virtual void createBloodDecal();
    // Selects the unit when no tutorial step runs, it can be selected, lives, no touch-target mode waits,
    // the first touch hits it without dragging and every modifier allows it.
    virtual void handleTouch(const std::vector<engine::Touch*>& touches, engine::Event* event);
    // Cancelled touches are handled as ended ones.
    virtual void onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event);
    // A marker node (retained) shown on the decals while the unit is selected.
    virtual engine::Node* getSelector() const { return _selector; }
    virtual void setSelector(engine::Node* selector);
    // The "shadow" sprite under the unit (z -1), anchored like the figure or by its own "anchor".
    virtual void createShadow();
    // Keeps the shadow on the ground under a unit off the ground.
    virtual void updateShadowPosition();
    // "levitate": the figure bobs between its two offsets and the shadow breathes with it.
    virtual void startLevitate();
    // The six facing windows from "facing_angles" (a missing key reads 0), else 55, 135, 240, 315, 135, 240.
    virtual void initFacingAngles();
    // Takes the destination away and forgets the facing.
    virtual void stopMovement();
    // Turns to the point by the facing windows; a new facing replays the walk when asked, and the unit is
    // mirrored when it looks left of itself (unless "flip_on_facing" is false).
    virtual void faceTowards(const engine::Vec2& point, bool replayWalk);
    // Sets the rally point and walks there (free walkers along an A* route); false when the unit stands,
    // is dead, stunned, paused or hidden, a running skill keeps it, a "rally_delay" skill takes over, or it
    // is already there.
    virtual bool moveToRallyPoint(const engine::Vec2& point, bool engage, bool force);
    // Loops "walkUp", "walkDown" or "walk" (with the walk prefix) by the facing.
    virtual void playWalkAnimation();
    virtual void stopAnimations() { stopAllActions(); }
    // "death" (or the prefix + "Death") then onDeathAnimationFinished; without that animation the unit is
    // removed after 1 s.
    virtual void playDeathAnimation();
    virtual bool canExplode() { return true; }

    // --- Overrides of the game object ---

    // "is_hero"; a hero looks up its index in the heroes data by its "type".
    void onSettingsAssigned() override;
    // The default flags ("canBleed", "canSummonZombies", "canSpawnOnDeath" on; "hasDeepDevilCloud",
    // "canNianHeal" off), then every entry of "custom_fills" over them.
    void readCustomFills() override;
    // The visual of "animations", then "idle_animation" as the idle animation's name, then the idle animation.
    void createAnimations() override;
    // Each "skills" entry with the hero's learned levels written in, then (only when the unit has "skills")
    // the units' "default_config" skills whose key is no skill id of the unit yet.
    void createSkills() override;
    // Blocking enabled, active and not stunned; units the unit carries skip their fixed step otherwise.
    bool canAct() override;
    // Every walk type snaps onto its point but the path walker's.
    bool snapsToMoveTarget() override { return _walkType != kPathWalker; }
    // The skills hear of it; a removed melee opponent is forgotten.
    void onTargetRemoved(BQGameObject* object) override;
    // Tells the level the unit is gone and leaves it; outside a level it leaves its parent.
    void removeFromScene() override;
    // Skills, modifiers and walking, unless the host cannot act or the unit is inactive, dead, stunned,
    // paused or busy with a skill.
    void fixedUpdate(float dt) override;
    // A visible unit shows its selection and counts as selected.
    void onSelected() override;
    void onDeselected() override;
    // The portrait's selection frame goes with the move order.
    void onTouchTargetEnded() override;
    // The life bar follows the mirrored offset, then the figure flips.
    void flipX(bool flipped) override;
    // The skill hooks: a starting skill stops the walk; when the last one finishes the unit walks on.
    void onSkillStarted() override;
    void onSkillFinished() override;
    // A move order from a tap: valid points move the unit (or its squad) with "confirm_feedback", others
    // show "error_feedback" and keep the move mode.
    bool onTouchTargetPosition(int mode, const engine::Vec2& point, const engine::ValueMap& parameters) override;
    // The info panel's map: "basic_info" (with the localised name), "skulls", skill entries, a merged owned
    // unit's map, the health and both armours.
    engine::ValueMap getInfo() override;
    // The node clean-up, then off the level's target listeners.
    void cleanup() override;

    // --- Health, armour and level ---

    // Health at or below 0 and not immortal.
    bool isDead() const { return _health <= 0 && !_immortal; }
    int getHealth() const { return _health; }
    int getMaxHealth() const { return _maxHealth; }
    // No clamping, no health bar.
    void setHealth(int health);
    void setMaxHealth(int health);
    // Up to the maximum.
    void heal(int health);
    bool hasArmor() const { return _magicArmor > 0 || _armor != 0; }
    // Kind 0 the armour, any other the magic armour: set mode only raises it to the value, add mode keeps it
    // in 0..100; the change made, 0 when the armour cannot be changed.
    int addArmor(int value, int kind, bool setMode);
    // The damage scaled by the received-damage factor, less the armour of its type (0 armour, 1 magic
    // armour, 2 half the armour, others none; taken as 0..100) after penetration; halves round away from
    // zero, never below 0.
    int computeDamageAfterArmor(int damage, int damageType, int armorPenetration) const;
    // Takes the damage (a unit that forwards damage hands it to its host; an immortal, dead or removed one
    // takes none; shields absorb first) and dies of it at 0 health; true when more than 0 was dealt.
    bool receiveDamage(int damage, int damageType, int armorPenetration, const DamageCallback& onDamaged);
    // A lethal hit blows the unit up with its "fx_unit_explode" effect; any other is plain damage.
    void explodeWithDefaultFx(int damage, int damageType, int armorPenetration, const DamageCallback& onDamaged);
    // The effect of the key made in the level, then the unit killed without a death animation.
    void explode(const std::string& fxKey, const DamageCallback& onDamaged);
    // The units' "default_config" "fx" entry of the key with the unit's own entry over it, laid over its
    // commons template; empty when even so it names no kind of object (no effect is then made).
    engine::ValueMap getFxConfig(const std::string& fxKey);
    // Nothing on an immortal, dead or removed unit.
    void kill(bool playDeathAnimation, bool leaveBloodDecal, const DamageCallback& onDamaged);
    // Health 0, out of every fight and skill, announced with "bq_event_unit_death"; then, unless a skill
    // (when asked) takes the death over, the rewards, the death sound and the corpse. Once per life: a
    // respawn arms it again.
    void die(bool playDeathAnimation, bool playDeathSound, bool leaveBloodDecal, bool askSkills);
    // Kill achievements, gems, gold; the shadow goes.
    void giveDeathRewards();
    void dropGems();
    void addDeathAchievements();
    void playDeathSound();
    void onDeathAnimationFinished();
    // Kept "fade_time" seconds (raisable for the last 4), faded out over 0.3 s and removed; removed at once
    // with a fade time of 0.
    void fadeOutCorpse();
    bool isDeathAnimationDone() const { return _deathAnimationDone; }
    // A skill that stands in for the dead unit marks its death as through, so its respawn may go on.
    void setDeathAnimationDone(bool done) { _deathAnimationDone = done; }
    bool isAwaitingRespawn() const { return _awaitingRespawn; }
    void setAwaitingRespawn(bool awaiting) { _awaitingRespawn = awaiting; }
    int getArmor() const { return _armor; }
    int getMagicArmor() const { return _magicArmor; }
    int getArmorType() const { return _armorType; }
    // The product of the multiplying part and one plus the added steps: kept apart, each modifier takes off
    // exactly its own share in any order.
    float getDamageReceivedFactor() const { return _damageReceivedMultiplier * (1.0f + _damageReceivedSteps); }
    // The multiplying part: multiplying modifiers multiply it on apply and divide it on removal.
    float getDamageReceivedMultiplier() const { return _damageReceivedMultiplier; }
    void setDamageReceivedFactor(float factor) { _damageReceivedMultiplier = factor; }
    // The added part: stepping modifiers add to it and subtract what they added.
    float getDamageReceivedSteps() const { return _damageReceivedSteps; }
    void addDamageReceivedSteps(float steps) { _damageReceivedSteps += steps; }
    int getLevel() const { return _level; }
    int getExperience() const { return _experience; }
    bool isStunned() const { return _stunCount > 0; }
    // The stuns on the unit, and among them those that wobble it and those that pause it.
    int getStunCount() const { return _stunCount; }
    void setStunCount(int count) { _stunCount = count; }
    int getWobbleCount() const { return _wobbleCount; }
    void setWobbleCount(int count) { _wobbleCount = count; }
    int getPauseCount() const { return _pauseCount; }
    void setPauseCount(int count) { _pauseCount = count; }
    // The silences on the unit.
    int getSilenceCount() const { return _silenceCount; }
    void setSilenceCount(int count) { _silenceCount = count; }
    // Modifiers that take the unit out of play: while one holds it, the end of a stun leaves it disabled.
    void holdOutOfPlay() { ++_outOfPlayHolds; }
    void releaseOutOfPlay() { if (_outOfPlayHolds > 0) --_outOfPlayHolds; }
    int getOutOfPlayHolds() const { return _outOfPlayHolds; }
    // Modifiers that disable the unit while it stays in play (an intimidation walking it back): counted, so that
    // whichever of them and the stuns ends last enables it.
    void holdDisabled() { ++_disabledHolds; }
    void releaseDisabled() { if (_disabledHolds > 0) --_disabledHolds; }
    int getDisabledHolds() const { return _disabledHolds; }
    // Enabled again when no stun and no hold keeps it out and it lives; true when it was.
    bool enableWhenFree();
    int getGems() const { return _gems; }
    void setGems(int gems) { _gems = gems; }
    int getGold() const { return _gold; }
    void setGold(int gold) { _gold = gold; }
    int getSkulls() const { return _skulls; }
    // The shield modifier in the unit's one shield slot; the modifier sets and clears it itself.
    BQModifierShield* getShieldModifier() const { return _shieldModifier; }
    void setShieldModifier(BQModifierShield* shield) { _shieldModifier = shield; }
    float getDelayDeathSound() const { return _delayDeathSound; }
    BQHealthBar* getLifeBar() const { return _lifeBar; }
    BQGameObject* getShadow() const { return _shadow; }
    float getFadeTime() const { return _fadeTime; }
    float getRtsMeleeRange() const { return _rtsMeleeRange; }

    // --- Settings read at init ---

    BQTower* getTower() const { return _tower; }
    int getWalkType() const { return _walkType; }
    // A unit held in place stands (kStanding) until it is let go onto its path again.
    void setWalkType(int walkType) { _walkType = walkType; }
    int getWalkDirection() const { return _walkDirection; }
    // 1 walks the path backwards.
    void setWalkDirection(int direction) { _walkDirection = direction; }
    int getBlockType() const { return _blockType; }
    // An army swap makes its unit one that blocks (0) or one that is blocked (1).
    void setBlockType(int blockType) { _blockType = blockType; }
    int getBlockingRange() const { return _blockingRange; }
    bool isFlying() const { return _flying; }
    void setFlying(bool flying) { _flying = flying; }
    bool canBeTargeted() const { return _canBeTargeted; }
    void setCanBeTargeted(bool targetable) { _canBeTargeted = targetable; }
    bool canBeSelected() const { return _canBeSelected; }
    // A unit that cannot be selected ignores taps (the hero behind the portrait's shut door). While modifiers
    // hold selection off the value is kept for the last of them to put back.
    void setCanBeSelected(bool selectable);
    // Modifiers switch selection off for a while: the first hold keeps the unit's own value, the last
    // release puts it back.
    void holdUnselectable();
    void releaseUnselectable();
    int getUnselectableHolds() const { return _unselectableHolds; }
    bool canBeBlocked() const { return _canBeBlocked; }
    void setCanBeBlocked(bool blockable) { _canBeBlocked = blockable; }
    // The A* terrain masks of route walking and of move orders.
    int getPathTerrainMask() const { return _pathTerrainMask; }
    int getRallyTerrainMask() const { return _rallyTerrainMask; }
    const std::string& getBloodType() const { return _bloodType; }
    const std::string& getIdleAnimation() const { return _idleAnimation; }
    double getFacingWindow(int window) const { return _facingWindows[window]; }
    bool isBlockingEnabled() const { return _blockingEnabled; }
    // The current path node lies in the protected margins of its path.
    bool isInPathMargin() const { return _inPathMargin; }
    void setInPathMargin(bool inMargin) { _inPathMargin = inMargin; }
    const engine::Vec2& getHitOffset() const { return _hitPosition; }
    // Skills move the points for a while and put them back.
    void setHitOffset(const engine::Vec2& offset) { _hitPosition = offset; }
    // The "foot_position" offset.
    const engine::Vec2& getFootPosition() const { return _footPosition; }
    void setFootPosition(const engine::Vec2& offset) { _footPosition = offset; }
    // Its place on a path (path, sub-path, node), set when the level puts it on one.
    int getPathIndex() const { return _pathIndex; }
    int getSubPathIndex() const { return _subPathIndex; }
    int getNodeIndex() const { return _nodeIndex; }
    void setNodeIndex(int nodeIndex) { _nodeIndex = nodeIndex; }
    // Walking towards a destination; a unit without one stands.
    bool isMoving() const { return !(_destination == engine::Vec2()); }
    const engine::Vec2& getDestination() const { return _destination; }
    // Stores the point only.
    void setDestination(const engine::Vec2& point) { _destination = point; }
    int getFacing() const { return _facing; }
    // Mounts hand their facing to their riders.
    void setFacing(int facing) { _facing = facing; }
    // In the fight: set at init, cleared while the unit is taken out of it (and at death). A stun disables
    // the unit but leaves it in play: it is still a target and still takes modifiers.
    bool isActive() { return (isEnabled() || _stunCount > 0) && _outOfPlayHolds == 0; }
    // Walks a path or keeps to a fixed one.
    bool isOnPath() const { return _walkType == kPathWalker || _fixedPath; }
    // The nodes of its path ahead of its current node (the count minus the index).
    int getRemainingNodes() const;
    const std::shared_ptr<std::vector<engine::Vec2>>& getPathNodes() const { return _pathNodes; }

    // --- Walking ---

    // Plans a move when standing, steps towards the destination and handles the arrival.
    void updateMovement();
    // Whether a move was started: a path walker heads for its node, a unit in melee for its melee spot, a
    // free walker for its next waypoint, others for their rally point.
    bool planNextMove();
    // A standing unit plans again; with nothing to do it idles (when asked) and faces its fight.
    void resumeWalking(bool playIdle);
    void onDestinationReached();
    // The next node (the previous when walking backwards); at the end of the path an enemy takes its skulls
    // off the lives (a boss ends the level), pays its gold and leaves.
    void onPathNodeReached();
    // Free walkers go on to their next waypoint; others stand and idle unless their movement skill takes
    // the arrival over.
    void onPointReached();
    // Heads for the current node, clamped to the last one.
    void moveToPathNode();
    // Path walkers head for their node.
    void advanceOnPath();
    // Rally and free walkers go back to their rally point. A path walker that left its path takes the
    // nearest legal node (nodesForward further on when legal); with none found it stays pending and tries
    // again next step.
    void returnToPath(int searchRange, int nodesForward, bool keepPlan, int searchLimit, bool randomSubPath,
                      bool ownPathOnly);
    bool isReturnToPathPending() const { return _returnToPathPending; }
    void setReturnToPathPending(bool pending) { _returnToPathPending = pending; }
    // A path walker put down at a spot that no path position binds yet (it has no node list) takes the nearest
    // legal node in its next step and walks on from there, as a spawn entrance would bind it; any other unit
    // is left as it is.
    void joinNearestPath();
    // The unit's path, sub-path and node from the level's path (all three must exist).
    void setPositionwithData(const bqDataPath& dataPath);
    // The rally point: where a rally or free walker stands.
    const engine::Vec2& getRallyPoint() const { return getMoveTarget(); }
    void returnToRallyPoint();
    // Walks straight to the point (a movement skill may take it over), leaving any fight.
    void moveToPosition(const engine::Vec2& point);
    // "taunt_sound", when the unit has one.
    void playTauntSound();
    // The A* route to the point over the unit's path terrains; the next waypoint is the last.
    void findRouteTo(const engine::Vec2& point);
    // The next waypoint's cell centre, (0, 0) when the route is done; the last one becomes the rally point.
    engine::Vec2 popRouteWaypoint();
    void clearRoute();
    // Mirrors the unit towards the point (unless "flip_on_facing" is false).
    void flipTowards(const engine::Vec2& point);
    // Shows the first frame of the facing's walk (stun poses), when the unit allows it.
    void walkAnimationForDirection(int facing);
    void setBaseIdleAnimation(const std::string& name) { _idleAnimation = name; }
    const std::string& getWalkAnimationPrefix() const { return _walkAnimationPrefix; }
    void setWalkAnimationPrefix(const std::string& prefix) { _walkAnimationPrefix = prefix; }
    const std::string& getDeathAnimationPrefix() const { return _deathAnimationPrefix; }
    void setDeathAnimationPrefix(const std::string& prefix) { _deathAnimationPrefix = prefix; }
    // A "walk_trail" object at the feet every "cooldow" seconds of walking.
    void updateWalkTrail();
    // The margin flag of the node: the path's protected zone at either end.
    void updatePathMarginFlag();
    void updatePathMarginFlag(const bqDataPath& dataPath);
    engine::Vec2 getCurrentNodePosition() const;
    engine::Vec2 getPathNodePosition(int index) const;
    // Straight on along the velocity's direction at the unit's speed.
    engine::Vec2 extrapolatePosition(float seconds) const;
    // Where a path walker will be after the time along its nodes (the middle of the segment it reaches);
    // others extrapolate.
    engine::Vec2 predictPositionAfter(float seconds);

    // --- Swap, level and experience ---

    // A unit of the type in this one's place and state (walk, facing, rally point, fight, path, gems; gold
    // when asked), its "spawn" skill started when asked and it is not inside its tower. The caller adds it to
    // the level and removes this one.
    BQUnit* swapUnit(const std::string& typeName, BQTower* tower, bool runSpawnSkill, bool keepGold);
    // The level, health and armour of it, and every skill at the skill level.
    void setLevel(int level, int skillLevel);
    // Heroes below level 10: the amount scaled by the hero level factor (and special training), saved, and
    // as many level-ups as it reaches.
    void addExperience(const std::string& skillId, float amount);
    // One hero level more: saved, full health at the new maximum, the "level_up" skill.
    void levelUp();
    // Out of play for a while: no blocking, skills, fight or walk; with removeFromLists every aimer lets go.
    void deactivate(bool removeFromLists);
    void activate();
    // Hidden inside its tower, which then lets it out.
    void enterTower();
    bool isInsideTower() const { return _insideTower; }
    // Free-standing units a followed parent's or their own; carried ones their host's.
    engine::Vec2 getEffectivePosition() override;
    // Back into the entities layer as a free-standing unit.
    void releaseFromHost();
    // Onto its host's animation node.
    void mountOnHost();
    void setTower(BQTower* tower) { _tower = tower; }
    bool selectsFromTower() const { return _selectFromTower; }

    // --- Melee pairing ---

    // The centre of the area the unit blocks: its squad's rally point, its tower's rally point (path walkers,
    // standing units, and others of a tower with a rally action), else its own rally point.
    engine::Vec2 getBlockAnchor() const;
    // A live, blockable enemy in the block range round the anchor that no one holds yet; one that another
    // blocker holds is noted as the last engaged target of the scan.
    virtual bool canBlockUnit(BQUnit* enemy);
    // Drops an opponent that is gone; a blocker then looks for a free enemy in range (an extra blocker leaves
    // its pair for one), else joins a held one as an extra blocker.
    void scanForEnemies();
    // The blocker takes the enemy on (binding it when no one holds it) and walks to its melee spot.
    void engageOpponent(BQUnit* enemy);
    // Straight into melee where the unit stands; the enemy is bound to this unit and faces it.
    void startBlocking(BQUnit* enemy);
    // Called on the enemy: it stops and waits for its blocker.
    void bindToBlocker(BQUnit* blocker);
    // Beside the opponent at the sum of both block x positions, on the side it faces; extra blockers stand
    // 6 points above or below and 3 points closer.
    engine::Vec2 computeMeleeSpot();
    // Called on the enemy: the side (1 or 2) an extra blocker takes; a random one once both are taken.
    int takeMeleeSide();
    // Leaves the fight, giving back the side or the link it held at its opponent.
    void stopFighting();
    // A unit in melee whose opponent is no longer a live one leaves the fight (path walkers back to their
    // path, other blockers to their rally point).
    void checkMeleeOpponent();
    // The opponent lives, fights someone of another army and, for a blockable unit, fights this one.
    bool hasLiveOpponent() const;
    bool canPlayIdleBlock() const;
    // Mirrored to look at its opponent.
    void faceOpponent();
    BQUnit* getOpponent() const { return _opponent; }
    bool isInMelee() const { return _inMelee; }
    // Skills that steer a block type 3 unit into its fight set the flag themselves.
    void setInMelee(bool inMelee) { _inMelee = inMelee; }
    bool isEngaged() const { return _engaged; }
    const engine::Vec2& getMeleeSpot() const { return _meleeSpot; }
    int getMeleeSide() const { return _meleeSide; }
    int getMeleeSideCount(int side) const { return side == 1 || side == 2 ? _meleeSideCounts[side] : 0; }
    int getBlockXPosition() const { return _blockXPosition; }
    // The squad the unit belongs to (retained), or none.
    BQSquad* getSquad() const { return _squad; }
    void setSquad(BQSquad* squad);
    // Out of its squad: the squad lets go of it, then the link is cleared.
    void leaveSquad();

    // --- Presentation ---

    // Selects the squad of a movable squad member, else the unit in the info panel.
    void select();
    // The marker on the decals; rally and free walkers that can be moved enter the move mode, unless their
    // tower moves them.
    void showSelection();
    void hideSelection();
    // A hero's portrait (settings "portrait"), handed to the interface.
    void createHeroPortrait();
    // With a "selector" map: the marker shown while the unit is selected.
    void createSelector();
    BQHeroPortrait* getHeroPortrait() const { return _heroPortrait; }
    BQHealthBarBoss* getBossLifeBar() const { return _bossLifeBar; }
    void showShadow();
    // Hidden unless "shadow" "hide_on_death" is false.
    void hideShadowOnDeath();
    engine::Vec2 getHeadPosition();
    // The head offset ("head_position"); skills move it for a while.
    const engine::Vec2& getHeadOffset() const { return _headPosition; }
    void setHeadOffset(const engine::Vec2& offset) { _headPosition = offset; }
    // The head offset from the anchor, mirrored with the figure.
    engine::Vec2 getMirroredHeadPosition();
    // Where the pop words of hits appear.
    engine::Vec2 getPopPosition();
    engine::Vec2 getDeathPosition();
    // A blood effect of the unit's blood type at its hit position, on the layer the effect names.
    void spawnBloodFx(engine::ValueMap fx);

    // --- Off-screen indicator ---

    // Into the interface layer, pulsing, while not shown already.
    void showOffscreenIndicator();
    void hideOffscreenIndicator();

    // --- Accessor pairs ---

    const std::string& getUnitKey() const { return _swapType; }
    void setUnitKey(const std::string& key) { _swapType = key; }
    // Taken out of play by a skill or a cutscene; the level's queries pass over inactive units.
    bool isInactive() const { return _inactive; }
    void setInactive(bool inactive) { _inactive = inactive; }
    const std::string& getIdleAnimationSuffix() const { return _idleAnimationSuffix; }
    void setIdleAnimationSuffix(const std::string& suffix) { _idleAnimationSuffix = suffix; }
    bool isEffectsHidden() const { return _effectsHidden; }
    void setEffectsHidden(bool hidden) { _effectsHidden = hidden; }
    // In a fight: block type 3 by its own melee flag; otherwise it needs an opponent, and then block type 0
    // its own engagement (with mutualOnly the opponent must fight it back), block type 1 the opponent's.
    bool isFighting(bool mutualOnly) const;
    BQSkill* getMovementSkill() const { return _movementSkill; }
    void setMovementSkill(BQSkill* skill) { _movementSkill = skill; }
    // Every hit passes through it after the shield modifier and before the armour.
    BQSkillShield* getShieldSkill() const { return _shieldSkill; }
    void setShieldSkill(BQSkillShield* skill) { _shieldSkill = skill; }
    // Set by every hit; the recently-damaged skill clears it a cooldown after the last one.
    bool isRecentlyDamaged() const { return _recentlyDamaged; }
    void setRecentlyDamaged(bool damaged) { _recentlyDamaged = damaged; }
    BQSkill* getRecentlyDamagedSkill() const { return _recentlyDamagedSkill; }
    void setRecentlyDamagedSkill(BQSkill* skill) { _recentlyDamagedSkill = skill; }
    // Its cooldown restarts whenever a skill of the unit finishes.
    BQSkill* getIdleFlipSkill() const { return _idleFlipSkill; }
    void setIdleFlipSkill(BQSkill* skill) { _idleFlipSkill = skill; }
    BQSkill* getDodgeSkill() const { return _dodgeSkill; }
    void setDodgeSkill(BQSkill* skill) { _dodgeSkill = skill; }
    // Melee blows on the unit ask it to return damage to the striker.
    BQSkill* getSpikedArmorSkill() const { return _spikedArmorSkill; }
    void setSpikedArmorSkill(BQSkill* skill) { _spikedArmorSkill = skill; }
    BQSkill* getRespawnSkill() const { return _respawnSkill; }
    void setRespawnSkill(BQSkill* skill) { _respawnSkill = skill; }
    bool canBeRaised() const { return _raisable; }
    void setCanBeRaised(bool raisable) { _raisable = raisable; }
    // Paused by a stun that freezes its pose (the pause count).
    bool isPaused() const { return _pauseCount > 0; }
    bool isHero() const { return _hero; }
    void setHero(bool hero) { _hero = hero; }
    bool isBoss() const { return _boss; }
    void setBoss(bool boss) { _boss = boss; }
    int getHeroId() const { return _heroId; }
    void setHeroId(int heroId) { _heroId = heroId; }
    bool forwardsDamageToParent() const { return _forwardDamageToParent; }
    void setForwardsDamageToParent(bool forward) { _forwardDamageToParent = forward; }
    BQSkill* getSpawnEntrySkill() const { return _spawnEntrySkill; }
    void setSpawnEntrySkill(BQSkill* skill) { _spawnEntrySkill = skill; }
    // The A* route; the next waypoint is the last node. The setter's copy retains each node.
    engine::Vector<BQAStarNode*>& getWaypoints() { return _waypoints; }
    void setWaypoints(const engine::Vector<BQAStarNode*>& waypoints) { _waypoints = waypoints; }
    // Immune by its own flag or while a scene holds it out of the modifiers' reach.
    bool isModifierImmune() const { return _modifierImmune || _immuneHolds > 0; }
    void setModifierImmune(bool immune) { _modifierImmune = immune; }
    // A running scene keeps its speaker untouchable: modifiers that would cancel the scene cannot land.
    // Counted, so that overlapping scenes let go in any order; the unit's own flag is left alone.
    void holdModifierImmune() { ++_immuneHolds; }
    void releaseModifierImmune()
    {
        if (_immuneHolds > 0) --_immuneHolds;
    }
    bool isImmortal() const { return _immortal; }
    void setImmortal(bool immortal) { _immortal = immortal; }
    bool canChangeIdlePositionOutPath() const { return _idlePositionOutPathAllowed; }
    void setCanChangeIdlePositionOutPath(bool allowed) { _idlePositionOutPathAllowed = allowed; }
    bool takesLivesAtExit() const { return _livesAtExit; }
    void setTakesLivesAtExit(bool takesLives) { _livesAtExit = takesLives; }
    // It walked out through the exit of its path, taking its lives: what a level's count calls escaped, as
    // against a unit the level took out some other way.
    bool hasLeftThroughExit() const { return _leftThroughExit; }
    // One of its skills still needs it in the level (a scene waiting for its wave): it does not leave at the exit.
    bool keepsSceneInLevel() const;
    // Retained: the indicator lives outside the unit's tree while it is shown.
    BQGameObject* getOffscreenIndicator() const { return _offscreenIndicator; }
    void setOffscreenIndicator(BQGameObject* indicator);
    // A child of the indicator.
    BQGameObject* getOffscreenIndicatorArrow() const { return _offscreenIndicatorArrow; }
    void setOffscreenIndicatorArrow(BQGameObject* arrow) { _offscreenIndicatorArrow = arrow; }
    bool isKilled() const { return _killed; }
    void setKilled(bool killed) { _killed = killed; }
    // A machine that its overheat skill holds between death and explosion, and whether a repairer holds it.
    bool isOverheated() const { return _overheated; }
    void setOverheated(bool overheated) { _overheated = overheated; }
    bool isBeingRepaired() const { return _beingRepaired; }
    void setBeingRepaired(bool beingRepaired) { _beingRepaired = beingRepaired; }
    // Inside a carnivorous plant, between its swallow and its release.
    bool isSwallowed() const { return _swallowed; }
    void setSwallowed(bool swallowed) { _swallowed = swallowed; }
    // A unit brought back from its death without a respawn (a repaired machine) may die again.
    void reopenDeath() { _deathHandled = false; }
    bool canBeModifiedArmor() const { return _armorModifiable; }
    void setCanBeModifiedArmor(bool modifiable) { _armorModifiable = modifiable; }
    bool hasFixedPath() const { return _fixedPath; }
    void setHasFixedPath(bool fixed) { _fixedPath = fixed; }

    // --- Predictions for aiming ---

    // Nodes a moving path walker covers in the time, cut at the ends of its path; 0 for any other unit.
    int getNodesAhead(float nodeSpacing, float seconds) const;
    engine::Vec2 getFuturePosition(float nodeSpacing, float seconds);
    engine::Vec2 getPathPositionAhead(bool ahead, float seconds);
    // A path walker's path position ahead (sub-path 0 when asked); others the level's nearest node.
    bqDataPath getDataPath(bool firstSubPath, int nodesAhead) const;
    bqDataPath getDataPathAfter(bool firstSubPath, float seconds) const;

protected:
    // Heroes take their saved level and experience over the init's level.
    void loadHeroProgress();
    // The health of the level: player units from "health" (heroes with the iron-will upgrade scaled),
    // enemies from their "difficulty" entry or "health" times the difficulty's health factor; no "health"
    // makes the unit immortal. Then "armor", the skills that unlock with the level and, for heroes, the
    // skills that follow the hero's level.
    void updateHealthAndArmor();
    int getEnemyHealth() const;
    // A soldier of the player's tower gains the war-rations share of its health.
    void applyWarRations();
    // The walk of the facing with the prefix; "walk" when the up or down one is missing.
    std::string walkAnimationName(int facing);

    // Fields in the order of the unit model.
    bool _deathOnFloor = false;
    bool _blockingEnabled = false;
    bool _inPathMargin = false;
    int _armorType = 0;
    // Children of the unit, or of the interface for the boss bar; not retained.
    BQHealthBar* _lifeBar = nullptr;
    BQHealthBarBoss* _bossLifeBar = nullptr;
    int _lifeBarOffsetX = 0;
    float _fadeTime = 5.0f;
    int _skulls = 0;
    int _gold = 0;
    float _damageReceivedMultiplier = 1.0f;
    float _damageReceivedSteps = 0.0f;
    bool _recentlyDamaged = false;
    int _walkType = 0;
    engine::Vec2 _destination;
    int _facing = kFacingNone;
    int _stunCount = 0;
    int _wobbleCount = 0;
    int _pauseCount = 0;
    int _silenceCount = 0;
    int _outOfPlayHolds = 0;
    int _disabledHolds = 0;
    int _unselectableHolds = 0;
    // The unit's own selectability while holds keep it off.
    bool _ownSelectable = true;
    // "walk_trail" as read at init: whether there is one, and the object it leaves.
    bool _hasWalkTrail = false;
    engine::ValueMap _walkTrailFx;
    float _walkTrailCooldown = 0.0f;
    float _walkTrailTimer = 0.0f;
    // Shared with the path and with every unit on the same sub-path.
    std::shared_ptr<std::vector<engine::Vec2>> _pathNodes;
    int _pathIndex = 0;
    int _nodeIndex = 0;
    int _subPathIndex = 0;
    bool _returnToPathPending = false;
    int _walkDirection = 0;
    bool _flying = false;
    bool _inMelee = false;
    // Not retained: forgotten when it leaves the level.
    BQUnit* _opponent = nullptr;
    int _blockType = 0;
    int _blockingRange = 0;
    int _blockXPosition = 0;
    // Extra blockers on side 1 and side 2 (index 0 unused).
    int _meleeSideCounts[3] = {0, 0, 0};
    int _meleeSide = 0;
    // Retained; only meaningful during one scan.
    BQTarget* _lastEngagedTarget = nullptr;
    bool _canBeBlocked = true;
    engine::Vec2 _meleeSpot;
    bool _engaged = false;
    float _rtsMeleeRange = 0.0f;
    bool _awaitingRespawn = false;
    bool _deathAnimationDone = false;
    bool _insideTower = false;
    std::string _walkAnimationPrefix;
    std::string _deathAnimationPrefix;
    bool _transformsOnMelee = false;
    bool _overheated = false;
    BQSkill* _idleFlipSkill = nullptr;
    bool _beingRepaired = false;
    bool _swallowed = false;
    bool _canBeTargeted = true;
    int _level = 1;
    int _experience = 0;
    BQHeroPortrait* _heroPortrait = nullptr;
    std::string _bloodType = "red";
    engine::Vec2 _hitPosition;
    engine::Vec2 _headPosition;
    engine::Vec2 _deathPosition;
    engine::Vec2 _footPosition;
    BQTower* _tower = nullptr;
    BQGameObject* _shadow = nullptr;
    bool _canBeSelected = true;
    engine::EventListenerTouchAllAtOnce* _touchListener = nullptr;
    bool _selectFromTower = true;
    bool _flipOnFacing = true;
    bool _hasIdleBlock = false;
    int _pathTerrainMask = 1;
    int _rallyTerrainMask = 1;
    BQModifierShield* _shieldModifier = nullptr;
    BQSkill* _spikedArmorSkill = nullptr;
    bool _teleporting = false;
    std::string _swapType;
    bool _inactive = false;
    std::string _idleAnimationSuffix;
    bool _effectsHidden = false;
    BQSkill* _movementSkill = nullptr;
    BQSkillShield* _shieldSkill = nullptr;
    BQSkill* _recentlyDamagedSkill = nullptr;
    BQSkill* _dodgeSkill = nullptr;
    BQSkill* _respawnSkill = nullptr;
    bool _raisable = false;
    bool _hero = false;
    bool _boss = false;
    int _heroId = -1;
    bool _forwardDamageToParent = false;
    BQSkill* _spawnEntrySkill = nullptr;
    engine::Vector<BQAStarNode*> _waypoints;
    bool _modifierImmune = false;
    int _immuneHolds = 0;
    bool _immortal = false;
    bool _idlePositionOutPathAllowed = false;
    bool _livesAtExit = true;
    bool _leftThroughExit = false;
    BQGameObject* _offscreenIndicator = nullptr;
    BQGameObject* _offscreenIndicatorArrow = nullptr;
    bool _killed = false;
    bool _armorModifiable = true;
    bool _fixedPath = false;
    std::string _idleAnimation = "idle";
    double _facingWindows[kFacingWindowCount] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    std::string _tauntSound;
    std::string _deathSound;
    float _delayDeathSound = 0.0f;
    bool _shadowFollowsHeight = false;
    bool _canBeSetFirstFrameWalking = true;
    std::string _displayName;
    int _gems = 0;
    int _maxHealth = 0;
    int _health = 0;
    int _armor = 0;
    int _magicArmor = 0;
    bool _triggerDeathAchievements = true;
    // Retained.
    engine::Node* _selector = nullptr;
    // The death of this life has run; a respawn clears it.
    bool _deathHandled = false;
    // A removal has begun: later ones do nothing.
    bool _removalStarted = false;
    bool _leftScene = false;
    // Retained.
    BQSquad* _squad = nullptr;

private:
    void readWalkSettings();
    void readCombatSettings();
    void readPresentationSettings();
    void createTouchListener();
    void placeAnimationAtHeight();
    void createOffscreenIndicator();
    // Forgets the skills it pointed at once they are released.
    void forgetSkills();
    // The point a tap may send the unit to.
    bool isValidMovePoint(const engine::Vec2& point) const;
    // The life bar's x for the flip: the anchor offset plus the mirrored "life_bar" x.
    float lifeBarX(bool flipped);
    static bool isExit(int army, int nodeIndex, int nodeCount);
};
