// The first-visit help a map room shows over itself, found on the map's interface layer, for the rooms' window
// tests.
#pragma once

#include "game/map/BQMapScene.h"
#include "game/map/BQMapUILayer.h"
#include "game/rooms/items/BQUIHelp.h"

namespace bqtest {

// The help on the map's interface layer, or null.
inline BQUIHelp* roomHelpOn(BQMapScene* map)
{
    for (engine::Node* child : map->getUILayer()->getChildren()) {
        if (auto* help = dynamic_cast<BQUIHelp*>(child)) return help;
    }
    return nullptr;
}

} // namespace bqtest
