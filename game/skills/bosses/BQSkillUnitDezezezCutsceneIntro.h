// BQSkillUnitDezezezCutsceneIntro ("dezezez_cutscene_intro"): the hidden character shows up in an effect, says
// two lines and vanishes again with her "death"; the interface comes back and the level goes on.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillUnitDezezezCutsceneIntro : public BQSkillCutscene {
public:
    static constexpr const char* kTauntId = "taunt_intro";
    static constexpr float kAppearDelay = 1.5f;

    // The base init; the owner is hidden until a scene shows it.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    void start() override;

    // The appearance both scenes open with: the "fx" effect at the owner, its first "in" frame, and the
    // owner's sequence: 1.5 s, shown, "in", then the rest.
    static void appear(BQSkill* skill, BQGameObject* owner, const engine::ValueMap& settings,
                       engine::Vector<engine::FiniteTimeAction*> rest);

private:
    BQSkillUnitTaunt* _taunt = nullptr;
};
