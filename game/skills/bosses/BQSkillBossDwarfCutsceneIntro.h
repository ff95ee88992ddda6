// BQSkillBossDwarfCutsceneIntro ("boss_dwarf_cutscene_intro"): the dwarf boss says its two lines from its
// throne; a narrow screen first turns the camera to it.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillUnitTaunt;

class BQSkillBossDwarfCutsceneIntro : public BQSkillCutscene {
public:
    static constexpr const char* kTauntId = "taunt_intro";
    // The first line, each line's time up, the pause before the second and after it, from the script's start.
    static constexpr float kFirstLine = 0.75f;
    static constexpr float kLineShown = 3.0f;
    static constexpr float kBetweenLines = 1.0f;
    static constexpr float kAfterLines = 1.5f;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base start; then the script, after the camera's move on a frame narrower than 4:3.
    void start() override;

private:
    void playScript();

    BQSkillUnitTaunt* _taunt = nullptr;
};
