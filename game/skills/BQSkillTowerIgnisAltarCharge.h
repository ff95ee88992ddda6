// BQSkillTowerIgnisAltarCharge: the altar's charge animation, which plays once by itself and afterwards
// only when something starts it.
#pragma once

#include "game/skills/BQSkillSimpleAnimation.h"

class BQSkillTowerIgnisAltarCharge : public BQSkillSimpleAnimation {
public:
    // The base finish, then manual only.
    void finish() override;
};
