// BQSkillLightseekerCutsceneEnd ("lightseeker_cutscene_end"), a skill of the defeated figure: two last lines,
// a cage falls over it and the level is won; the interface stays hidden for the victory.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillLightseekerCutsceneEnd : public BQSkillCutscene {
public:
    static constexpr const char* kTauntId = "taunt";

    // The base init; the owner is hidden (the hand-off shows it again).
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    void start() override;

private:
    BQSkillUnitTaunt* _taunt = nullptr;
};
