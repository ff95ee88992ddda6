// BQSkillUnitAnimationDodge: a unit's chance to dodge melee blows: it drops what it does, plays a dodge and
// takes only part of the blow, or strikes its opponent back; the melee blow calls it, the skill loop never.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitAnimationDodge : public BQSkill {
public:
    // The base init; registers on its unit and takes itself out of the automatic loop.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base finish; the shadow comes back with "hide_shadow".
    void finish() override;
    // The chance, then the blow's factor, the counter-attack chance and damage at the level.
    void loadLevelData() override;

    // The roll under the chance, and every skill of the owner accepts a cancel: they are cancelled.
    bool tryDodge();
    // Becomes current and plays the dodge or the counter-attack; the blow's damage factor.
    float performDodge();
    // The owner's melee opponent, when still in the fight, takes the counter-attack's damage.
    void counterAttack();

    float getDodgeDamageFactor() const { return _dodgeDamageFactor; }

protected:
    float _dodgeDamageFactor = 1.0f;
    float _chanceAttack = 0.0f;
    int _counterDamageMin = 0;
    int _counterDamageMax = 0;
    int _counterDamageType = 3;
};
