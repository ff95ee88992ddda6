// BQSkillUnitAnimationMultipleTargetOnArea: a unit's skill that acts on every suitable unit of an area at
// once (a stomp, an aura, a group curse): modifiers, damage and a hit effect per unit, decals and objects
// round the area's centre, which may lie to one side of the owner.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "game/app/bqDataPath.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillUnitAnimation.h"

#include <vector>

class BQSkillUnitAnimationMultipleTargetOnArea : public BQSkillUnitAnimation {
public:
    // The animated skill's init, then "min_units", "look_forward", "prefer_better_targets", the damage
    // type and armour points, "center_offset".
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions, then "min_units" valid units round one side's centre (the minus side first).
    bool canExecute() override;
    // No fixed target, no longer executing, then the animated skill's finish.
    void finish() override;
    // Every valid unit up to "max_units", fresh ones before those already modified; then the decal, the
    // objects and the modifier on the owner.
    void execAction() override;
    // The base filter, the area's band, a modifier the unit accepts for a damage-free skill, and units
    // ahead on the path with "look_forward".
    bool isValidTarget(BQUnit* unit) override;
    // The base level data, then the damage of the level.
    void loadLevelData() override;
    // "extra_range" more while executing.
    int getRange() override;
    void onCanceled() override;
    // {"damage": {"min", "max"}} times the owner's damage multiplier.
    engine::ValueMap getInfo() override;
    // A held unit that leaves is forgotten.
    void onObjectRemoved(BQGameObject* object) override;
    // Turned towards the chosen side, or towards the last unit ahead on the path.
    void faceTarget() override;

    // The modifier, the damage and the hit effect on one unit.
    virtual void applyToTarget(BQUnit* unit);

    // The search's callbacks: a unit is affected (true), held back or refused; then the held ones fill up.
    bool tryApplyToUnit(BQUnit* unit);
    void fillWithHeldTargets(int applied);

    int getSide() const { return _side; }
    bool isExecuting() const { return _isExecuting; }
    int getDamageMin() const { return _damageMin; }
    int getDamageMax() const { return _damageMax; }
    float getHpDamageFactor() const { return _hpDamageFactor; }

protected:
    // The nearest path nodes to the owner, computed again when it moved.
    void refreshPathNodes();
    // The unit is ahead of the owner on the path (path walkers) or before the owner's nearest node.
    bool isAheadOnPath(BQUnit* unit);
    // The area's centre: the owner's floor shifted by the side.
    engine::Vec2 getSideOffset() const;
    int getMaxUnits() const;

    int _side = 0;
    engine::Vec2 _centerOffset;
    int _minUnits = 1;
    bool _lookForward = false;
    int _damageMin = 0;
    int _damageMax = 0;
    int _ignoreArmorPoints = 0;
    int _damageType = 0;
    float _hpDamageFactor = 0.0f;
    std::vector<bqDataPath> _pathNodes;
    engine::Vec2 _lastOwnerPosition;
    bool _hasPathNodes = false;
    bool _preferBetterTargets = false;
    engine::Vector<BQUnit*> _heldTargets;
    bool _usePredictedNode = true;
    engine::Vec2 _lastTargetPosition;
    bool _hasRangeKey = false;
    bool _isExecuting = false;
};
