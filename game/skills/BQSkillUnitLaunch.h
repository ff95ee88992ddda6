// BQSkillUnitLaunch ("launch_movement"): the owner's movement skill that turns a long move order into a jetpack
// flight straight to its rally point, leaving exhaust objects behind while it climbs.
#pragma once

#include "game/skills/BQParabolaFlight.h"
#include "game/skills/BQSkill.h"

class BQSkillUnitLaunch : public BQSkill {
public:
    ~BQSkillUnitLaunch() override;
    // The owner's movement skill; it keeps new rally orders off while it flies.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The flight step, and the exhaust while not descending.
    void updateCustom() override;
    // Modifier effects shown and the owner back in play.
    void finish() override;
    // Takes orders whose rally point lies at least "min_distance" away; the flight always ends there.
    bool doMovement(const engine::Vec2& point) override;
    // A flight cut short leaves no shadow copy nor height behind, and a living owner back in play.
    void onCanceled() override;

    const BQParabolaFlight& getFlight() const { return _flight; }

private:
    void takeOff();
    void land();
    void emitExhaust();

    BQParabolaFlight _flight;
    float _exhaustTimer = 0.0f;
    float _exhaustCooldown = 0.0f;
    int _minDistance = 0;
};
