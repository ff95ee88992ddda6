/*
 * Keeps a modifier on the owner during melee, with the whole cycle driven from canExecute rather
 * than start. canExecute takes the modifier off when the fight is over and applies it while the
 * owner fights; start merely restarts the cooldown that spaces the applications. _modifierApplied
 * links the two halves, so the removal is done once for each spell of fighting.
 */
#include "game/skills/BQSkillUnitPassiveAddModifierOnMelee.h"

#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/modifiers/BQModifier.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;

bool BQSkillUnitPassiveAddModifierOnMelee::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _modifierApplied = false;
    _runsWhileOwnerDisabled = true;
    return true;
}

bool BQSkillUnitPassiveAddModifierOnMelee::canExecute()
{
    if (_ownerUnit == nullptr || !BQSkill::canExecute()) return false;
    // This test comes after the base conditions, so the modifier comes off at the first check that
    // passes them. Returning false keeps the same check from applying it again.
    if (_modifierApplied && (_ownerUnit->isStunned() || !_ownerUnit->isInMelee())) {
        _modifierApplied = false;
        setTarget(nullptr);
        removeModifier();
        return false;
    }
    if (!_ownerUnit->isFighting(false)) return false;
    BQSkillTrace::recordOn(this, "modifier", _owner);
    BQModifierFactory::getInstance()->applyModifiers(_owner, BQUtils::getValue(_levelSettings, "modifier"), _level,
                                                     false, BQArmy::kNoSource);
    _modifierApplied = true;
    BQUnit* opponent = _ownerUnit->getOpponent();
    setTarget(opponent != nullptr ? BQTarget::create(opponent) : nullptr);
    return true;
}

// The setting may be a list of modifiers or a single map. Modifiers are found on the owner by
// "id", so an entry without one is passed over, as is one no longer attached.
void BQSkillUnitPassiveAddModifierOnMelee::removeModifier()
{
    const Value& modifier = BQUtils::getValue(_levelSettings, "modifier");
    auto removeId = [this](const Value& entry) {
        const Value& id = BQUtils::getValue(entry.asValueMap(), "id");
        if (id.getType() == Value::Type::NONE) return;
        if (BQModifier* attached = _owner->getModifier(id.asString())) attached->customRemove();
    };
    if (modifier.getType() == Value::Type::VECTOR) {
        for (const Value& entry : modifier.asValueVector()) removeId(entry);
    } else if (modifier.getType() == Value::Type::MAP) {
        removeId(modifier);
    }
}

void BQSkillUnitPassiveAddModifierOnMelee::start()
{
    resetCooldown();
}

void BQSkillUnitPassiveAddModifierOnMelee::onOwnerRespawning()
{
    if (_owner == nullptr || _level <= 0 || !BQUtils::hasValue(_levelSettings, "modifiers_on_self")) return;
    BQModifierFactory::getInstance()->applyModifiers(_owner, BQUtils::getValue(_levelSettings, "modifiers_on_self"),
                                                     _level, true, BQArmy::kNoSource);
}
