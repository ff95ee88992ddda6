/*
 * Applies a set of optional changes to a unit and undoes them, on the init, setLevel and remove
 * cycle of BQModifierUnitChange. loadLevelData turns the per-level settings into plain numbers,
 * applyChange reads those and records what revertChange needs. Armour and speed are undone
 * relative to their current value, so changes made by others in the meantime survive; the walk
 * prefix, skill level and immortality go back to the values saved when the change was made.
 */
#include "game/modifiers/BQModifierUnitMainData.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkill.h"

using engine::Value;
using engine::ValueMap;

namespace {

// Null when "change_skill_level" is not a map or the unit's lookup finds no such skill; both
// callers then leave skills alone.
BQSkill* skillToLevel(BQUnit* unit, const ValueMap& settings)
{
    const Value& change = BQUtils::getValue(settings, "change_skill_level");
    if (change.getType() != Value::Type::MAP) return nullptr;
    return unit->getSkill(BQUtils::getValue(change.asValueMap(), "id").asString());
}

} // namespace

bool BQModifierUnitMainData::init(BQGameObject* target, ValueMap settings)
{
    if (!acceptsUnitTarget(target, settings, "BQModifierUnitMainData")) return false;
    const Value& speed = BQUtils::getValue(settings, "speed_factor");
    // Runs before loadLevelData, so the factor is still in its per-level form and is resolved here
    // for the starting level, 1 when none is given.
    if (speed.getType() != Value::Type::NONE &&
        BQUtils::getFloatForLevel(BQUtils::getInt(settings, "level", 1), speed) == 0.0f) {
        engine::log("ERROR: BQModifierUnitMainData: %s has a speed factor of 0, not applied",
                    BQUtils::getValue(settings, "id").asString().c_str());
        return false;
    }
    return BQModifierUnitChange::init(target, std::move(settings));
}

void BQModifierUnitMainData::loadLevelData(int level)
{
    BQModifierUnitChange::loadLevelData(level);
    if (BQUtils::hasValue(_settings, "gain_armor")) {
        // Read from _pristineSettings because _settings holds the number written for the previous
        // level, which no longer carries the values for other levels.
        _settings["gain_armor"] = Value(BQUtils::getIntForLevel(level, BQUtils::getValue(_pristineSettings, "gain_armor")));
    }
    if (BQUtils::hasValue(_settings, "speed_factor")) {
        _settings["speed_factor"] =
            Value(BQUtils::getFloatForLevel(level, BQUtils::getValue(_pristineSettings, "speed_factor")));
    }
}

void BQModifierUnitMainData::applyChange()
{
    if (_unit == nullptr) return;
    if (BQUtils::hasValue(_settings, "gain_armor")) {
        // Keeps what addArmor reports, not what was asked: if only 10 of a gain of 30 took effect,
        // revertChange takes off 10.
        _armorChange = _unit->addArmor(BQUtils::getValue(_settings, "gain_armor").asInt(),
                                       BQUtils::getValue(_settings, "armor_type").asInt(),
                                       BQUtils::getValue(_settings, "armor_diff").asBool());
    }
    if (BQUtils::hasValue(_settings, "speed_factor")) {
        const float factor = BQUtils::getValue(_settings, "speed_factor").asFloat();
        // A level whose factor is 0 leaves the speed alone rather than stopping the unit for good.
        if (factor != 0.0f) {
            // Multiplied onto the current factor: 2.0 with a factor of 0.5 becomes 1.0, and
            // dividing by 0.5 later gives 2.0 again.
            _speedFactor = factor;
            _unit->setSpeedFactor(_unit->getSpeedFactor() * factor);
        }
    }
    if (BQUtils::hasValue(_settings, "animation_walk_prefix")) {
        _savedWalkPrefix = _unit->getWalkAnimationPrefix();
        _unit->setWalkAnimationPrefix(BQUtils::getValue(_settings, "animation_walk_prefix").asString());
        _unit->setFacing(BQUnit::kFacingNone);
    }
    if (BQSkill* skill = skillToLevel(_unit, _settings)) {
        _savedSkillLevel = skill->getLevel();
        _skillLevelChanged = true;
        skill->upgradeToLevel(BQUtils::getValue(BQUtils::getValue(_settings, "change_skill_level").asValueMap(), "level").asInt());
    }
    if (BQUtils::hasValue(_settings, "immortal")) {
        _savedImmortal = _unit->isImmortal();
        _unit->setImmortal(BQUtils::getValue(_settings, "immortal").asBool());
    }
}

void BQModifierUnitMainData::revertChange()
{
    if (_unit == nullptr) return;
    if (BQUtils::hasValue(_settings, "gain_armor")) {
        // A negative value always adds, within 0..100, whatever the mode.
        _unit->addArmor(-_armorChange, BQUtils::getValue(_settings, "armor_type").asInt(),
                        BQUtils::getValue(_settings, "armor_diff").asBool());
        _armorChange = 0;
    }
    // Still 1 when no factor was applied, including a level whose factor was 0, so the division
    // never meets a zero.
    if (_speedFactor != 1.0f) {
        _unit->setSpeedFactor(_unit->getSpeedFactor() / _speedFactor);
        _speedFactor = 1.0f;
    }
    if (BQUtils::hasValue(_settings, "animation_walk_prefix")) {
        _unit->setWalkAnimationPrefix(_savedWalkPrefix);
        _unit->setFacing(BQUnit::kFacingNone);
    }
    // The flag is set only when a skill was found, so a saved level of 0 that was never filled in
    // is not applied.
    if (_skillLevelChanged) {
        if (BQSkill* skill = skillToLevel(_unit, _settings)) skill->upgradeToLevel(_savedSkillLevel);
        _skillLevelChanged = false;
    }
    if (BQUtils::hasValue(_settings, "immortal")) _unit->setImmortal(_savedImmortal);
}
