// BQSkillLightseekerCutsceneIntro ("lightseeker_cutscene_intro"): the tavern character says two lines at the
// level's start; a narrow screen first turns the camera to it.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillLightseekerCutsceneIntro : public BQSkillCutscene {
public:
    static constexpr const char* kTauntId = "taunt_intro";
    // The wait after the second line before the scene ends.
    static constexpr float kAfterLines = 1.5f;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    void start() override;

private:
    void playScript();

    BQSkillUnitTaunt* _taunt = nullptr;
};
