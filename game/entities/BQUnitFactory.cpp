#include "game/entities/BQUnitFactory.h"

#include "engine/foundation/Log.h"
#include "game/app/BQGameSettings.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"

using engine::Value;
using engine::ValueMap;

namespace {

BQUnitFactory* s_instance = nullptr;

} // namespace

BQUnitFactory* BQUnitFactory::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQUnitFactory();
    return s_instance;
}

void BQUnitFactory::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQUnit* BQUnitFactory::createUnit(const std::string& name, const engine::Vec2& position, BQTower* tower,
                                  int armyType, int gems, int walkDirection, int level) const
{
    const ValueMap& units = BQGameSettings::getInstance()->unitsSettings;
    const auto entry = units.find(name);
    if (entry == units.end()) {
        engine::log("ERROR: BQUnitFactory: no unit settings for \"%s\"", name.c_str());
        return nullptr;
    }
    return create(name, entry->second.asValueMap(), position, tower, armyType, gems, walkDirection, level);
}

BQUnit* BQUnitFactory::create(const std::string& name, ValueMap settings, const engine::Vec2& position,
                              BQTower* tower, int armyType, int gems, int walkDirection, int level) const
{
    settings["type"] = Value(name);
    settings["army_type"] = Value(armyType);
    settings["gems"] = Value(gems);
    settings["walk_direction"] = Value(walkDirection);
    return createBasicInstance<BQUnit>(settings, position, tower, level);
}
