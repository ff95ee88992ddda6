// BQSkillTowerRangeModifierWithShooter: the tower's passive modifier that waits for the tower's shooter to
// stand idle, has it play an animation, and lays the modifier "action_time" later.
#pragma once

#include "game/skills/BQSkillTowerRangeModifier.h"

class BQTowerUnit;

class BQSkillTowerRangeModifierWithShooter : public BQSkillTowerRangeModifier {
public:
    ~BQSkillTowerRangeModifierWithShooter() override;

    // The passive's test; the tower's current shooter is taken the first time and kept; true only while it
    // stands idle. A tower without shooters acts at once.
    bool canExecute() override;
    // The shooter plays "animation_shooter" then idles; the modifier follows after "action_time" on the units
    // targeted now that are still in play.
    void execAction() override;

    const BQTowerUnit* getShooter() const { return _shooter; }

private:
    // Not retained: the tower's own figure.
    BQTowerUnit* _shooter = nullptr;
};
