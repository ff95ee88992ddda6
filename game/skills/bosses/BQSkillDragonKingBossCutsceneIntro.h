// BQSkillDragonKingBossCutsceneIntro ("dragon_king_boss_cutscene_intro"): the sea dragon says its two lines
// at the start of the level; a narrow screen first turns the camera to it.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillDragonKingBossCutsceneIntro : public BQSkillCutscene {
public:
    static constexpr const char* kTauntId = "taunt_intro";
    static constexpr const char* kTalkAnimation = "talkLoop";
    // The first line, each line's time up, the pause before the second and after it, from the script's start.
    static constexpr float kFirstLine = 0.75f;
    static constexpr float kLineShown = 3.0f;
    static constexpr float kBetweenLines = 1.0f;
    static constexpr float kAfterLines = 0.5f;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    void start() override;

private:
    void playScript();
    void talk();

    BQSkillUnitTaunt* _taunt = nullptr;
};
