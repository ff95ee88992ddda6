/*
 * Polls the owner's health from canExecute and hands the active melee role from one of the owner's
 * skills to another. init builds the list of limits, and updateMeleeSkill picks the entry that
 * fits the present health share. _currentLimit remembers the entry in force, so skills are touched
 * only when the limit changes.
 */
#include "game/skills/BQSkillUnitPassiveMeleeSkillSwapByHealth.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitAnimationMelee.h"

using engine::Value;
using engine::ValueMap;

namespace {

float limitOf(const Value& entry)
{
    return BQUtils::getValue(entry.asValueMap(), "limit").asFloat();
}

std::string meleeIdOf(const Value& entry)
{
    return BQUtils::getValue(entry.asValueMap(), "melee_id").asString();
}

} // namespace

bool BQSkillUnitPassiveMeleeSkillSwapByHealth::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _lifeLimits.clear();
    for (const Value& entry : BQUtils::getValue(_settings, "life_limits").asValueVector()) {
        if (entry.getType() == Value::Type::MAP) _lifeLimits.push_back(entry);
    }
    // Appended last, so the list is never empty and _currentLimit names a real entry even when the
    // settings give none.
    _lifeLimits.push_back(Value(ValueMap{{"limit", Value(1.0f)}, {"melee_id", Value(kNormalMelee)}}));
    _currentLimit = _lifeLimits.size() - 1;
    return true;
}

std::string BQSkillUnitPassiveMeleeSkillSwapByHealth::getCurrentMeleeId() const
{
    return meleeIdOf(_lifeLimits[_currentLimit]);
}

bool BQSkillUnitPassiveMeleeSkillSwapByHealth::canExecute()
{
    if (BQSkill::canExecute()) updateMeleeSkill();
    return false;
}

void BQSkillUnitPassiveMeleeSkillSwapByHealth::updateMeleeSkill()
{
    // Without a maximum there is no share to follow.
    if (_ownerUnit == nullptr || _ownerUnit->getMaxHealth() <= 0) return;
    // With limits 0.3, 0.6 and 1.0, health 50 of 200 gives 0.25 and picks 0.3, while 100 of 200
    // gives 0.5 and picks 0.6.
    const float ratio = static_cast<float>(_ownerUnit->getHealth()) / static_cast<float>(_ownerUnit->getMaxHealth());
    int best = -1;
    for (std::size_t i = 0; i < _lifeLimits.size(); ++i) {
        const float limit = limitOf(_lifeLimits[i]);
        if (ratio <= limit && (best < 0 || limitOf(_lifeLimits[static_cast<std::size_t>(best)]) > limit)) {
            best = static_cast<int>(i);
        }
    }
    // Limits are compared, not indices, so a second entry with an equal limit causes no swap. A
    // share above 1.0 may match no entry and keeps the present one.
    if (best < 0 || limitOf(_lifeLimits[static_cast<std::size_t>(best)]) == limitOf(_lifeLimits[_currentLimit])) return;
    // The old skill is found through _currentLimit, so that index may move only after the swap is
    // done.
    auto* oldMelee = dynamic_cast<BQSkillUnitAnimationMelee*>(_owner->getSkill(getCurrentMeleeId()));
    auto* newMelee = dynamic_cast<BQSkillUnitAnimationMelee*>(
        _owner->getSkill(meleeIdOf(_lifeLimits[static_cast<std::size_t>(best)])));
    if (oldMelee == nullptr || newMelee == nullptr) return;
    oldMelee->setDummy(true);
    newMelee->setDummy(false);
    if (_owner->getCurrentSkill() == oldMelee) _owner->setCurrentSkill(newMelee);
    if (_owner->getMainSkill() == oldMelee) _owner->setMainSkill(newMelee);
    _currentLimit = static_cast<std::size_t>(best);
    BQSkillTrace::record(this, ("melee " + getCurrentMeleeId()).c_str());
}
