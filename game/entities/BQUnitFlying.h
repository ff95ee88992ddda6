// BQUnitFlying: a hovering unit that only ever shows its idle animation, started once and left running.
#pragma once

#include "game/entities/BQUnit.h"

class BQUnitFlying : public BQUnit {
public:
    // Clears the idle flag after the base hook, so the idle starts anew once the skill is over.
    void onSkillStarted() override;
    // Hovering units have no walk: the idle stands for it.
    void playWalkAnimation() override;
    // Started only when it is not already playing.
    void playIdleAnimation() override;
    void playDeathAnimation() override;

    virtual bool isIdlePlaying() const { return _idlePlaying; }
    virtual void setIdlePlaying(bool playing) { _idlePlaying = playing; }

private:
    bool _idlePlaying = false;
};
