// BQSkillUnitMoveToUnit ("move_to_unit"): the owner leaps from its path onto a unit found a few path nodes ahead,
// lands short of it, may hit the units around the landing point with modifiers, and goes back to its path.
#pragma once

#include "game/skills/BQParabolaFlight.h"
#include "game/skills/BQSkill.h"

class BQSkillUnitMoveToUnit : public BQSkill {
public:
    ~BQSkillUnitMoveToUnit() override;
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The flight step while flying.
    void updateCustom() override;
    // Not in melee; then a target near the first path offset that has one.
    bool canExecute() override;
    // "jumpIn", then the take-off; the owner is out of play and will seek its path again.
    void start() override;
    // The owner is back in play and on its path.
    void finish() override;
    // The base test and the band 0..range around the search centre.
    bool isValidTarget(BQUnit* unit) override;
    // Height and shadow back, then finish.
    void onCanceled() override;

    const BQParabolaFlight& getFlight() const { return _flight; }
    const engine::Vec2& getSearchCenter() const { return _searchCenter; }

private:
    void takeOff();
    void land();

    BQParabolaFlight _flight;
    engine::Vec2 _searchCenter;
};
