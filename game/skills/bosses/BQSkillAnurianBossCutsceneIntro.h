// BQSkillAnurianBossCutsceneIntro ("anurian_boss_cutscene_intro"): the swamp boss says its two lines when the
// skill machinery first asks; a narrow screen first turns the camera to it.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillAnurianBossCutsceneIntro : public BQSkillCutscene {
public:
    static constexpr const char* kTauntId = "taunt_intro";
    static constexpr const char* kTalkAnimation = "talk";

    void start() override;
};
