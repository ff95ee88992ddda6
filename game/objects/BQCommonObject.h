// BQCommonObject: a level object (scenery, effect, spawner, controller): a game object with a level, a
// target it may aim at, the unit it exists for and the settings every level object shares.
#pragma once

#include "game/gameplay/BQGameObject.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {
class ActionInterval;
class Node;
}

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

    // The game-object init, then listening for removals in the running level, the level, loadLevelSettings,
    // target and owner, the shared keys (flips, rotation, scale, opacity, skew) and "init_sound"; false only
    // when the game-object init refuses.
    virtual bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner);
    // The one-shot performance; answers the seconds until its effect. Nothing and 0 in the base.
    virtual float playOnce(const engine::ValueMap& /*params*/) { return 0.0f; }
    virtual BQTarget* getTarget() const { return _target; }
    // Retains the new target and releases the old one; the same one changes nothing.
    virtual void setTarget(BQTarget* target);

    // Stops the remembered looping sounds, then the node clean-up, then off the level's target listeners.
    void cleanup() override;
    // The game-object answer; then the target forgets the object, and the owner is cleared when it is it.
    void onTargetRemoved(BQGameObject* object) override;
    // The first entry into a layer is the object's "created" in the trace; its clean-up, "removed".
    void onEnter() override;
    // A kind's init refused after the common init ran: the object leaves the level's listeners and drops
    // its actions, so nothing keeps the address of the object about to be deleted.
    void onInitRefused() { cleanup(); }

    int getLevel() const { return _level; }
    // Nothing is reloaded.
    void setLevel(int level) { _level = level; }
    BQUnit* getOwner() const { return _owner; }
    // The settings' "key" ("" for a plain object made without one).
    std::string getKey() const;
    // Registered with the running level as a target-removed listener, until clean-up.
    bool isTargetListener() const { return _listening; }

    // A sound description: every entry of "sounds" in order, else "id" after "delay" seconds (as an action
    // of the object), else "id" at once. Every looping entry's audio id is remembered, delayed ones once they
    // start, so that clean-up can stop them all.
    void playSounds(const engine::ValueMap& description);
    // Stops every remembered looping sound.
    void stopLoopSound();
    // The latest remembered looping sound (what a fade of the object's loop works on), or -1.
    int getLoopSoundId() const { return _loopSoundIds.empty() ? -1 : _loopSoundIds.back(); }
    const std::vector<int>& getLoopSoundIds() const { return _loopSoundIds; }

    // Adds the object to the parent at the z order. Without a parent the object is cleaned up (it leaves the
    // level's listeners, its sounds and actions stop) and "ERROR: " is logged, so a made object that cannot
    // be placed is not kept by the level. False then, and for a null object.
    static bool placeOrDiscard(BQCommonObject* object, engine::Node* parent, int zOrder, const std::string& caller);

    // The object's class as its source names it.
    static std::string className(const BQCommonObject* object);

    // An effect description (a level object's settings) laid over its commons template at the object's level,
    // made at the point (no target, no owner) and placed on the gameplay layer of that name; null when none is
    // made or placed.
    BQCommonObject* placeEffect(const engine::ValueMap& description, const engine::Vec2& point,
                                const std::string& layer, const std::string& caller);

protected:
    // For self-repeating chains (a sequence that ends by building itself again): calls turn now, or, when
    // the chain of that number already turned in this frame, at the next frame. A chain whose steps take
    // no time (a wait of 0, a missing animation) thus turns once per frame instead of for ever in one pass.
    void restartChain(int chain, const std::function<void()>& turn);
    // The point of the settings' map under the key ("x" and "y"); (0, 0) without such a map.
    engine::Vec2 pointSetting(const std::string& key) const;
    // The object's animation of the name as a chain step (BQUtils::createAnimateStep under this key).
    engine::ActionInterval* animateStep(const std::string& name, bool reverse = false);
    // That animation repeated for ever; one of no time (a missing animation) is not run at all.
    void loopStep(const std::string& name);

    BQTarget* _target = nullptr;
    int _level = 1;
    BQUnit* _owner = nullptr;
    std::vector<int> _loopSoundIds;

private:
    void listenForRemovals();
    void applyFlips();
    void applyTransform();
    void playSound(const std::string& name, bool loop);

    bool _listening = false;
    bool _traced = false;
    std::map<int, unsigned int> _chainTurnFrames;
};
