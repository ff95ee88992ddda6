// BQSkillUnitWalkSideToSide ("walk_side_to_side"): every cooldown the owner moves by a fixed vector, alternately
// forwards and back.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitWalkSideToSide : public BQSkill {
public:
    // The vector with its random part, a random first side and a random first wait, so that units carrying
    // the skill do not move in step.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Active, standing, with no live opponent and at its move target.
    bool canExecute() override;
    // A new rally point a vector away; the skill never becomes the running one.
    void start() override;

    const engine::Vec2& getMoveVector() const { return _moveVector; }
    bool getSide() const { return _side; }

private:
    engine::Vec2 _moveVector;
    bool _side = false;
};
