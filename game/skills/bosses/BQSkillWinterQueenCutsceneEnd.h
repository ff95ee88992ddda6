// BQSkillWinterQueenCutsceneEnd ("winter_queen_cutscene_end"): once "trigger_wave" has been fought off (the
// field clear at three checks in a row, one a second), the sleeping queen wakes: a line, the ground shakes, ice
// bursts under white flashes, and the fighting queen takes her place as the next wave starts at once.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillWinterQueenCutsceneEnd : public BQSkillCutscene {
public:
    static constexpr const char* kTauntId = "taunt_outro";
    static constexpr int kClearChecks = 2;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    void start() override;

    // One check of the field; the next a second later until the scene starts.
    void waitForClearField();
    void awaken();
    void flashScreen();
    void shatterIce();
    void replaceBoss();

    int getClearCountdown() const { return _clearCountdown; }
    BQUnit* getFightingQueen() { return _fighter.get(); }

private:
    BQSkillUnitTaunt* _taunt = nullptr;
    int _clearChecks = kClearChecks;
    int _clearCountdown = kClearChecks;
    BQHeldObject<BQUnit> _fighter;
};
