// BQModifier: a timed effect on one game object: its settings and level, the remaining time, the effect
// nodes it shows on the object, and its removal from the object's modifier list.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Value.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/Node.h"

#include <string>

class BQGameObject;
class BQTower;
class BQUnit;

class BQModifier : public engine::Ref {
public:
    using CreatedKind = BQModifier;

    BQModifier() = default;
    ~BQModifier() override;

    // Keeps the target (not retained) and both copies of the settings; "dummy" halts it; the level's values
    // and time from "level" (1 when absent); true.
    virtual bool init(BQGameObject* target, engine::ValueMap settings);
    // The kind's work of one step; nothing in the base.
    virtual void update() {}
    // New level values, and the time starts again.
    virtual void setLevel(int level);
    // Ends the modifier: at once without effect nodes.
    virtual void customRemove();
    // Takes the modifier off its target at once.
    virtual void remove();
    // Whether a touch on the target may go on to it; true in the base.
    virtual bool canBeApplied() { return true; }
    // "duration" for the level, from the pristine settings (0 when absent: no limit).
    virtual void loadLevelData(int level);
    virtual void createEffects() {}
    // Effect nodes placed in a layer follow the target.
    virtual void moveEffects() {}
    // One effect node at its "position_type" on the target; effect kinds place their own nodes.
    virtual void placeEffect(engine::Node* /*node*/) {}
    // The effect nodes leave the scene.
    virtual void removeEffects();

    // One fixed step: the time runs down (its end removes the modifier, without an update on that step),
    // otherwise update; a halted modifier does neither.
    void step(float dt);
    void resetDuration();
    // Visible at opacity 0, then a fade-in of 0.2 s.
    void showEffects();
    void hideEffects();
    void placeEffects();

    std::string getId() const;
    std::string getKey() const;
    int getLevel() const { return _level; }
    bool isInstant() const { return _instant; }
    bool isHalted() const { return _halted; }
    float getRemainingTime() const { return _remainingTime; }
    BQGameObject* getTarget() const { return _target; }
    const engine::ValueMap& getSettings() const { return _settings; }
    const engine::Vector<engine::Node*>& getEffectNodes() const { return _effectNodes; }

protected:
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
    // The effect nodes (game objects) and those of them placed in a gameplay layer, which follow the target.
    engine::Vector<engine::Node*> _effectNodes;
    engine::Vector<engine::Node*> _layerEffectNodes;
    bool _countsDown = true;
};
