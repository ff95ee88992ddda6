/*
 * Supplies the effect of an over-time modifier: loading fixes the armour loss for the level, and
 * each tick subtracts it.
 */
#include "game/modifiers/BQModifierOverTImeArmorDamage.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"

using engine::Value;

void BQModifierOverTImeArmorDamage::loadLevelData(int level)
{
    BQModifierOverTime::loadLevelData(level);
    const Value& damage = BQUtils::getValue(_pristineSettings, "armor_damage");
    // Written even when the key is absent, so that onTick then subtracts 0.
    _settings["armor_damage"] = Value(damage.getType() == Value::Type::NONE ? 0 : BQUtils::getIntForLevel(level, damage));
}

void BQModifierOverTImeArmorDamage::onTick()
{
    _unit->addArmor(-BQUtils::getValue(_settings, "armor_damage").asInt(),
                    BQUtils::getValue(_settings, "armor_type").asInt(), false);
}
