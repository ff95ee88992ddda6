// BQSkillUnitAnimationModifierOnSelf: a unit puts a modifier on itself when its conditions hold (fighting,
// low health, units around), raising its drawing height and moving its head point while the skill runs.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkillUnitAnimation.h"

class BQSkillUnitAnimationModifierOnSelf : public BQSkillUnitAnimation {
public:
    // The animated skill's init, then the modifier, the modifiers to finish and "min_units".
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // In order: the base conditions, "on_fighting", "on_fighting_exclude_boss", "health_percentage", then
    // "min_units" valid units.
    bool canExecute() override;
    // The listed modifiers go and the height and head come back, then the animated skill's finish.
    void finish() override;
    // The modifier on the owner, the height and head adjustments, "sound_action".
    void execAction() override;
    // The base filter, then inside "area" round the owner when it is given.
    bool isValidTarget(BQUnit* unit) override;
    // The base level data and "health_percentage" of the level.
    void loadLevelData() override;
    // The same clean-ups as the finish.
    void onCanceled() override;

    // The owner's modifiers of the ids of "modifier_to_finish" are removed.
    void removeFinishModifiers();
    // The height and head offset saved by the last action come back.
    void restoreOwnerAdjustments();

private:
    engine::Value _selfModifier;
    engine::ValueVector _modifiersToFinish;
    int _minUnits = 1;
    float _savedHeight = 0.0f;
    engine::Vec2 _savedHeadPosition;
    // An action changed the height or head and they have not come back yet.
    bool _adjusted = false;
    float _healthPercentage = 0.0f;
};
