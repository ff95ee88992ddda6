/*
 * Hurts its unit on every tick, by a fixed amount or a share of its maximum health. What follows
 * depends on the outcome: a survivor that was hurt may bleed, while a death may count towards an
 * achievement and spawn a "pop" object.
 */
#include "game/modifiers/BQModifierOverTimeDamage.h"

#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/progress/BQGameAchievements.h"

using engine::Value;
using engine::ValueMap;

namespace {

constexpr float kDefaultPopChance = 0.2f;

} // namespace

void BQModifierOverTimeDamage::loadLevelData(int level)
{
    BQModifierOverTime::loadLevelData(level);
    const Value& damage = BQUtils::getValue(_pristineSettings, "damage");
    if (damage.getType() != Value::Type::NONE) _settings["damage"] = Value(BQUtils::getIntForLevel(level, damage));
    const Value& factor = BQUtils::getValue(_pristineSettings, "hp_damage_factor");
    if (factor.getType() != Value::Type::NONE) {
        _settings["hp_damage_factor"] = Value(BQUtils::getFloatForLevel(level, factor));
    }
}

void BQModifierOverTimeDamage::onTick()
{
    BQUnit* unit = _unit;
    const Value& factor = BQUtils::getValue(_settings, "hp_damage_factor");
    // The health share wins over "damage" when both are set. The cast drops the fraction: 0.05 of
    // 250 is 12.5 and deals 12, and a share below 1 deals 0.
    const int amount = factor.getType() != Value::Type::NONE
                           ? static_cast<int>(factor.asFloat() * static_cast<float>(unit->getMaxHealth()))
                           : BQUtils::getValue(_settings, "damage").asInt();
    // A lethal tick removes the unit's modifiers, this one included: it lives on to the end of the frame.
    const bool hurt = unit->receiveDamage(amount, BQUtils::getValue(_settings, "damage_type").asInt(), 0,
                                          BQUnit::DamageCallback());
    BQGameSettings* store = BQGameSettings::getInstance();
    if (!unit->isDead()) {
        const Value& blood = BQUtils::getValue(_settings, "blood");
        // A hit that did not hurt the unit draws no blood.
        if (hurt && blood.getType() == Value::Type::MAP) {
            // Resolving works on a copy, so the stored description is still whole for the next
            // tick.
            ValueMap config = blood.asValueMap();
            unit->spawnBloodFx(store->resolveCommonSettings(config, _level));
        }
        return;
    }
    const Value& achievement = BQUtils::getValue(_settings, "achievement_on_death");
    if (achievement.getType() != Value::Type::NONE) {
        BQGameAchievements::getInstance()->addProgress(achievement.asString(), 1);
    }
    // Read from the pristine settings, since the working "pop" is replaced below by its resolved
    // form. It is resolved at level 1, unlike the blood, which uses the modifier's level.
    const Value& pop = BQUtils::getValue(_pristineSettings, "pop");
    if (pop.getType() == Value::Type::MAP) {
        ValueMap config = pop.asValueMap();
        _settings["pop"] = Value(store->resolveCommonSettings(config, 1));
        const ValueMap& resolved = _settings["pop"].asValueMap();
        // Without a "chance" of its own the object appears in about one death in five.
        BQUtils::spawnCommonObjectWithChance(resolved, unit->getEffectivePosition(),
                                             BQUtils::getFloat(resolved, "chance", kDefaultPopChance));
    }
}
