// BQSkillUnitPassiveMovePositionsOnIdleBlock: while its unit can show its blocking pose the life bar stands at
// "life_bar_y", otherwise back at the unit's own "life_bar" height; it checks every step and never starts.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitPassiveMovePositionsOnIdleBlock : public BQSkill {
public:
    // The base init; it checks while its owner is disabled too.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Moves the bar on a change of the pose (always false).
    bool canExecute() override;

    bool isLifeBarRaised() const { return _lifeBarRaised; }

private:
    void placeLifeBar(int y);

    bool _lifeBarRaised = false;
};
