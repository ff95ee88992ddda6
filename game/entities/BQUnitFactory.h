// BQUnitFactory: makes every unit of a level from its units-settings entry, with the creation parameters
// stamped into its settings; names without a class of their own make a plain unit.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/app/BQRegistryKinds.h"

#include <map>
#include <string>
#include <vector>

class BQLevelFonts;
class BQTower;
class BQUnit;

class BQUnitFactory {
public:
    using Creator = BQUnit* (*)(engine::ValueMap settings, engine::Vec2 position, BQTower* tower, int level);

    // Built on first use from the key table of the unit kinds with classes of their own.
    static BQUnitFactory* getInstance();
    static void destroyInstance();

    // A unit of a copy of the units-settings entry of name (the stored entry stays as it is); null, with
    // "ERROR: createUnit unknown unit: <name>", when the settings hold no such entry.
    BQUnit* createUnit(const std::string& name, const engine::Vec2& position, BQTower* tower, int armyType, int gems,
                       int walkDirection, int level) const;
    // Writes "type", "army_type", "gems" and "walk_direction" into the settings (over the file's values) and
    // builds the unit of the name's class, autoreleased; null when its init refuses.
    BQUnit* create(const std::string& name, engine::ValueMap settings, const engine::Vec2& position, BQTower* tower,
                   int armyType, int gems, int walkDirection, int level) const;
    // At the level's load, for the units of the keys and those they bring with them ("units"): what their first
    // spawn would make in a step (a taunting boss's bubble fonts) prepared into the level's fonts.
    void prepareForLevel(const std::vector<std::string>& unitKeys, BQLevelFonts& fonts) const;
    // The keys a class serves, sorted: the kinds the content may name.
    std::vector<std::string> getKinds() const { return registryKinds(_creators); }

private:
    BQUnitFactory();

    std::map<std::string, Creator> _creators;
};
