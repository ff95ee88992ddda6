// BQCOSmoke: a puff of smoke that grows and fades in the fixed step, then removes itself.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOSmoke : public BQCommonObject {
public:
    BQCOSmoke() { _joinsFixedUpdate = true; }

    // The common init, then its "single_frame" (without "animations"), and a random rotation, scale on
    // each axis, fade step and growth step. Never refuses after the common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // Gone at an opacity of 60 or less; else it loses the fade step of full opacity and grows by the growth
    // step. No skills are stepped.
    void fixedUpdate(float step) override;

    // Parts of full opacity lost and scale gained per fixed step.
    float getFadeStep() const { return _fadeStep; }
    void setFadeStep(float fadeStep) { _fadeStep = fadeStep; }
    float getGrowthStep() const { return _growthStep; }

private:
    float _fadeStep = 0.0f;
    float _growthStep = 0.0f;
};
