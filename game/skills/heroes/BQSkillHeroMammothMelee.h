// The mammoth's fighting skills: the melee blow that strikes only a living opponent, the whirlwind that
// fires after a number of counted starts with the melee blow's damage, and the passive that helps the hero
// while no enemy is near.
#pragma once

#include "game/skills/BQSkill.h"
#include "game/skills/BQSkillUnitAnimationMelee.h"
#include "game/skills/BQSkillUnitAnimationMultipleTargetOnArea.h"

// "mammoth_melee".
class BQSkillHeroMammothMelee : public BQSkillUnitAnimationMelee {
public:
    // The melee conditions and an opponent that is not dead.
    bool canExecute() override;
};

// "ancestral_force": the melee blow, its "effects" at the struck unit, and "fear" on others round it.
class BQSkillHeroMammothAncestralForce : public BQSkillUnitAnimationMelee {
public:
    void execAction() override;
    // "fear_modifier" on at most "fear_max_targets" units of the other army within "fear_range" of the point
    // (both 1 when absent), never the struck unit itself; the count reached.
    int frighten(BQUnit* struck, const engine::Vec2& point);
};

// "mammoth_whirlwind": counts its starts; the trigger-th arms it for the skill loop, the next one performs.
class BQSkillHeroMammothWhirlwind : public BQSkillUnitAnimationMultipleTargetOnArea {
public:
    // The area conditions, a melee opponent and the hero engaged in melee.
    bool canExecute() override;
    // The base values, then "attack_count_trigger" at the level when present.
    void loadLevelData() override;
    // The counting entry (see the class comment).
    void start() override;
    // Back to counting from nothing, then the base.
    bool onDeath(bool byAttack) override;
    // The modifier and hit effect, then the "mammoth_melee" damage x the hero's damage multiplier.
    void applyToTarget(BQUnit* unit) override;

    int getTrigger() const { return _trigger; }
    int getCounter() const { return _counter; }

    static constexpr const char* kMeleeKey = "mammoth_melee";

private:
    int _trigger = 0;
    int _counter = 0;
};

// "hero_mammoth_passive": every cooldown in which no enemy qualifies in range, its "modifier" on the hero.
class BQSkillHeroMammothPassive : public BQSkill {
public:
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions and no unit of the targeted army qualifying.
    bool canExecute() override;
    // The base filter and the unit within range of the hero's floor position.
    bool isValidTarget(BQUnit* unit) override;
    // Re-arms the cooldown and puts "modifier" on the hero.
    void start() override;
};
