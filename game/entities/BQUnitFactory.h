// BQUnitFactory: makes every unit of a level from its units-settings entry, with the creation parameters
// stamped into its settings.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"

#include <string>

class BQTower;
class BQUnit;

class BQUnitFactory {
public:
    static BQUnitFactory* getInstance();
    static void destroyInstance();

    // A unit of the units-settings entry of name (the stored entry stays as it is); null, with a log line,
    // when the settings hold no such entry.
    BQUnit* createUnit(const std::string& name, const engine::Vec2& position, BQTower* tower, int armyType, int gems,
                       int walkDirection, int level) const;
    // Writes "type", "army_type", "gems" and "walk_direction" into the settings and builds the unit,
    // autoreleased; null when its init refuses.
    BQUnit* create(const std::string& name, engine::ValueMap settings, const engine::Vec2& position, BQTower* tower,
                   int armyType, int gems, int walkDirection, int level) const;

private:
    BQUnitFactory() = default;
};
