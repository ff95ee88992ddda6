// BQSkillUnitHouseToadController: keeps the house toad asleep until its wave, then wakes it and lets it eat.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitHouseToadController : public BQSkill {
public:
    // The base init, a "bq_event_next_wave" listener bound to the toad, and the toad asleep ("inactive" looped).
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // On "enable_on_wave": the "anim_wake_up" skill starts or queues and "house_toad_eat" loses its dummy mark.
    void onNextWave(int wave);
};
