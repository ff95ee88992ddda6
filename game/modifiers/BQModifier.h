// BQModifier: a timed effect on one game object: its settings and level, the remaining time, the effect
// nodes it shows on the object, the effects of the carrying unit's death, and its removal from the object.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/Node.h"

#include <string>
#include <vector>

class BQGameObject;
class BQTower;
class BQUnit;

class BQModifier : public engine::Ref {
public:
    using CreatedKind = BQModifier;

    BQModifier() = default;
    ~BQModifier() override;

    // Keeps the target (not retained) and both copies of the settings; "dummy" halts it; the level's values
    // and time from "level" (1 when absent); the effect nodes, invisible on a unit whose effects are hidden.
    virtual bool init(BQGameObject* target, engine::ValueMap settings);
    // The kind's work of one step; nothing in the base.
    virtual void update() {}
    // New level values, and the time starts again.
    virtual void setLevel(int level);
    // Ends the modifier, once: the nodes' end effects, then the removal (at once without effect nodes; after
    // the first end sequence otherwise; never for a modifier that was halted already).
    virtual void customRemove();
    // Takes the modifier off its target at once, once: the death effects of a dead unit, the effect nodes,
    // the loop sounds, then out of the target's list. The modifier lives on to the end of the frame, so a
    // kind may still work after calling it.
    virtual void remove();
    // Whether a touch on the target may go on to it; true in the base.
    virtual bool canBeApplied() { return true; }
    // "duration" for the level, from the pristine settings (0 when absent: no limit); the level's damage of
    // "on_unit_death" "area_damage".
    virtual void loadLevelData(int level);
    // One effect node (a game object) per entry of "effects".
    virtual void createEffects();
    // The layer effect nodes that follow go to the target's effective position.
    virtual void moveEffects();
    // The effect nodes leave the scene, their actions stopped; both lists emptied.
    virtual void removeEffects();

    // One fixed step: the time runs down (its end removes the modifier, without an update on that step),
    // otherwise update; a halted or removed modifier does neither.
    void step(float dt);
    void resetDuration();
    // The "on_unit_death" actions: visibility, explosion, area damage with its effect, spawn.
    void runDeathEffects();

    // --- Effect nodes ---

    // The node at the place its "position_type" names on the target.
    void placeEffect(BQGameObject* node);
    void placeEffects();
    // The node's sounds, animations, fade, rotation, scale and its one endless loop.
    void startEffectActions(BQGameObject* node, const engine::ValueMap& effect);
    // "id" at once, or after "delay" on the node; an empty map plays nothing.
    void playEffectSound(BQGameObject* node, const engine::ValueMap& sound);
    // The loop sound, then the loop animation forever, each pass followed by the interval when above 0.
    void loopEffectAnimation(BQGameObject* node, const std::string& loop, const engine::ValueMap& soundLoop,
                             float interval);
    // Plays a non-empty map without "sounds" and keeps its audio id among the loop sounds.
    void playLoopSound(const engine::ValueMap& sound);
    // Stops every kept loop sound.
    void stopLoopSound();
    // Visible at opacity 0, then a fade-in of 0.2 s.
    void showEffects();
    void hideEffects();
    void setEffectsOpacity(int opacity);
    void setEffectsScale(float scale);

    std::string getId() const;
    std::string getKey() const;
    int getLevel() const { return _level; }
    bool isInstant() const { return _instant; }
    bool isHalted() const { return _halted; }
    // Taken off its target: no more steps, and a second removal does nothing.
    bool isRemoved() const { return _removed; }
    // Its end has begun (end effects playing, or already removed).
    bool hasEndBegun() const { return _ending; }
    bool countsDown() const { return _countsDown; }
    float getRemainingTime() const { return _remainingTime; }
    BQGameObject* getTarget() const { return _target; }
    BQUnit* getUnit() const { return _unit; }
    BQTower* getTower() const { return _tower; }
    const engine::ValueMap& getSettings() const { return _settings; }
    const engine::ValueMap& getPristineSettings() const { return _pristineSettings; }
    // Game objects all; kept as nodes because the game object's header includes this one.
    const engine::Vector<engine::Node*>& getEffectNodes() const { return _effectNodes; }
    const engine::Vector<engine::Node*>& getLayerEffectNodes() const { return _layerEffectNodes; }
    // The audio ids of the loop sounds now playing.
    const std::vector<int>& getLoopSoundIds() const { return _loopSoundIds; }

protected:
    // The icy tint on the target: the first one on an object puts the freeze program on its visual; each
    // release takes one off, and the last puts the default sprite program back. A modifier holds one at most.
    void applyIcyTint();
    void setIcyTintMix(float mix);
    // The mix one step further towards its top (1.5 a second, up to 0.65), shown; answers it.
    float stepIcyTintMix(float mix);
    void releaseIcyTint();
    // A unit target shown in the info panel leaves it and hears it is deselected; true when it was shown.
    bool leaveInfoPanel();
    // Every other modifier on the target removed but those whose ids "modifiers_not_remove" lists.
    void removeOtherModifiers();
    // Kinds that work on units only: false (logged with "ERROR: " and the kind's class) for any other target,
    // before anything is made.
    static bool acceptsUnitTarget(BQGameObject* target, const engine::ValueMap& settings, const char* kind);

    engine::ValueMap _pristineSettings;
    engine::ValueMap _settings;
    BQGameObject* _target = nullptr;
    bool _halted = false;
    BQUnit* _unit = nullptr;
    BQTower* _tower = nullptr;
    bool _instant = false;
    float _lastStepTime = 0.0f;
    float _remainingTime = 0.0f;
    int _level = 1;
    // The effect nodes, and those of them placed in a gameplay layer, which follow the target.
    engine::Vector<engine::Node*> _effectNodes;
    engine::Vector<engine::Node*> _layerEffectNodes;
    bool _countsDown = true;
    // Every effect with a "sound_loop" starts one.
    std::vector<int> _loopSoundIds;

private:
    // Each node's end sequence; the first that has one also removes the modifier at its end and halts it,
    // unless it is halted already.
    void playEndEffects();
    // Where the position type puts a node on the target.
    engine::Vec2 effectPosition(int positionType, const engine::Vec2& current);
    // The gameplay layer of the name, the entities layer (logged) for a name that is none; null outside a level.
    engine::Node* effectLayer(const std::string& name);
    void spawnOnDeath(const engine::ValueMap& spawn);
    // One endless loop, the first present of the scale and fade loops.
    void startEffectLoop(BQGameObject* node, const engine::ValueMap& effect);

    bool _removed = false;
    bool _ending = false;
    bool _tinted = false;
};
