/*
 * Each start takes off the modifier left by the previous start and puts on the entry at the index,
 * so the stored id and the index carry the cycle from one start to the next.
 */
#include "game/skills/BQSkillUnitSwapModifiers.h"

#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;

bool BQSkillUnitSwapModifiers::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _nextIndex = 0;
    _modifierList = BQUtils::getValue(_settings, "modifiers").asValueVector();
    _remainingCooldown = 0.0f;
    _currentModifierId.clear();
    _type = kUntyped;
    return true;
}

void BQSkillUnitSwapModifiers::start()
{
    if (_owner == nullptr) return;
    resetCooldown();
    if (!_currentModifierId.empty()) _owner->removeModifiersWithId(_currentModifierId);
    if (_modifierList.empty()) return;
    const Value entry = _modifierList.at(static_cast<std::size_t>(_nextIndex));
    BQSkillTrace::recordOn(this, "modifier", _owner);
    BQModifierFactory::getInstance()->applyModifiers(_owner, entry, 1, false, BQArmy::kNoSource);
    _currentModifierId = BQUtils::getValue(entry.asValueMap(), "id").asString();
    // With three entries the index runs 0, 1, 2, 0. The return on an empty list above keeps this
    // modulo from dividing by zero.
    _nextIndex = (_nextIndex + 1) % static_cast<int>(_modifierList.size());
}
