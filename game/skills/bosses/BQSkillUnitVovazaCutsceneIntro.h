// BQSkillUnitVovazaCutsceneIntro ("vovaza_cutscene_intro"): the closed colour-phase boss opens and speaks two
// lines of its "taunt_intro"; then the interface comes back and the fight goes on.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillUnitVovazaCutsceneIntro : public BQSkillCutscene {
public:
    static constexpr const char* kTauntId = "taunt_intro";
    static constexpr float kLineDelay = 0.75f;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // "idleClosed", 1 s, "open", "idle", then two lines of 3 s each with 1 s between; finished 1.5 s later.
    void start() override;

private:
    BQSkillUnitTaunt* _taunt = nullptr;
};
