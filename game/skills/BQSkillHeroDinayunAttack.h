// BQSkillHeroDinayunAttack ("range_dinayun"): the storm-dragon hero's lightning. The hero carries it twice, as
// "range_dinayun_main" and "range_dinayun_ricochet", whose cooldowns hold each other back; every start lights
// up the hero's clouds.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkill.h"

class BQTarget;

class BQSkillHeroDinayunAttack : public BQSkill {
public:
    static constexpr const char* kMainId = "range_dinayun_main";
    static constexpr const char* kRicochetId = "range_dinayun_ricochet";

    // The base init, then "min_range" at the level.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions and at least one target in the ring.
    bool canExecute() override;
    // The base filter and the target between the min range and the range around the hero.
    bool isValidTarget(BQUnit* unit) override;
    // Fires without becoming the hero's current skill: one bolt per found target, "delay_between_rays" apart.
    void start() override;
    engine::ValueMap getInfo() override;

    int getMinRange() const { return _minRange; }

private:
    void shootAt(BQTarget* target);

    int _minRange = 0;
};
