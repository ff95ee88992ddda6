// BQTowerFactory: makes every tower and holder of a level from its type name: the towers' "default_config"
// under the given settings, the type and army stamped in, the holder's sprite chosen by terrain; names
// without a class of their own make a plain tower.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/app/BQRegistryKinds.h"
#include "game/entities/BQTower.h"

#include <map>
#include <string>
#include <vector>

class BQTowerFactory {
public:
    using Creator = BQTower* (*)(engine::ValueMap settings, bqTerrainType terrain, engine::Vec2 position,
                                 engine::Vec2 rallyPoint);

    static BQTowerFactory* getInstance();
    static void destroyInstance();

    // The tower (autoreleased), or null when its init refuses.
    BQTower* create(const std::string& name, const engine::ValueMap& settings, bqTerrainType terrain,
                    const engine::Vec2& position, const engine::Vec2& rallyPoint, int armyType) const;
    // "single_frame" from the towers' "holder_types" by the terrain's name ("_blocked" appended when
    // blocked), unless "not_holder_blocked"; a name the map lacks gives "" and an "ERROR: " line.
    static void applyHolderType(engine::ValueMap& settings, bqTerrainType terrain);
    // "cave", "ice", "zidadez", "wasteland", "granite", "sapos", "ice", "zidadez", "wasteland", "dino"; "" for
    // any other terrain.
    static std::string getTerrainName(bqTerrainType terrain);
    // The keys a class serves, sorted: the kinds the content may name.
    std::vector<std::string> getKinds() const { return registryKinds(_creators); }

private:
    BQTowerFactory();

    std::map<std::string, Creator> _creators;
};
