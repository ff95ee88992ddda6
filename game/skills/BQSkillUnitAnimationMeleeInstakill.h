// BQSkillUnitAnimationMeleeInstakill: a blow without damage that kills a weakened opponent outright, or
// every unit the owner holds in melee.
#pragma once

#include "game/skills/BQSkillUnitAnimationMelee.h"

class BQSkillUnitAnimationMeleeInstakill : public BQSkillUnitAnimationMelee {
public:
    // The animated skill's init and only part of the melee's: its sound (no default), cast_on_moving false,
    // flip_toward_target true and the owner's "rts_melee_range"; no damage, modifier or pop.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The melee conditions, then a live opponent (not a boss with "exclude_boss") whose health share is
    // strictly below "life_activation" (and stunned with "only_stunned_target").
    bool canExecute() override;
    // The opponent explodes, or with "target_all_blocked_units" every unit fighting the owner dies.
    void execAction() override;
    // The animated skill's level data, then "life_activation".
    void loadLevelData() override;
    // Fighting is enough.
    bool canStrike() override;

    float getLifeActivation() const { return _lifeActivation; }

private:
    float _lifeActivation = 0.0f;
    bool _onlyStunnedTarget = false;
};
