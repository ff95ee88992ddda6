// BQSkillHorn ("horn"): its owner plays the horn's chain of seven animations, and the horn sounds 4 s in.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillHorn : public BQSkillCutscene {
public:
    static constexpr float kFirstPause = 1.0f;
    static constexpr float kLastPause = 1.0f;
    static constexpr float kSoundDelay = 4.0f;

    // The base start, the chain, then finish; beside it the sound, timed from the start.
    void start() override;
};
