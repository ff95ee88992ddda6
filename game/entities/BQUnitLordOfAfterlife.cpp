/*
 * Passes health changes on to optional callbacks, after the unit's own handling, so that whoever
 * set them can refresh a display outside the unit.
 */
#include "game/entities/BQUnitLordOfAfterlife.h"

void BQUnitLordOfAfterlife::setLordsController(HealthBarRefresh value, HealthBarRefresh maximum)
{
    _refreshValue = std::move(value);
    _refreshMaximum = std::move(maximum);
}

void BQUnitLordOfAfterlife::onHealthChanged()
{
    BQUnit::onHealthChanged();
    if (_refreshValue) _refreshValue();
}

void BQUnitLordOfAfterlife::onMaxHealthChanged()
{
    BQUnit::onMaxHealthChanged();
    if (_refreshMaximum) _refreshMaximum();
}
