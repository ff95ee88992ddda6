// BQSkillLightseekerDefeat ("lightseeker_defeat"): 1.67 s after the tavern character's unit dies, a defeated
// figure ("lightseeker_defeat") takes its place and plays its ending.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillLightseekerDefeat : public BQSkill {
public:
    static constexpr const char* kDefeatedKey = "lightseeker_defeat";
    static constexpr const char* kEndId = "lightseeker_cutscene_end";
    static constexpr float kHandOffDelay = 1.67f;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Schedules the hand-off; the owner dies normally.
    bool onDeath(bool byAttack) override;

private:
    void handOff(BQGameObject* dead, const engine::Vec2& place);
};
