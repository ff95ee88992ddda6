#include "game/modifiers/BQModifierOverTimeHealthMultiplier.h"

#include "game/entities/BQUnit.h"

#include <cmath>

namespace {

// Float factors such as 1.1 are not exact: a product meant to be whole must not lose a point to them.
constexpr double kWholeTolerance = 1e-4;

int truncated(double value)
{
    return static_cast<int>(std::floor(value + kWholeTolerance));
}

int roundedUp(double value)
{
    return static_cast<int>(std::ceil(value - kWholeTolerance));
}

} // namespace

void BQModifierOverTimeHealthMultiplier::applyMultiplier()
{
    const double factor = getFactor();
    _unit->setHealth(truncated(_unit->getHealth() * factor));
    _unit->setMaxHealth(truncated(_unit->getMaxHealth() * factor));
    _unit->onMaxHealthChanged();
}

void BQModifierOverTimeHealthMultiplier::removeMultiplier()
{
    const double factor = getFactor();
    _unit->setHealth(roundedUp(_unit->getHealth() / factor));
    _unit->setMaxHealth(truncated(_unit->getMaxHealth() / factor));
    _unit->onMaxHealthChanged();
}
