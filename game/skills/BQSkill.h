// BQSkill: one behaviour of a game object, stepped by its owner: levels, cooldown, the start / finish /
// cancel cycle with the owner's current skill and queue, silence and the owner's hooks.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Value.h"

#include <string>

class BQGameObject;

class BQSkill : public engine::Ref {
public:
    using CreatedKind = BQSkill;

    // Types: untyped (answers cancels itself), automatic, manual only.
    enum Type : int { kUntyped = 0, kAutomatic = 1, kManualOnly = 2 };

    // Factories construct skills through createBasicInstance.
    BQSkill() = default;
    ~BQSkill() override = default;

    // Keeps the owner (not retained) and two copies of the settings, reads the common keys, loads the
    // level's values and registers under each "run_on_events" name; true.
    virtual bool init(BQGameObject* owner, engine::ValueMap settings);
    // One fixed step: cooldown, then a start when the skill is ready and the owner runs no other skill.
    virtual void update(float dt);
    // Every step of the running skill; subclasses drive their animation here.
    virtual void updateCustom() {}
    virtual void tickCooldown();
    // Ready: the cooldown has run out.
    virtual bool canExecute();
    // Becomes the owner's current skill; the cooldown restarts.
    virtual void start();
    // Leaves the owner free: the next queued skill starts, else the owner hears the skill finished; a hosted
    // unit's host passes the skill on.
    virtual void finish();
    // The moment the skill acts; nothing in the base.
    virtual void execAction() {}
    // The level's cooldown; a main skill is ready at once, any other waits its full cooldown.
    virtual void loadLevelData();
    // The next level unless "can_level_up" is false.
    virtual void levelUp();
    virtual void upgradeToLevel(int level);
    // Skills that unlock with their owner's level: the count of "activate_on_level" entries not above the
    // level becomes the skill's level when it is above 0.
    void activateForOwnerLevel(int level);
    virtual void onCanceled() {}
    // The cancel answer of untyped skills.
    virtual bool cancelUntyped(bool /*force*/) { return true; }
    virtual bool forceCancel() { return cancel(true); }
    // Hooks the owner calls: its init finished, it leaves the level, it was touched, an object left the level.
    virtual void onOwnerReady() {}
    virtual void onOwnerRemoved() {}
    virtual void onOwnerTouched() {}
    virtual void onObjectRemoved(BQGameObject* /*object*/) {}

    // Whether the skill accepted: a skill that is not running always does; "can_be_canceled" false refuses
    // unless forced.
    bool cancel(bool force);
    bool cancelTyped(bool force);

    BQGameObject* getOwner() const { return _owner; }
    const engine::ValueMap& getSettings() const { return _settings; }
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
    bool canBeCanceled() const { return _canBeCanceled; }
    bool canBeSilenced() const { return _canBeSilenced; }
    bool isSilenced() const { return _isSilenced; }
    // Only a skill with "can_be_silenced" takes the mark.
    void silence();
    void unsilence() { _isSilenced = false; }
    float getCooldown() const { return _cooldown; }
    void setCooldown(float seconds) { _cooldown = seconds; }
    float getRemainingCooldown() const { return _remainingCooldown; }
    void resetCooldown() { _remainingCooldown = _cooldown; }
    void clearCooldown() { _remainingCooldown = 0.0f; }
    float getDeltaTime() const { return _deltaTime; }
    // While main and the owner is in the level: the owner posts "on_info_changed".
    void postOwnerInfoChanged();

protected:
    BQGameObject* _owner = nullptr;
    int _type = kAutomatic;
    bool _isMain = false;
    bool _isDummy = false;
    float _deltaTime = 0.0f;
    engine::ValueMap _levelSettings;
    engine::ValueMap _settings;
    int _level = 1;
    int _initialLevel = 1;
    bool _overrideOtherSkill = false;
    bool _canBeCanceled = true;
    bool _canBeSilenced = false;
    bool _isSilenced = false;
    float _cooldown = 0.0f;
    float _remainingCooldown = 0.0f;
};
