// BQSkillUnitAnimationRangeGryphon: the ranged skill of a rider: its mount stands while the rider shoots
// locked and walks on afterwards; the shot's direction follows the rider's facing.
#pragma once

#include "game/skills/BQSkillUnitAnimationRange.h"

class BQSkillUnitAnimationRangeGryphon : public BQSkillUnitAnimationRange {
public:
    // The range test; when it ended the lock, the mount walks its path again.
    bool canExecute() override;
    // A locking shot stops the mount and makes it stand, then the range start.
    void start() override;
    // The mount walks its path again.
    void onCanceled() override;
    // "lateral", "up" or "down" by the owner's facing.
    void chooseAngleAnimation() override;

private:
    // The host as a unit, or null: a rider without a mount shoots as a plain ranged unit.
    BQUnit* mount() const;
    void releaseMount();
};
