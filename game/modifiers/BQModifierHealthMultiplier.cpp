#include "game/modifiers/BQModifierHealthMultiplier.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/entities/BQUnit.h"

#include <algorithm>
#include <cmath>

namespace {

// Float factors such as 1.2 are not exact: a product or quotient meant to be whole must not gain or lose a
// point to them, so the health a removal gives back is the health the unit had.
constexpr double kWholeTolerance = 1e-4;

int roundedUp(double value)
{
    return static_cast<int>(std::ceil(value - kWholeTolerance));
}

int truncated(double value)
{
    return static_cast<int>(std::trunc(value + (value < 0.0 ? -kWholeTolerance : kWholeTolerance)));
}

void showOnBar(BQUnit* unit)
{
    if (BQHealthBar* bar = unit->getLifeBar()) bar->setMaxValue(unit->getMaxHealth(), unit->getHealth());
}

} // namespace

bool BQModifierHealthMultiplier::init(BQGameObject* target, engine::ValueMap settings)
{
    if (!acceptsUnitTarget(target, settings, "BQModifierHealthMultiplier")) return false;
    const float multiplier = BQUtils::getValue(settings, "multiplier").asFloat();
    if (multiplier == 0.0f) {
        engine::log("ERROR: BQModifierHealthMultiplier: %s has a multiplier of 0, not applied",
                    BQUtils::getValue(settings, "id").asString().c_str());
        return false;
    }
    if (!BQModifier::init(target, std::move(settings))) return false;
    _multiplier = multiplier;
    const int oldMaximum = _unit->getMaxHealth();
    const int maximum = roundedUp(static_cast<double>(_multiplier) * oldMaximum);
    _healthRatio = oldMaximum != 0 ? static_cast<double>(maximum) / oldMaximum : static_cast<double>(_multiplier);
    const int health = roundedUp(_healthRatio * _unit->getHealth());
    _unit->setHealth(std::min(maximum, health));
    _unit->setMaxHealth(maximum);
    showOnBar(_unit);
    return true;
}

void BQModifierHealthMultiplier::remove()
{
    if (isRemoved()) return;
    // The base keeps the modifier alive to the end of the frame, so the ratio is still ours to read.
    BQModifier::remove();
    if (_unit == nullptr) return;
    const int maximum = truncated(_unit->getMaxHealth() / _healthRatio);
    const int health = std::min(maximum, truncated(_unit->getHealth() / _healthRatio));
    _unit->setHealth(health);
    _unit->setMaxHealth(maximum);
    showOnBar(_unit);
}
