// BQSkillLightseekerCutsceneMidGame ("lightseeker_cutscene_mid_game"): the camera turns to the tavern and the
// tavern controller plays the walk-out; the interface is back 32.5 s after the walk-out began.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillLightseekerController;

class BQSkillLightseekerCutsceneMidGame : public BQSkillCutscene {
public:
    static constexpr const char* kControllerId = "lightseeker_controller";
    static constexpr float kWalkOutWait = 32.5f;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    void start() override;

private:
    BQSkillLightseekerController* _controller = nullptr;
};
