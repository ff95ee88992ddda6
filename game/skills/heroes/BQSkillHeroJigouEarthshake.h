// BQSkillHeroJigouEarthshake ("jigou_earthshake"): a looping stomp. After an optional start animation the
// hero plays its loop animation "loops" times; at each loop's action time every qualifying enemy gets the
// skill's modifier and an area damage, the screen may shake and objects may appear at the hero.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkill.h"

#include <string>

class BQSkillHeroJigouEarthshake : public BQSkill {
public:
    // The base init, then the loop sound and the "area_damage" type and armour penetration.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base values, "loops" and the damage range at the level.
    void loadLevelData() override;
    // The base filter and the modifier accepted; with "range", the floor positions within the range.
    bool isValidTarget(BQUnit* unit) override;
    // The base conditions and a target found.
    bool canExecute() override;
    // Faces the first target, then the start animation (when any) and the loops.
    void start() override;
    // Modifier and damage on every qualifying enemy (at most "max_units"), the shake and the objects.
    void execAction() override;

    // One loop: the next animation of the list (or the plain one) with its action time.
    void playLoop();
    // The end animation (when any), then finish.
    void endLoops();
    // False without a "modifier"; else whether the unit refuses none (a map) or not all (a list) of its ids.
    bool acceptsModifier(BQUnit* unit) const;

    int getLoops() const { return _loops; }
    int getLoopCounter() const { return _loopCounter; }
    int getAnimationIndex() const { return _animationIndex; }
    int getDamageMin() const { return _damageMin; }
    int getDamageMax() const { return _damageMax; }

    static constexpr float kShakeDuration = 0.1333f;
    static constexpr float kShakeStrength = 2.0f;

private:
    void faceFirstTarget();
    // The loop animation of the index and its action time; a shorter time list gives its last entry.
    std::string loopAnimation(float& actionTime);

    int _damageMin = 0;
    int _damageMax = 0;
    int _armorPenetration = 0;
    int _damageType = 0;
    int _loops = 0;
    int _loopCounter = 0;
    int _animationIndex = 0;
    engine::ValueMap _loopSound;
};
