/*
 * Restores health in two ways: one heal at init, its amount taken from the first key present, and
 * a set amount on each tick. loadLevelData resolves the tick amount from the pristine settings
 * into the working ones, where onTick reads it as a plain number.
 */
#include "game/modifiers/BQModifierOverTimeHeal.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"

using engine::Value;

bool BQModifierOverTimeHeal::init(BQGameObject* target, engine::ValueMap settings)
{
    if (!BQModifierOverTime::init(target, std::move(settings))) return false;
    // A refresh of the same id by the factory makes no new modifier, so this heal comes once.
    const int healing = immediateHealing();
    if (healing != 0) _unit->heal(healing);
    return true;
}

int BQModifierOverTimeHeal::immediateHealing() const
{
    const Value& points = BQUtils::getValue(_pristineSettings, "healing_points");
    // Presence decides, not the amount: a value of 0 here still keeps the percentage and the
    // custom points from being tried.
    if (points.getType() != Value::Type::NONE) return BQUtils::getIntForLevel(_level, points);
    const Value& percentage = BQUtils::getValue(_pristineSettings, "healing_percentage");
    if (percentage.getType() != Value::Type::NONE) {
        // A share of 0.25 of 330 max health is 82.5, which heals 82.
        return static_cast<int>(BQUtils::getFloatForLevel(_level, percentage) *
                                static_cast<float>(_unit->getMaxHealth()));
    }
    // The points are read as a plain number and only their share depends on the level: 200 points
    // at 0.5 heal 100.
    const Value& custom = BQUtils::getValue(_settings, "healing_custom_points");
    if (custom.getType() == Value::Type::NONE) return 0;
    const float share = BQUtils::getFloatForLevel(
        _level, BQUtils::getValue(_pristineSettings, "healing_custom_points_percent"));
    return static_cast<int>(static_cast<float>(custom.asInt()) * share);
}

void BQModifierOverTimeHeal::loadLevelData(int level)
{
    BQModifierOverTime::loadLevelData(level);
    if (BQUtils::hasValue(_settings, "healing_points_tick")) {
        // Read from the pristine settings because this write replaces the per-level value in the
        // working ones, and a later level still needs it.
        _settings["healing_points_tick"] =
            Value(BQUtils::getIntForLevel(level, BQUtils::getValue(_pristineSettings, "healing_points_tick")));
    }
}

void BQModifierOverTimeHeal::onTick()
{
    if (BQUtils::hasValue(_settings, "healing_points_tick")) {
        _unit->heal(BQUtils::getValue(_settings, "healing_points_tick").asInt());
    }
}
