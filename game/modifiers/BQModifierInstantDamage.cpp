/*
 * The whole effect happens inside init, which picks an amount and has the unit receive it;
 * loadLevelData only narrows "damage" to one level's number.
 */
#include "game/modifiers/BQModifierInstantDamage.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"

using engine::Value;

bool BQModifierInstantDamage::init(BQGameObject* target, engine::ValueMap settings)
{
    if (!acceptsUnitTarget(target, settings, "BQModifierInstantDamage")) return false;
    if (!BQModifier::init(target, std::move(settings))) return false;
    // A fixed "damage" wins over the range, so a description with all three keys makes no draw.
    const int damage = BQUtils::hasValue(_settings, "damage")
                           ? BQUtils::getValue(_settings, "damage").asInt()
                           : BQUtils::randomInt(BQUtils::getValue(_settings, "damage_min").asInt(),
                                                BQUtils::getValue(_settings, "damage_max").asInt());
    _instant = true;
    _unit->receiveDamage(damage, BQUtils::getValue(_settings, "damage_type").asInt(), 0, nullptr);
    return true;
}

void BQModifierInstantDamage::loadLevelData(int level)
{
    BQModifier::loadLevelData(level);
    // Read from the pristine settings because the working "damage" is overwritten below with a
    // single level's number.
    const Value& damage = BQUtils::getValue(_pristineSettings, "damage");
    if (damage.getType() != Value::Type::NONE) _settings["damage"] = Value(BQUtils::getIntForLevel(level, damage));
}
