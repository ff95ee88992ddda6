// BQSkillBossGreatTCutsceneIntro ("boss_great_t_cutscene_intro"): the cave boss introduces itself with its
// "intro_taunts"; afterwards its own taunts speak with the "speak2_*" animations.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillBossGreatTCutsceneIntro : public BQSkillCutscene {
public:
    static constexpr float kFirstLineDelay = 1.0f;
    static constexpr float kAfterLines = 4.0f;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base start, the taunt's state saved, the lines from 1 s on.
    void start() override;
    // The taunt's own state back, its tooltip down and its second set of speaking animations; the base finish.
    void finish() override;

private:
    void sayIntroTaunts();

    BQSkillUnitTaunt* _taunt = nullptr;
};
