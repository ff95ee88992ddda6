// BQSkillHatchEggPassive: an egg on the path hatches: a "velociraptor" takes its place, playing its
// "egg_spawn" entrance, and the egg goes.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillHatchEggPassive : public BQSkill {
public:
    // The base init; untyped.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base start, then the hatch.
    void start() override;
};
