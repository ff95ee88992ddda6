// BQSkillUnitTeleport ("teleport_rally"): the owner's movement skill: ordered to a distant rally point, the owner
// vanishes with an out animation and reappears on the rally point after a delay.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitTeleport : public BQSkill {
public:
    // The owner's movement skill; reads its settings once.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Always to the rally point; refuses one closer than "min_distance" (the owner walks).
    bool doMovement(const engine::Vec2& point) override;

private:
    // The config at the owner's position, flipped as the owner is.
    void placeObject(const char* key);
    void arrive();

    float _duration = 0.0f;
    int _minDistance = 0;
    bool _facing = false;
    bool _doZeroing = true;
    bool _hideShadow = false;
};
