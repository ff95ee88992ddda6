// BQSkillUnitRallyDelay: a short random wait in the idle pose before a unit that stood still walks to its new
// rally point; the unit starts it instead of walking and walks once it has finished.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitRallyDelay : public BQSkill {
public:
    // The base init and "delay_max" (0.25 s when absent).
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base start (the skill becomes current), the idle pose, and a wait drawn from [0, "delay_max").
    void start() override;
    // Counts the wait down; then the base finish.
    void updateCustom() override;

    float getRallyWait() const { return _rallyWait; }
    float getDelayMax() const { return _delayMax; }

private:
    float _rallyWait = 0.0f;
    float _delayMax = 0.25f;
    float _elapsedTime = 0.0f;
};
