// BQSkillBossDwarfCutsceneIntro ("boss_dwarf_cutscene_intro"): the dwarf boss says its two lines from its
// throne; a narrow screen first turns the camera to it.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillUnitTaunt;

class BQSkillBossDwarfCutsceneIntro : public BQSkillCutscene {
public:
    static constexpr const char* kTauntId = "taunt_intro";
    // The wait after the second line before the scene ends.
    static constexpr float kAfterLines = 1.5f;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base start; then the script, after the camera's move on a frame narrower than 4:3.
    void start() override;

private:
    void playScript();

    BQSkillUnitTaunt* _taunt = nullptr;
};
