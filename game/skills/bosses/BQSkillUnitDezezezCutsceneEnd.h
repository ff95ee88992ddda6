// BQSkillUnitDezezezCutsceneEnd ("dezezez_cutscene_end"): the camera turns, the hidden character shows up,
// plays her "cutscene" and says a line; a cage falls over her and the level is won 5 s later.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillUnitDezezezCutsceneEnd : public BQSkillCutscene {
public:
    static constexpr const char* kTauntId = "taunt_end";
    static constexpr float kVictoryAfterCage = 5.0f;

    // The base init; the owner is hidden until the scene shows it.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    void start() override;
    // Only takes the owner out; the script never comes here, as the level is won first.
    void finish() override;

private:
    BQSkillUnitTaunt* _taunt = nullptr;
};
