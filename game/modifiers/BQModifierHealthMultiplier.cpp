#include "game/modifiers/BQModifierHealthMultiplier.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/entities/BQUnit.h"

#include <algorithm>
#include <cmath>

namespace {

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
    const int maximum = static_cast<int>(std::ceil(_multiplier * static_cast<float>(oldMaximum)));
    _healthRatio = oldMaximum != 0 ? static_cast<float>(maximum) / static_cast<float>(oldMaximum) : _multiplier;
    const int health = static_cast<int>(std::ceil(_healthRatio * static_cast<float>(_unit->getHealth())));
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
    const float maximum = static_cast<float>(_unit->getMaxHealth()) / _healthRatio;
    const float health = std::min(maximum, static_cast<float>(_unit->getHealth()) / _healthRatio);
    _unit->setHealth(static_cast<int>(health));
    _unit->setMaxHealth(static_cast<int>(maximum));
    showOnBar(_unit);
}
