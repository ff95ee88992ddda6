// BQMovementFactory: the registry that builds a movement strategy from a settings map naming its "key".
#pragma once

#include "engine/foundation/Value.h"

#include <map>
#include <string>

class BQGameObject;
class BQMovement;

class BQMovementFactory {
public:
    using Creator = BQMovement* (*)(BQGameObject* owner, engine::ValueMap settings);

    // Filled with "in_line" and "with_force_attack" on first use.
    static BQMovementFactory* getInstance();
    static void destroyInstance();

    // The strategy of the settings' "key" for the owner (with a copy of the settings), autoreleased; null for
    // a missing key or one without a creator.
    BQMovement* create(BQGameObject* owner, const engine::ValueMap& settings) const;

private:
    BQMovementFactory();

    std::map<std::string, Creator> _creators;
};
