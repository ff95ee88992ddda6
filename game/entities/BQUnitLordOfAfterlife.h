// BQUnitLordOfAfterlife: one of the two lords of the afterlife, which share one boss bar kept by the level's
// lords controller: every change of a lord's health refreshes it.
#pragma once

#include "game/entities/BQUnit.h"

#include <functional>

class BQUnitLordOfAfterlife : public BQUnit {
public:
    using HealthBarRefresh = std::function<void()>;

    // Set by the lords controller when it makes the lord: its refresh of the shared bar's value and of its
    // maximum. Empty handlers (a lord made by anything else) report nothing.
    void setLordsController(HealthBarRefresh value, HealthBarRefresh maximum);
    bool hasLordsController() const { return static_cast<bool>(_refreshValue); }

    // The unit's bars, then the shared bar's value.
    void onHealthChanged() override;
    // The unit's bars, then the shared bar's maximum and value.
    void onMaxHealthChanged() override;

private:
    HealthBarRefresh _refreshValue;
    HealthBarRefresh _refreshMaximum;
};
