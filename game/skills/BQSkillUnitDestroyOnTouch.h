// BQSkillUnitDestroyOnTouch: the player kills the owner by tapping it a drawn number of times; each tap may make it
// wobble, and its death may post a custom event with the owner.
#pragma once

#include "game/skills/BQSkill.h"

#include <string>

class BQSkillUnitDestroyOnTouch : public BQSkill {
public:
    // The base init; the taps needed drawn once from ["touches_min", "touches_max"] (each 1 when absent).
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Counts the tap; the needed one kills the owner with its default death and posts "event_on_destroy";
    // "scale_on_touch" wobbles it at every tap.
    void onOwnerTouched() override;

    int getTouchesNeeded() const { return _touchesNeeded; }
    int getTouches() const { return _touches; }

private:
    int _touchesNeeded = 1;
    int _touches = 0;
    std::string _destroyEvent;
};
