/*
 * Turns a tower type name into a tower through a map from name to creator function, filled once
 * from a static table when the single instance is first asked for. create prepares a private copy
 * of the settings, adjusts it for holders, and only then picks the creator, so special and plain
 * towers start from the same prepared data. The holder and terrain helpers are static and keep no
 * state, but create and applyHolderType both read the towers settings of BQGameSettings.
 */
#include "game/entities/BQTowerFactory.h"

#include "engine/foundation/Log.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTowerDarkArmyBlazingWatcher.h"
#include "game/entities/BQTowerShaolinTemple.h"
#include "game/entities/BQTowerSwampMonster.h"
#include "game/entities/BQTowerWarmongerArcherLevel4.h"
#include "game/entities/BQTowerWickedSisters.h"
#include "game/gameplay/BQCreateBasicInstance.h"

#include <iterator>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

BQTowerFactory* s_instance = nullptr;

struct TowerEntry {
    const char* key;
    BQTowerFactory::Creator creator;
};

// The tower kinds with code of their own, in filling order, with the class that serves each; until its
// class exists a key makes a plain tower like every other name.
const TowerEntry kTowerTable[] = {
    {"warmongers_archer_spear_throwers", &createBasicInstance<BQTowerWarmongerArcherLevel4>},
    {"dark_army_blazing_watcher_level1", &createBasicInstance<BQTowerDarkArmyBlazingWatcher>},
    {"dark_army_blazing_watcher_level2", &createBasicInstance<BQTowerDarkArmyBlazingWatcher>},
    {"dark_army_blazing_watcher_level3", &createBasicInstance<BQTowerDarkArmyBlazingWatcher>},
    {"dark_army_blazing_watcher_level4", &createBasicInstance<BQTowerDarkArmyBlazingWatcher>},
    {"wicked_sisters_level1", &createBasicInstance<BQTowerWickedSisters>},
    {"wicked_sisters_level2", &createBasicInstance<BQTowerWickedSisters>},
    {"wicked_sisters_level3", &createBasicInstance<BQTowerWickedSisters>},
    {"wicked_sisters_level4", &createBasicInstance<BQTowerWickedSisters>},
    {"swamp_monster_level1", &createBasicInstance<BQTowerSwampMonster>},
    {"swamp_monster_level2", &createBasicInstance<BQTowerSwampMonster>},
    {"swamp_monster_level3", &createBasicInstance<BQTowerSwampMonster>},
    {"swamp_monster_level4", &createBasicInstance<BQTowerSwampMonster>},
    {"shaolin_temple_level1", &createBasicInstance<BQTowerShaolinTemple>},
    {"shaolin_temple_level2", &createBasicInstance<BQTowerShaolinTemple>},
    {"shaolin_temple_level3", &createBasicInstance<BQTowerShaolinTemple>},
    {"shaolin_temple_level4", &createBasicInstance<BQTowerShaolinTemple>},
};

// Stops the build when a row is added or dropped without this count being changed too.
static_assert(std::size(kTowerTable) == 17, "seventeen tower kinds have classes of their own");

} // namespace

BQTowerFactory* BQTowerFactory::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQTowerFactory();
    return s_instance;
}

void BQTowerFactory::destroyInstance()
{
    // Deleting null does nothing, so this may be called twice; the reset to null lets a later
    // getInstance build a fresh factory.
    delete s_instance;
    s_instance = nullptr;
}

BQTowerFactory::BQTowerFactory()
{
    for (const TowerEntry& entry : kTowerTable) {
        // A row with a null creator is left out, so its name falls through to the plain tower in
        // create. If a key appeared twice, emplace would keep the first row.
        if (entry.creator != nullptr) _creators.emplace(entry.key, entry.creator);
    }
}

BQTower* BQTowerFactory::create(const std::string& name, const ValueMap& settings, bqTerrainType terrain,
                                const Vec2& position, const Vec2& rallyPoint, int armyType) const
{
    const ValueMap& towers = BQGameSettings::getInstance()->towersSettings;
    ValueMap working =
        BQUtils::mergeValueMapDeep(settings, BQUtils::getValue(towers, "default_config").asValueMap());
    // Type and army are written after the merge, so they win over values of the same keys in the
    // settings or the defaults.
    working["type"] = Value(name);
    working["army_type"] = Value(armyType);
    if (BQUtils::getValue(working, "is_holder").asBool()) applyHolderType(working, terrain);
    const auto creator = _creators.find(name);
    if (creator != _creators.end()) return creator->second(working, terrain, position, rallyPoint);
    return createBasicInstance<BQTower>(working, terrain, position, rallyPoint);
}

void BQTowerFactory::applyHolderType(ValueMap& settings, bqTerrainType terrain)
{
    if (BQUtils::getValue(settings, "not_holder_blocked").asBool()) return;
    std::string name = getTerrainName(terrain);
    // For example, terrain 1 gives "ice", and a blocked holder there looks up "ice_blocked".
    if (BQUtils::getValue(settings, "blocked").asBool()) name += "_blocked";
    const ValueMap& types =
        BQUtils::getValue(BQGameSettings::getInstance()->towersSettings, "holder_types").asValueMap();
    const Value& frame = BQUtils::getValue(types, name);
    // A holder without a sprite would be an invisible spot the player cannot find.
    if (frame.getType() == Value::Type::NONE) {
        engine::log("ERROR: BQTowerFactory: no \"holder_types\" entry \"%s\" for terrain %d", name.c_str(), terrain);
    }
    // Written even when the lookup failed, so the key is present after this point.
    settings["single_frame"] = Value(frame.asString());
}

std::string BQTowerFactory::getTerrainName(bqTerrainType terrain)
{
    static const char* const kNames[] = {"cave",    "ice",   "zidadez", "wasteland", "granite",
                                         "sapos",   "ice",   "zidadez", "wasteland", "dino"};
    // The bounds mirror the ten names above and must move with them; the terrain value is the
    // index, so 1 and 6 both give "ice".
    return terrain >= 0 && terrain <= 9 ? kNames[terrain] : "";
}
