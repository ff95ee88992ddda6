// BQSkillUnitPassiveMeleeSkillSwapByHealth ("melee_swap_by_health"): the unit's melee attack follows its health:
// the melee skill named for the smallest limit not below its health share is the active one.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkill.h"

class BQSkillUnitPassiveMeleeSkillSwapByHealth : public BQSkill {
public:
    // The entry every list ends with: full health keeps the normal melee.
    static constexpr const char* kNormalMelee = "melee_normal";

    // The base init; "life_limits" with {"limit": 1.0, "melee_id": "melee_normal"} appended, which is in force.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Checks the health when the base conditions pass; never starts.
    bool canExecute() override;
    // The entry of the health share in force: its melee skill takes over from the old one (dummy marks,
    // current and main skill); when either is missing nothing changes and the next check tries again.
    virtual void updateMeleeSkill();

    const engine::ValueVector& getLifeLimits() const { return _lifeLimits; }
    // The melee id of the entry in force.
    std::string getCurrentMeleeId() const;

private:
    engine::ValueVector _lifeLimits;
    std::size_t _currentLimit = 0;
};
