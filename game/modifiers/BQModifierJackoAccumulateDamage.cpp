/*
 * Listens in on damage through the shield hook: absorbDamage reports each positive amount to a
 * skill and returns it unchanged.
 */
#include "game/modifiers/BQModifierJackoAccumulateDamage.h"

#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkill.h"
#include "game/skills/BQSkillDamageAccumulator.h"

namespace {

const char* const kMeleeSkillId = "hero_jacko_melee";

} // namespace

bool BQModifierJackoAccumulateDamage::init(BQGameObject* target, engine::ValueMap settings)
{
    if (!BQModifierShield::init(target, std::move(settings))) return false;
    _accumulatorSkill = nullptr;
    return true;
}

int BQModifierJackoAccumulateDamage::absorbDamage(int damage)
{
    if (damage <= 0) return damage;
    // Looked up at the first hit and tried again while still null; a skill of another class is
    // kept, but the cast below skips it.
    if (_accumulatorSkill == nullptr && _target != nullptr) _accumulatorSkill = _target->getSkill(kMeleeSkillId);
    if (auto* accumulator = dynamic_cast<BQSkillDamageAccumulator*>(_accumulatorSkill)) {
        accumulator->setAccumulatedDamage(damage);
    }
    return damage;
}
