/*
 * Scales the cooldown factors of the listed skills and scales them back, through one routine run
 * in both directions. init checks the multipliers for the starting level before anything is
 * changed, loadLevelData resolves them to plain numbers in _settings, and scaleCooldowns reads
 * them from there. The base class reverts before it loads a new level, so the division uses the
 * same numbers as the multiplication did.
 */
#include "game/modifiers/BQModifierUnitSkillData.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkill.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

const char* const kMultiplierKey = "cooldown_multiplier";

const ValueVector& entriesOf(const ValueMap& settings)
{
    // Static because a reference is returned: the empty list must outlive the call. Callers can
    // loop over it without checking that "skills" is there.
    static const ValueVector none;
    const Value& skills = BQUtils::getValue(settings, "skills");
    return skills.getType() == Value::Type::VECTOR ? skills.asValueVector() : none;
}

} // namespace

bool BQModifierUnitSkillData::init(BQGameObject* target, ValueMap settings)
{
    if (!acceptsUnitTarget(target, settings, "BQModifierUnitSkillData")) return false;
    const int level = BQUtils::getInt(settings, "level", 1);
    for (const Value& entry : entriesOf(settings)) {
        if (entry.getType() != Value::Type::MAP) continue;
        const Value& multiplier = BQUtils::getValue(entry.asValueMap(), kMultiplierKey);
        // An entry without a multiplier is no reason to refuse, as scaleCooldowns passes over it;
        // only a value that comes to 0 at the level is.
        if (multiplier.getType() != Value::Type::NONE && BQUtils::getFloatForLevel(level, multiplier) == 0.0f) {
            engine::log("ERROR: BQModifierUnitSkillData: %s has a cooldown multiplier of 0 for %s, not applied",
                        BQUtils::getValue(settings, "id").asString().c_str(),
                        BQUtils::getValue(entry.asValueMap(), "skill_id").asString().c_str());
            return false;
        }
    }
    return BQModifierUnitChange::init(target, std::move(settings));
}

void BQModifierUnitSkillData::loadLevelData(int level)
{
    BQModifierUnitChange::loadLevelData(level);
    // A copy is edited, since entriesOf gives read-only access, and then stored back whole under
    // "skills".
    ValueVector entries = entriesOf(_settings);
    if (entries.empty()) return;
    for (Value& entry : entries) {
        if (entry.getType() != Value::Type::MAP || !BQUtils::hasValue(entry.asValueMap(), kMultiplierKey)) continue;
        ValueMap& map = entry.asValueMap();
        map[kMultiplierKey] = Value(BQUtils::getFloatForLevel(level, map[kMultiplierKey]));
    }
    _settings["skills"] = Value(entries);
}

void BQModifierUnitSkillData::applyChange()
{
    scaleCooldowns(false);
}

void BQModifierUnitSkillData::revertChange()
{
    scaleCooldowns(true);
}

void BQModifierUnitSkillData::scaleCooldowns(bool divide)
{
    if (_unit == nullptr) return;
    for (const Value& entry : entriesOf(_settings)) {
        if (entry.getType() != Value::Type::MAP) continue;
        const ValueMap& map = entry.asValueMap();
        if (!BQUtils::hasValue(map, kMultiplierKey)) continue;
        BQSkill* skill = _unit->getSkill(BQUtils::getValue(map, "skill_id").asString());
        // A skill the unit does not have is skipped, and the remaining entries still take effect.
        if (skill == nullptr) continue;
        const float multiplier = BQUtils::getValue(map, kMultiplierKey).asFloat();
        if (divide) {
            // Undoes the multiplication without a saved value: a factor of 1.0 times 0.5 is 0.5,
            // and 0.5 divided by 0.5 is 1.0.
            skill->divideCooldownFactor(multiplier);
        } else {
            skill->multiplyCooldownFactor(multiplier);
        }
    }
}
