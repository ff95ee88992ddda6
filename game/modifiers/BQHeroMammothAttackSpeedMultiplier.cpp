/*
 * Multiplies the cooldown factors of two of the target's skills and records each change with its
 * factor, so that removal divides those same skills by the recorded factor even if the target's
 * skills differ by then; the factor handed to the removal is ignored.
 */
#include "game/modifiers/BQHeroMammothAttackSpeedMultiplier.h"

#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkill.h"

void BQHeroMammothAttackSpeedMultiplier::applyMultiplier(float factor)
{
    if (_target == nullptr) return;
    // Kept whirlwind first, so the latest-first undo reaches the main skill first.
    BQSkill* main = _target->getMainSkill();
    BQSkill* whirlwind = _target->getSkill("whirlwind");
    if (main != nullptr) main->multiplyCooldownFactor(factor);
    if (whirlwind != nullptr) {
        whirlwind->multiplyCooldownFactor(factor);
        _changed.add(whirlwind, nullptr, factor);
    }
    if (main != nullptr) _changed.add(main, nullptr, factor);
}

void BQHeroMammothAttackSpeedMultiplier::removeMultiplier(float /*factor*/)
{
    _changed.undo([](BQSkill* skill, float factor) { skill->divideCooldownFactor(factor); });
}
