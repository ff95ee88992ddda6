// BQSkillDoorOpen ("door_open"): the cutscene of the great door: the interface goes, and 2 s later the door
// (its owner) starts opening; the door ends the cutscene when it has burst.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillDoorOpen : public BQSkillCutscene {
public:
    static constexpr float kOpenDelay = 2.0f;

    // The cutscene start, then the door's opening after 2 s (an owner that is no door only hides the
    // interface until the cutscene is finished); nothing once the door is opening or open.
    void start() override;
};
