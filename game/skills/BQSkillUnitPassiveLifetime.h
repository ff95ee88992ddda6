// BQSkillUnitPassiveLifetime: a summoned or temporary unit lives one cooldown; then it leaves play without a
// death, may leave an effect or a replacement unit behind, and goes through an animation, a wait or a walk off.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkill.h"

#include <functional>

class BQSkillUnitPassiveLifetime : public BQSkill {
public:
    // Out of play for good (the skill loop stops), the looping sound stopped, "fx", the replacement's timer,
    // the touch-target mode ended, then the exit: "animation", "action_time" or the walk away.
    void start() override;
    // "fx_on_destroy", then the unit leaves the level at once.
    virtual void removeOwner();

protected:
    // Step 1 of the start: the owner leaves play, deselected and still.
    void takeOwnerOutOfPlay();
    // The effect description of the key resolved at the skill's level, mirrored like the owner, made now or,
    // with "add_delay", that much later where the owner stands now.
    void createEffect(const char* key);
    // A call for the owner's own actions: it keeps the skill, and does nothing once the owner let go of it
    // (the owner's removal already began). bindCallback cannot serve: the owner counts as removed from the start.
    std::function<void()> ownerCallback(std::function<void()> call);
    // After the delay on the level's entities layer, which outlives the owner and pauses with the level.
    static void runOnLevel(const std::function<void()>& call, float seconds);

private:
    void scheduleReplacement();
    void runExit();
    void walkAway();
};
