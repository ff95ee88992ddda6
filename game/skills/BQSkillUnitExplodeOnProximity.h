// BQSkillUnitExplodeOnProximity: a mine, armed half a second after it is made, that blows up once when a walking
// unit of its target army comes within reach, damaging that army round it, flyers included.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkill.h"

class BQSkillUnitExplodeOnProximity : public BQSkill {
public:
    static constexpr float kArmDelay = 0.5f;
    static constexpr float kCheckInterval = 0.33f;

    // The base init; disarmed, armed by a call 0.5 s later on the owner's schedule node.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Replaces the skill cycle: while armed, every 0.33 s a search for a living walker in "range"; one found
    // sets the mine off.
    void update(float dt) override;
    // Only the damage bounds at the level: "damage" for both, else "damage_min" and "damage_max".
    void loadLevelData() override;

    bool isArmed() const { return _armed; }
    bool hasExploded() const { return _exploded; }
    int getDamageMin() const { return _damageMin; }
    int getDamageMax() const { return _damageMax; }

private:
    void explode(int army);

    bool _armed = false;
    bool _exploded = false;
    float _checkTimer = 0.0f;
    float _checkInterval = kCheckInterval;
    int _damageMin = 0;
    int _damageMax = 0;
};
