// BQCommonObject: a level object (scenery, effect, spawner, controller): a game object with a level, a
// target it may aim at, the unit it exists for and the settings every level object shares.
#pragma once

#include "game/gameplay/BQGameObject.h"

class BQTarget;
class BQUnit;

class BQCommonObject : public BQGameObject {
public:
    using CreatedKind = BQCommonObject;

    // A plain level object (the kind of keys no class serves); null when its init refuses.
    static BQCommonObject* create(const engine::ValueMap& settings, const engine::Vec2& position, BQTarget* target,
                                  BQUnit* owner);

    BQCommonObject() = default;
    // Releases the target.
    ~BQCommonObject() override;

    // The game-object init, then the level, target and owner and the shared keys: flips, rotation, scale,
    // opacity, skew and "init_sound"; false only when the game-object init refuses.
    virtual bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner);
    // The one-shot performance; answers the seconds until its effect. Nothing and 0 in the base.
    virtual float playOnce(const engine::ValueMap& /*params*/) { return 0.0f; }
    virtual BQTarget* getTarget() const { return _target; }
    // Retains the new target and releases the old one; the same one changes nothing.
    virtual void setTarget(BQTarget* target);

    // Stops the remembered looping sound, then the node clean-up, then off the level's target listeners.
    void cleanup() override;
    // The game-object answer; then the target forgets the object, and the owner is cleared when it is it.
    void onTargetRemoved(BQGameObject* object) override;

    int getLevel() const { return _level; }
    // Nothing is reloaded.
    void setLevel(int level) { _level = level; }
    BQUnit* getOwner() const { return _owner; }
    // A sound description: every entry of "sounds" in order, else "id" after "delay" seconds (as an action
    // of the object, not remembered), else "id" at once, its audio id remembered when "loop" is true.
    void playSounds(const engine::ValueMap& description);
    // Stops the remembered looping sound, if any.
    void stopLoopSound();
    int getLoopSoundId() const { return _loopSoundId; }

protected:
    BQTarget* _target = nullptr;
    int _level = 1;
    BQUnit* _owner = nullptr;
    int _loopSoundId = -1;

private:
    void applyFlips();
    void applyTransform();
};
