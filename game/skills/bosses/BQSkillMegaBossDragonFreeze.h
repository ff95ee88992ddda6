// BQSkillMegaBossDragonFreeze ("mega_boss_dragon_freeze"): the ice dragon breathes frost on one side of the
// map, at random, or on both sides and the middle at level 3: volleys of breath objects, each from a point of
// the side's list moved along that point's vector, and the screen shakes.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkill.h"

class BQSkillMegaBossDragonFreeze : public BQSkill {
public:
    static constexpr float kLeftAngle = 135.0f;
    static constexpr float kRightAngle = 45.0f;
    static constexpr int kBursts = 4;
    static constexpr int kBreathsPerBurst = 3;
    static constexpr float kBurstInterval = 0.3f;
    static constexpr float kBreathInterval = 0.08f;
    static constexpr float kBreathMove = 0.633f;
    static constexpr float kActionDelay = 0.15f;
    static constexpr float kShakeDelay = 0.5f;
    static constexpr float kShakeTime = 1.2f;
    static constexpr float kShakeStrength = 0.7f;
    // The highest level the sides know.
    static constexpr int kTopLevel = 3;

    // The base init, then a copy of "breath".
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base start, the dragon's breaths fade, "fire" then finish; the breathing 0.15 s in.
    void start() override;
    // The sides of this cast, a volley each, the shake and one more volley on the last side.
    void execAction() override;
    // A cast cut short (the dragon stunned) breathes no more.
    void onCanceled() override { ++_cast; }
    // The base values; from level 3 (levels above count as 3) every side is breathed.
    void loadLevelData() override;

    bool breathesLeft() const { return _left; }
    bool breathesRight() const { return _right; }
    bool breathesMiddle() const { return _middle; }
    float getAngle() const { return _angle; }

private:
    // Takes the side's list and angle; false, logged, when the list has too few points for a burst.
    bool takeSide(const char* side, float angle);
    // Four bursts of three breaths from distinct points of the side.
    void volley();
    void breathe(const engine::ValueMap& point, float angle);

    // Counts the casts and cancels: pending breaths of an earlier one are dropped.
    int _cast = 0;
    engine::ValueMap _breathSettings;
    engine::ValueVector _breathPoints;
    float _angle = 0.0f;
    bool _left = false;
    bool _right = false;
    bool _middle = false;
};
