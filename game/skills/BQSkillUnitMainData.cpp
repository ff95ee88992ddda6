/*
 * Reads the stats of the current level and applies them to the owner in the same call, so every
 * load of level data changes the unit. Health and added armour are also tallied over all loads,
 * and reapplyGains uses these totals once the unit's own values have been reset. Speed, walk style
 * and other skills' levels are not tallied.
 */
#include "game/skills/BQSkillUnitMainData.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"

using engine::Value;
using engine::ValueMap;

bool BQSkillUnitMainData::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _isDummy = true;
    return true;
}

void BQSkillUnitMainData::loadLevelData()
{
    BQSkill::loadLevelData();
    if (BQUtils::hasValue(_settings, "speed_factor")) {
        _speedFactor = BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "speed_factor"));
    }
    if (BQUtils::hasValue(_settings, "anim_walk_prefix")) {
        _walkPrefix = BQUtils::getStringForLevel(_level, BQUtils::getValue(_levelSettings, "anim_walk_prefix"));
    }
    if (BQUtils::hasValue(_settings, "gain_armor")) {
        // The level's armour replaces the entry in _settings, where applyToOwner and reapplyGains
        // read it as a plain number.
        _settings["gain_armor"] = Value(BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "gain_armor")));
    }
    if (BQUtils::hasValue(_settings, "gain_health")) {
        _gainHealth = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "gain_health"));
    }
    applyToOwner();
}

void BQSkillUnitMainData::applyToOwner()
{
    if (_owner == nullptr) return;
    // Multiplies the current factor, so levels build on each other: 1.1 followed by 1.2 gives
    // 1.32.
    if (BQUtils::hasValue(_settings, "speed_factor")) _owner->setSpeedFactor(_owner->getSpeedFactor() * _speedFactor);
    BQUnit* unit = _ownerUnit;
    if (unit == nullptr) return;
    if (BQUtils::hasValue(_settings, "anim_walk_prefix")) unit->setWalkAnimationPrefix(_walkPrefix);
    const bool raiseTo = BQUtils::getValue(_settings, "armor_diff").asBool();
    const int added = unit->addArmor(BQUtils::getValue(_settings, "gain_armor").asInt(),
                                     BQUtils::getValue(_settings, "armor_type").asInt(), raiseTo);
    // Only armour that was really added is tallied; in the raising mode reapplyGains raises to
    // "gain_armor" again and needs no total.
    if (!raiseTo) _armorGiven += added;
    const Value& changes = BQUtils::getValue(_settings, "change_skill_level");
    // A single map counts as a list of one, and any other type as no changes.
    const engine::ValueVector entries =
        changes.getType() == Value::Type::VECTOR ? changes.asValueVector()
        : changes.getType() == Value::Type::MAP  ? engine::ValueVector{changes}
                                                 : engine::ValueVector();
    for (const Value& entry : entries) {
        const ValueMap& change = entry.asValueMap();
        if (BQSkill* skill = unit->getSkill(BQUtils::getValue(change, "id").asString())) {
            skill->upgradeToLevel(BQUtils::getValue(change, "level").asInt());
        }
    }
    if (BQUtils::hasValue(_settings, "gain_health")) {
        // Maximum and current health rise by the same amount, so the damage taken is kept: 80 of
        // 100 with a gain of 50 becomes 130 of 150.
        unit->setMaxHealth(unit->getMaxHealth() + _gainHealth);
        unit->setHealth(unit->getHealth() + _gainHealth);
        unit->onMaxHealthChanged();
        _healthGiven += _gainHealth;
    }
}

// Must follow a reset of the unit's health and armour, or the gains count twice. Loads that gave
// 20 and 30 health put back 50, and the tallies stay unchanged for the next reset.
void BQSkillUnitMainData::reapplyGains()
{
    BQUnit* unit = _ownerUnit;
    if (unit == nullptr) return;
    const int armorType = BQUtils::getValue(_settings, "armor_type").asInt();
    if (BQUtils::getValue(_settings, "armor_diff").asBool()) {
        unit->addArmor(BQUtils::getValue(_settings, "gain_armor").asInt(), armorType, true);
    } else if (_armorGiven != 0) {
        unit->addArmor(_armorGiven, armorType, false);
    }
    if (_healthGiven != 0) {
        unit->setMaxHealth(unit->getMaxHealth() + _healthGiven);
        unit->setHealth(unit->getHealth() + _healthGiven);
    }
}
