// BQSkillUnitAnimationRangeReverse: a draining shot: the damage lands on the target at once, a projectile
// flies from the target back to the owner, and the owner heals by a share of the damage when it arrives.
#pragma once

#include "game/skills/BQSkillUnitAnimationRange.h"

class BQSkillUnitAnimationRangeReverse : public BQSkillUnitAnimationRange {
public:
    // The range init, then the damage keys; no damage dealt yet.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The range level data, then the damage bounds and the healed share at the level.
    void loadLevelData() override;
    // The range start; a shot whose projectile never comes back ends, without a heal, 3 s after its action time.
    void start() override;
    // The owner's closing, healing by the share of the last damage when the skill was running.
    void playOutAnimation() override;
    // {"damage": {"min", "max"}, "cooldown", "range"}.
    engine::ValueMap getInfo() override;
    // The base achievement count, then the damage is kept for the heal.
    void onOwnerDamaged(BQUnit* damagedUnit, int damage) override;
    // "modifier" on the target first and the shot after "delay_in"; else the shot at once.
    void shoot(engine::ValueMap description, BQTarget* target) override;

    // The projectile from the target to the owner, then the damage; a dead target only ends the skill.
    void fireReversed(const engine::ValueMap& description, BQTarget* target);

    int getLastDamage() const { return _lastDamage; }

    static constexpr float kOutWatchdogSeconds = 3.0f;

private:
    int _damageMin = 0;
    int _damageMax = 0;
    int _damageType = 3;
    int _ignoreArmorPoints = 0;
    int _lastDamage = 0;
    float _damageRevertedFactor = 0.0f;
    // Counts the starts, so a watchdog of an earlier shot leaves a later one alone.
    unsigned int _run = 0;
};
