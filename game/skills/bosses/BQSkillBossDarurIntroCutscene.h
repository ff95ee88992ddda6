// BQSkillBossDarurIntroCutscene ("boss_darur_intro_cutscene"): the castle's opening dialogue. The king and his
// ally "dizezu" say two lines each, a narrow screen turns the camera to the speaker, and the ally ends in his
// charging spell's idle pose with his fight taunt re-armed.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillUnitTaunt;
class BQUnit;

class BQSkillBossDarurIntroCutscene : public BQSkillCutscene {
public:
    static constexpr const char* kTauntId = "taunt_intro";
    static constexpr const char* kAllyId = "dizezu";
    static constexpr const char* kFightTauntId = "taunt_fight";
    static constexpr const char* kChargedIdle = "charingGreenIdle";
    // The script's end, from its start.
    static constexpr float kLength = 17.75f;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Nothing while dummy; else the base start and the timeline on the king's schedule node.
    void start() override;

private:
    // Looked up at each step: the ally may have left the level meanwhile.
    BQUnit* ally() const;
    BQSkillUnitTaunt* allyTaunt() const;
    void kingSays();
    void kingIdle();
    void allySays();
    void allyStops(bool charged);
};
