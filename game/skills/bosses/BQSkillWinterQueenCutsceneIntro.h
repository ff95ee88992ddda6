// BQSkillWinterQueenCutsceneIntro ("winter_queen_cutscene_intro"): the sleeping queen, mirrored, says two
// lines when the level begins; the interface is back after 8.25 s.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillWinterQueenCutsceneIntro : public BQSkillCutscene {
public:
    static constexpr const char* kTauntId = "taunt_intro";

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    void start() override;

    // The queen stops, plays "tauntIn" and loops "taunt" after it.
    static void loopTaunt(BQGameObject* queen);
    // The queen stops, plays "tauntOut" and then her idle.
    static void endTaunt(BQGameObject* queen);

private:
    BQSkillUnitTaunt* _taunt = nullptr;
};
