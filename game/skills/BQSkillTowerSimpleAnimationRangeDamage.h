// BQSkillTowerSimpleAnimationRangeDamage: a tower attack that strikes every enemy round the tower at once:
// the search and animations are the ranged tower skill's; at the action time every unit of the target army
// in the range band takes a random damage, and decals and effects appear at fixed points round the tower.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkillTowerSimpleAnimationRange.h"

#include <vector>

class BQSkillTowerSimpleAnimationRangeDamage : public BQSkillTowerSimpleAnimationRange {
public:
    ~BQSkillTowerSimpleAnimationRangeDamage() override;

    // The ranged tower skill's init, then "damage" (else "damage_min" and "damage_max"), "damage_type",
    // "ignore_armor_points" and "should_explode_units" (true when absent).
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The effect points: ten directions at 190 or 220 points, kept where a holder path point lies within 30.
    void onOwnerReady() override;
    // The tower skills' filter, then the unit's floor position inside the range band round the tower's base.
    bool isValidTarget(BQUnit* unit) override;
    // The area strike round the tower's base (the tower's damage multiplier only for its main skill), then
    // the effects.
    void execAction() override;
    // {"damage": {"min", "max"} times the tower's damage multiplier, "cooldown", "range"}.
    engine::ValueMap getInfo() override;

    // "decal" and "fx" scattered over the effect points, and "sound_action".
    void playActionEffects();

    int getDamageMin() const { return _damageMin; }
    int getDamageMax() const { return _damageMax; }
    const std::vector<engine::Vec2>& getEffectPoints() const { return _effectPoints; }

protected:
    int _damageMin = 0;
    int _damageMax = 0;
    int _damageType = 0;
    int _ignoreArmorPoints = 0;
    std::vector<engine::Vec2> _effectPoints;
    bool _shouldExplodeUnits = false;
};
