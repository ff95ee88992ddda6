/*
 * Scales the damage a unit receives by one factor and divides the same factor out at the end. init
 * checks the factor before it touches the unit, and _applied then holds what is on the unit, with
 * 0 meaning nothing.
 */
#include "game/modifiers/BQModifierReceiveDamage.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"

namespace {

const char* const kFactorKey = "damage_receive_multiplier";

} // namespace

bool BQModifierReceiveDamage::init(BQGameObject* target, engine::ValueMap settings)
{
    if (!acceptsUnitTarget(target, settings, "BQModifierReceiveDamage")) return false;
    // Resolved from the raw settings, with level 1 when none is given, because the check must come
    // before the base init and the settings are moved away there.
    const float factor =
        BQUtils::getFloatForLevel(BQUtils::getInt(settings, "level", 1), BQUtils::getValue(settings, kFactorKey));
    if (factor == 0.0f) {
        engine::log("ERROR: BQModifierReceiveDamage: %s has a factor of 0, not applied",
                    BQUtils::getValue(settings, "id").asString().c_str());
        return false;
    }
    if (!BQModifier::init(target, std::move(settings))) return false;
    _applied = BQUtils::getValue(_settings, kFactorKey).asFloat();
    // Multiplied into the present value so other factors stay: 1.2 with a factor of 1.5 becomes
    // 1.8, and removal brings back 1.2.
    _unit->setDamageReceivedFactor(_unit->getDamageReceivedMultiplier() * _applied);
    return true;
}

void BQModifierReceiveDamage::loadLevelData(int level)
{
    BQModifier::loadLevelData(level);
    _settings[kFactorKey] = engine::Value(BQUtils::getFloatForLevel(level, BQUtils::getValue(_pristineSettings, kFactorKey)));
}

void BQModifierReceiveDamage::remove()
{
    if (isRemoved()) return;
    // The test for 0 skips a modifier that put nothing on, and avoids a division by 0.
    if (_unit != nullptr && _applied != 0.0f) _unit->setDamageReceivedFactor(_unit->getDamageReceivedMultiplier() / _applied);
    _applied = 0.0f;
    BQModifier::remove();
}
