// BQGameObject: the sprite every level entity is built on: its settings, skills, owned units, modifiers,
// decorations, level events and its place in the level scene's update lists.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vec3.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/Sprite.h"
#include "game/gameplay/BQFrameTimeline.h"
#include "game/gameplay/BQSharedSettings.h"
#include "game/modifiers/BQModifier.h"
#include "game/skills/BQSkill.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {
class ActionInterval;
class Animation;
class Event;
class GLProgramState;
class Touch;
}

class BQExoSkeletonNode;
class BQMovement;
class BQNodeAnimatedByLayers;
class BQQuickMenu;
class BQSkillUnitFollowParent;
class BQSkillUnitExtraGold;
class BQUnit;

class BQGameObject : public engine::Sprite {
public:
    using CreatedKind = BQGameObject;
    // Callbacks by the index of the frame they follow.
    using FrameCallbacks = BQFrameTimeline::FrameCallbacks;

    // Animation kinds: layered sprites, sprite animations, none set, without animation, skeleton.
    enum AnimationKind : int { kLayered = 0, kSpriteAnimations = 1, kNoAnimation = 2, kWithoutAnimation = 3, kSkeleton = 4 };

    // A bare object with empty settings; null when the sprite cannot be made.
    static BQGameObject* create();
    // An initialised object at the position; null when the sprite cannot be made.
    static BQGameObject* create(const engine::ValueMap& settings, const engine::Vec2& position);

    // Factories construct entities through createBasicInstance.
    BQGameObject();
    ~BQGameObject() override;

    // --- Creation and the base answers of the virtual operations ---

    virtual bool initEmpty();
    virtual bool init(engine::ValueMap settings, engine::Vec2 position);
    // The same over a map shared read-only with other objects: nothing is copied until this one changes it.
    bool initShared(std::shared_ptr<const engine::ValueMap> settings, engine::Vec2 position);
    // Kind 2; with "create_animations_on_init" the visual of the settings' "animations".
    virtual void createAnimations();
    virtual void onSettingsAssigned() {}
    virtual void frameUpdate(float dt) { _deltaTime = dt; }
    // Stores dt and steps the skills.
    virtual void fixedUpdate(float dt);
    virtual void lateUpdate(float dt) { _deltaTime = dt; }
    // True while no touch-targeting mode is active.
    virtual bool canBeTouched();
    // A change of flip first moves owned units with a "position_flipped" to their mirrored places and flips
    // them; then the visual is mirrored (kind 3 has none). The same flag again sets the visual only.
    virtual void flipX(bool flipped);
    // Of the skeleton (kind 4), the layered node (kind 0), else the sprite.
    virtual bool isFlippedX() const;
    virtual void createSkills();
    virtual void onSkillStarted() {}
    virtual void onSkillFinished() {}
    virtual void levelUpSkill(const std::string& id);
    // The first skill with the id: its level minus its initial level; 0 without one.
    virtual int getSkillUpgradeCount(const std::string& id);
    virtual engine::Vec2 getEffectivePosition() { return getPosition(); }
    // The quick menu's questions and the player's confirmed choice: an item is an action type and key.
    // The cost is the price the menu showed (0 when it showed none).
    virtual void onQuickMenuAction(const std::string& /*actionType*/, const std::string& /*actionKey*/, int /*cost*/) {}
    // Any of "cost", "current_level", "max_level", "init_level", "sound".
    virtual engine::ValueMap getQuickMenuActionInfo(const std::string& /*actionType*/, const std::string& /*actionKey*/)
    {
        return {};
    }
    virtual bool isQuickMenuActionAvailable(const std::string& /*actionType*/, const std::string& /*actionKey*/)
    {
        return true;
    }
    // Completes the item's tooltip texts and has the menu show them.
    virtual void fillQuickMenuTooltip(const std::string& /*actionType*/, const std::string& /*actionKey*/,
                                      BQQuickMenu* /*menu*/, engine::ValueMap& /*tooltip*/)
    {
    }
    virtual void createDecos();
    virtual void onSelected() {}
    virtual void onDeselected() {}
    virtual bool onTouchTargetPosition(int /*mode*/, const engine::Vec2& /*position*/,
                                       const engine::ValueMap& /*parameters*/)
    {
        return false;
    }
    virtual void onTouchTargetEnded() {}
    virtual bool snapsToMoveTarget() { return false; }
    virtual void loadLevelSettings() {}
    // Into the node that carries the visual: the object itself but for layered and skeleton objects.
    virtual void addChildToAnimation(engine::Node* node);
    // Kind 4 over the cached skeletal asset of the key, drawn in a holder node; a missing asset is logged
    // and leaves no skeleton node.
    virtual void createExoSkeleton(const std::string& key);
    // An endless eased bob of the layered node between the two offsets; nothing without one.
    virtual void startLevitation(const engine::Vec2& offsetA, const engine::Vec2& offsetB, float duration);
    // The sprite (kinds 1 to 3) or every layer (kind 0) takes the state, then every owned unit is asked.
    virtual void setAnimationProgramState(engine::GLProgramState* state);
    // On the state of the sprite (kinds 1 to 3) or of every layer (kind 0), then straight on the state of
    // every owned unit's own node.
    virtual void setAnimationUniformFloat(const std::string& name, float value);
    virtual bool canAct() { return true; }
    // Passes a "skills_alternate" skill on to the next owned unit that has it.
    virtual void swapSkills(const std::string& key);
    virtual engine::ValueMap getInfo() { return {}; }
    virtual float getHeight() const { return _height; }
    virtual void setHeight(float height) { _height = height; }
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    // Units and towers on their way out: the schedule node goes, skills are told, owned units removed.
    virtual void cleanUpBeforeRemoval();
    // Skills hear of it; a unit leaves the owned units.
    virtual void onTargetRemoved(BQGameObject* object);
    virtual int getModifierSize() const { return _modifierSize; }
    virtual void setModifierSize(int size) { _modifierSize = size; }
    virtual BQMovement* getMovement() const { return _movement; }
    // Retains the new movement, then releases the old one; the same one changes nothing.
    virtual void setMovement(BQMovement* movement);
    virtual BQGameObject* getHost() const { return _host; }
    virtual void setHost(BQGameObject* host) { _host = host; }
    virtual int getUpdatePriority() const { return _updatePriority; }
    virtual void setUpdatePriority(int priority) { _updatePriority = priority; }
    virtual engine::Node* getScheduleNode() const { return _scheduleNode; }
    // Not retained: the node lives as a child.
    virtual void setScheduleNode(engine::Node* node) { _scheduleNode = node; }
    virtual float getDeltaTime() const { return _deltaTime; }
    virtual void setDeltaTime(float dt) { _deltaTime = dt; }
    virtual void readCustomFills() {}

    // Joins the running level scene's update lists chosen by the three list flags; onExit leaves them.
    void onEnter() override;
    void onExit() override;

    // --- Settings and plain state ---

    const engine::ValueMap& getSettings() const { return _settings; }
    // The object's own working copy, changeable in place; other objects made from the same map never see it.
    engine::ValueMap& editSettings() { return _settings.edit(); }
    // The settings as the object was made with them (but for "info", see setInfo).
    const engine::ValueMap& getPristineSettings() const { return _pristineSettings; }
    // Stores the value under "info" in the pristine settings.
    void setInfo(const engine::Value& info);
    int getAnimationKind() const { return _animationKind; }
    float getDamageMultiplier() const { return _damageMultiplier; }
    // Posts "on_info_changed" while selected.
    void setDamageMultiplier(float multiplier);
    // Dispatches "on_info_changed" with this object as user data.
    void postInfoChanged();
    void setRemoved(bool removed) { _removed = removed; }
    bool isRemoved() const { return _removed; }
    bool isInScene() const { return _inScene; }
    bool isSelected() const { return _selected; }
    bool isFreeStanding() const { return _freeStanding; }
    void setFreeStanding(bool freeStanding) { _freeStanding = freeStanding; }
    int getArmyType() const { return _armyType; }
    void setArmyType(int army) { _armyType = army; }
    bool canBeMoved() const { return _canBeMoved; }
    int getSkillsUpgrades() const { return _skillsUpgrades; }
    // The speed times the speed factor.
    float getSpeed() const { return _speed * _speedFactor; }
    // The speed value before the speed factor.
    float getBaseSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    float getSpeedFactor() const { return _speedFactor; }
    void setSpeedFactor(float factor) { _speedFactor = factor; }
    const engine::Vec2& getVelocity() const { return _velocity; }
    void setVelocity(const engine::Vec2& velocity) { _velocity = velocity; }
    const engine::Vec2& getMoveTarget() const { return _moveTarget; }
    void setMoveTarget(const engine::Vec2& target) { _moveTarget = target; }
    const engine::Vec2& getQuickMenuOffset() const { return _quickMenuOffset; }
    void setQuickMenuOffset(const engine::Vec2& offset) { _quickMenuOffset = offset; }
    // Where the object's quick menu opens: a little above its spot, moved by its own offset.
    engine::Vec2 getQuickMenuPlace() const { return getPosition() + engine::Vec2(0.0f, 22.0f) + _quickMenuOffset; }
    // Left, right, up and down.
    float getTouchInset(int side) const { return _touchInsets[side]; }
    // Widens the hit rectangle by each amount on its side.
    void setTouchInsets(float left, float right, float up, float down)
    {
        _touchInsets[0] = left;
        _touchInsets[1] = right;
        _touchInsets[2] = up;
        _touchInsets[3] = down;
    }
    bool joinsFrameUpdate() const { return _joinsFrameUpdate; }
    bool joinsFixedUpdate() const { return _joinsFixedUpdate; }
    bool joinsLateUpdate() const { return _joinsLateUpdate; }
    // Pays its gold when a bullet the object shot kills its target; null by default.
    BQSkillUnitExtraGold* getExtraGoldSkill() const { return _extraGoldSkill; }
    void setExtraGoldSkill(BQSkillUnitExtraGold* skill) { _extraGoldSkill = skill; }
    BQSkillUnitFollowParent* getFollowParentSkill() const { return _followParentSkill; }
    void setFollowParentSkill(BQSkillUnitFollowParent* skill) { _followParentSkill = skill; }
    // 1.0 for a modifier size of 1, else 0.7.
    float getModifierEffectScale() const { return _modifierSize == 1 ? 1.0f : 0.7f; }
    const engine::Vec2& getModifierPosition() const { return _modifierPosition; }
    void setModifierPosition(const engine::Vec2& position) { _modifierPosition = position; }
    // The anchor point in points plus the modifier position.
    engine::Vec2 getModifierOffset();
    void setCustomFill(const std::string& key, int value) { _customFills[key] = value; }
    // The key is present and holds exactly that value.
    bool matchesCustomFill(const std::string& key, int value) const;
    // Removes the object from its parent with clean-up.
    virtual void removeFromScene();
    // One step of the movement towards the point; nothing without a movement.
    void moveTowards(const engine::Vec2& point, float targetHeight);
    // False without a movement.
    bool hasArrived(const engine::Vec2& point);
    // True without a movement.
    bool isAtMoveTarget();

    // --- Skills ---

    void updateSkills();
    BQSkill* getSkill(const std::string& id) const;
    bool hasSkill(const std::string& id) const { return getSkill(id) != nullptr; }
    BQSkill* getSkillByKey(const std::string& key) const;
    engine::Vector<BQSkill*> getSkillsByKey(const std::string& key) const;
    bool hasSkillWithKey(const std::string& key) const { return getSkillByKey(key) != nullptr; }
    // A retained copy.
    engine::Vector<BQSkill*> getSkills() const { return _skills; }
    BQSkill* getCurrentSkill() const { return _currentSkill; }
    void setCurrentSkill(BQSkill* skill) { _currentSkill = skill; }
    bool isExecutingSkill() const { return _currentSkill != nullptr; }
    BQSkill* getMainSkill() const { return _mainSkill; }
    // Posts "on_info_changed" while selected.
    void setMainSkill(BQSkill* skill);
    // Refuses a level-0 skill unless its id is "ultimate"; queues behind a running skill (false); else
    // starts it (true).
    bool startOrQueueSkill(BQSkill* skill);
    // Starts the first queued skill; false when the queue is empty.
    bool startNextQueuedSkill();
    // Appends to the queue (retained), behind the skills already waiting.
    void queueSkill(BQSkill* skill) { _skillQueue.pushBack(skill); }
    void clearQueuedSkills() { _skillQueue.clear(); }
    bool isSkillQueued(BQSkill* skill) const { return _skillQueue.contains(skill); }
    void upgradeSkillsToLevel(int level);
    // False at the first skill that refuses (the rest and the owned units untouched); then the owned units.
    bool cancelAllSkills(bool force);
    bool canCancelSkills(bool force) const;
    // Cancels the skill with force and drops it; the skill forgets its owner.
    void removeSkill(BQSkill* skill);
    void silenceSkills();
    void unsilenceSkills();
    bool hasSilenceableSkill() const;
    // The skill with the id acts at once when its level is above 0.
    void triggerSkill(const std::string& id);
    void notifySkillsPlaced();

    // --- Level events ---

    // Appends (retained) to the skills started when the event runs.
    void addLevelEventSkill(BQSkill* skill, const std::string& eventName);
    // Starts or queues the event's skills, then passes the event to the owned units.
    void runLevelEvent(const std::string& eventName);
    const std::map<std::string, engine::Vector<BQSkill*>>& getLevelEventSkills() const { return _levelEventSkills; }

    // --- Owned units ---

    // The units of "units"/"units", carried in this object's animation node.
    void createUnits();
    // Appends the unit to the owned units (retained) with this object as its host; where it is drawn stays the
    // caller's choice.
    void addOwnedUnit(BQUnit* unit);
    // Takes the unit off the owned units (released); where it is drawn and its host stay the caller's choice.
    void removeOwnedUnit(BQUnit* unit);
    // A retained copy.
    engine::Vector<BQUnit*> getUnits() const;
    // Appends a unit made elsewhere that walks on its own (retained, no host set); it leaves the list when it is
    // removed and goes with this object.
    void addFollowingUnit(BQUnit* unit);
    int getAlternateIndex() const { return _alternateIndex; }
    void activateAlternateSkill(const std::string& key);
    void rotateAlternateSkill(const std::string& key);
    // The next owned unit with a skill of the key, at most one pass over them.
    void advanceAlternateIndex(const std::string& key);
    void disableSkillOnUnits(const std::string& key);
    // Through hosts and followed units to the point on the ground under the object.
    engine::Vec2 getFloorPosition();

    // --- Modifiers ---

    void addModifier(BQModifier* modifier);
    void removeModifier(BQModifier* modifier);
    void updateModifiers();
    void removeAllModifiers();
    const engine::Vector<BQModifier*>& getModifiers() const { return _modifiers; }
    bool hasModifier(const std::string& id) const { return getModifier(id) != nullptr; }
    BQModifier* getModifier(const std::string& id) const;
    bool hasModifierWithKey(const std::string& key) const;
    // Any listed name is an attached id.
    bool hasAnyModifier(const engine::ValueVector& ids) const;
    void removeModifiersWithId(const std::string& id);
    // A list of maps removes each map's "id" in order; any other value is one map with "id".
    void removeModifiersFromValue(const engine::Value& value);
    // Removes every modifier but keep whose id is not listed; an empty list removes all but keep.
    void removeModifiersExcept(const engine::ValueVector& ids, BQModifier* keep);
    // False when "modifiers_excludes" lists the id.
    bool acceptsModifier(const std::string& id) const;
    // A map with "id" or a list of them: every id accepted (an empty list is).
    bool acceptsModifiers(const engine::Value& description) const;
    bool modifiersAllowTouch() const;
    void showModifierEffects();
    void hideModifierEffects();
    void moveModifierEffects();
    // Icy tints now on the object: their modifiers share its one freeze program.
    int getIcyTintCount() const { return _icyTintCount; }
    void setIcyTintCount(int count) { _icyTintCount = count; }

    // --- Spawned objects ---

    void addSpawnedObject(engine::Node* node);
    // Units are removed at once, other nodes leave their parent with clean-up; the list is emptied.
    void removeSpawnedObjects();
    const engine::Vector<engine::Node*>& getSpawnedObjects() const { return _spawnedObjects; }

    // --- Visuals: every animation name asked for is looked up with the animation suffix appended ---

    // Builds the visual of an animation description and sets the kind from it.
    void initAnimations(const engine::ValueMap& description);
    // From an animation file loaded into the settings store: layered when its first entry has "layerStart",
    // else sprite animations, each under its short name (after the last underscore).
    void loadAnimations(const std::string& file);
    // Kind 0 from the "items" of a "has_layers" description; items without "name" or "key" are skipped.
    void loadLayeredItems(const engine::ValueMap& description);
    // Kind 1 from the "items" of a description; items without "key" or "name" are skipped.
    void loadSpriteAnimationItems(const engine::ValueMap& description);
    // Plays the animation once; null when the object has no such animation and for kinds 2 and 3.
    engine::ActionInterval* createAnimate(const std::string& name);
    // The same, calling each callback after the frame of its index shows.
    engine::ActionInterval* createAnimateWithCallbacks(const std::string& name, const FrameCallbacks& callbacks);
    // Starts at the frame (0: a random one, the same for every layer); a skeleton only keeps the shift.
    engine::ActionInterval* createShiftedAnimate(const std::string& name, int startFrame);
    bool hasAnimation(const std::string& name);
    // The stored sprite animation (kind 1), or null.
    engine::Animation* getAnimation(const std::string& name);
    // Shows one frame of the animation; kinds 2 and 3 show nothing.
    void setAnimationFrame(const std::string& name, int frameIndex);
    void setLayerVisible(int layerIndex, bool visible);
    // Each entry read as a layer index.
    void setLayersVisible(const engine::ValueVector& layerIndices, bool visible);
    void setAnimationUniformVec3(const std::string& name, const engine::Vec3& value);
    // A drag of 30 points or more is refused when asked; else the touch must hit the skeleton's mesh, the
    // sprite's quad or one touchable layer's quad, the quads widened by the touch insets plus the margin.
    // A hit tells every skill and may stop the event.
    bool isTouchInside(engine::Touch* touch, engine::Event* event, bool stopPropagation, bool refuseDrags,
                       float margin);
    BQExoSkeletonNode* getExoSkeletonNode() const { return _skeletonNode; }
    BQNodeAnimatedByLayers* getLayeredNode() const { return _layeredNode; }
    engine::Node* getHolderNode() const { return _holderNode; }
    const std::string& getAnimationSuffix() const { return _animationSuffix; }
    void setAnimationSuffix(const std::string& suffix) { _animationSuffix = suffix; }
    const std::vector<int>& getDisabledTouchLayers() const { return _disabledTouchLayers; }

    // --- Interface ---

    // Opens the level's quick menu for this object above it, with the settings' "quickmenu" items.
    void openQuickMenu();

    // --- Progress ---

    // Progress 1 for the achievement id, or each id of the list, that the setting holds; nothing without it.
    void addAchievementProgressFromSettings(const std::string& key);

protected:
    // Kinds 0 and 4 draw inside their own nodes; every other kind is drawn by the object itself.
    engine::Node* getAnimationNode();
    // The insets from "touch_offset": a number for all four sides, or the sides its map names; without the key
    // they keep their values.
    void readTouchOffset();

    // Both start as the one map the object was made from, shared with any other object made from it.
    BQSharedSettings _settings;
    BQSharedSettings _pristineSettings;

    // Visual state: the kind decides which of these are in use. The holder node is a child; the layered and
    // skeleton nodes are its children, not retained here.
    int _animationKind = kNoAnimation;
    std::string _animationSuffix;
    engine::Node* _holderNode = nullptr;
    std::map<std::string, engine::Animation*> _spriteAnimations;
    std::map<std::string, int> _layerSetIndices;
    BQNodeAnimatedByLayers* _layeredNode = nullptr;
    BQExoSkeletonNode* _skeletonNode = nullptr;
    std::vector<int> _disabledTouchLayers;
    float _touchInsets[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    engine::Vector<BQSkill*> _skills;
    std::map<std::string, engine::Vector<BQSkill*>> _levelEventSkills;
    BQSkill* _currentSkill = nullptr;
    BQSkill* _mainSkill = nullptr;
    engine::Vector<BQSkill*> _skillQueue;
    // Retained (a unit's class needs this one, so the engine's retaining list cannot name it here).
    std::vector<BQUnit*> _units;
    int _alternateIndex = 0;
    engine::Vector<engine::Node*> _spawnedObjects;
    engine::Vector<BQModifier*> _modifiers;
    engine::ValueVector _modifiersExcludes;
    int _modifierSize = 0;
    engine::Vec2 _modifierPosition;
    BQMovement* _movement = nullptr;
    BQGameObject* _host = nullptr;
    BQSkillUnitFollowParent* _followParentSkill = nullptr;
    // Not retained: one of the object's own skills.
    BQSkillUnitExtraGold* _extraGoldSkill = nullptr;
    bool _freeStanding = true;
    int _updatePriority = 0;
    // Subclass constructors choose the lists their objects join.
    bool _joinsFrameUpdate = false;
    bool _joinsFixedUpdate = false;
    bool _joinsLateUpdate = false;
    bool _inScene = false;
    bool _selected = false;
    bool _removed = false;
    engine::Node* _scheduleNode = nullptr;
    float _deltaTime = 0.0f;
    float _height = 0.0f;
    bool _enabled = false;
    int _armyType = 1;
    float _speed = 0.0f;
    float _speedFactor = 1.0f;
    engine::Vec2 _velocity;
    engine::Vec2 _moveTarget;
    bool _canBeMoved = false;
    int _skillsUpgrades = 0;
    engine::Vec2 _quickMenuOffset;
    std::map<std::string, int> _customFills;
    float _damageMultiplier = 1.0f;
    int _icyTintCount = 0;

private:
    // Drops the visual a previous description built, so building again does not stack a second one.
    void clearAnimations();
    // A new holder node, added to the object, carrying the node.
    void addHolderNode(engine::Node* node, bool cascadeOpacity);
    void setLayeredSets(const std::vector<std::vector<engine::Animation*>>& sets, bool cascadeOpacity);
    void storeSpriteAnimation(const std::string& key, engine::Animation* animation);
    // The index stored under the name, or -1.
    int findLayerSet(const std::string& name) const;
    engine::Animation* findSpriteAnimation(const std::string& name) const;
    // The states the shader uniforms go to: the sprite's or every layer's, then each owned unit's node's.
    void forEachAnimationState(const std::function<void(engine::GLProgramState*)>& apply);
    bool isTouchInsideVisual(engine::Touch* touch, float margin);
    void readDamageMultiplier();
    const engine::ValueMap& getUnitsSettings() const;
};
