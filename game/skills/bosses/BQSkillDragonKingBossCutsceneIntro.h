// BQSkillDragonKingBossCutsceneIntro ("dragon_king_boss_cutscene_intro"): the sea dragon says its two lines
// at the start of the level; a narrow screen first turns the camera to it.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillDragonKingBossCutsceneIntro : public BQSkillCutscene {
public:
    static constexpr const char* kTauntId = "taunt_intro";
    static constexpr const char* kTalkAnimation = "talkLoop";

    void start() override;
};
