// BQSkillBlacksmithFire: the forge's fire, which flickers at each tap and goes out (or lights again) after a
// drawn number of taps.
#pragma once

#include "game/skills/BQSkill.h"

#include <string>

class BQSkillBlacksmithFire : public BQSkill {
public:
    ~BQSkillBlacksmithFire() override;
    // The base init; the fire made from "fire" as the forge's child at z 1, burning; the first count drawn.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // A tap short of the count flickers; the counting tap puts the fire out or lights it, and draws anew.
    void onOwnerTouched() override;
    // The fire plays the animation once, then "run" forever.
    void playAnimationAndLoop(const std::string& name);

    BQGameObject* getFire() const { return _fire; }
    int getTapsNeeded() const { return _tapsNeeded; }
    int getTaps() const { return _taps; }
    bool isOut() const { return _out; }

private:
    int drawTaps() const;

    BQGameObject* _fire = nullptr;
    int _tapsNeeded = 0;
    int _taps = 0;
    bool _out = false;
};
