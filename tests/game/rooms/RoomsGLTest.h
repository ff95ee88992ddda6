// Fixture of the rooms' tests: the map's interface fixture with the rooms' balloon frames and a few icons in
// the sprite-frame cache.
#pragma once

#include "game/gui/BQUITooltip.h"
#include "tests/game/map/MapGLTest.h"

#include <algorithm>
#include <string>
#include <vector>

namespace bqtest {

class RoomsGLTest : public MapGLTest {
protected:
    void SetUp() override
    {
        MapGLTest::SetUp();
        writeSheet("rooms.plist", "rooms.png",
                   {{"towerselect_powers_text_container.png", 64, 48, 0xECDAB0FF},
                    {"towerselect_powers_text_container_arrow.png", 20, 16},
                    {"info_icon_a.png", 40, 40, 0x3060A0FF},
                    {"info_icon_b.png", 40, 40, 0x30A060FF},
                    {"info_icon_selected.png", 44, 44, 0xF0E060FF}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("rooms.plist");
    }

    // The room made over a newly run map (kept in map) as the map's button opens it, its entrance played for half a
    // second; null when it cannot be made.
    template <class Room>
    Room* openRoom(BQMapScene*& map)
    {
        map = runMap();
        map->setMenuOpen(true);
        Room* room = Room::create();
        if (room == nullptr) return nullptr;
        map->setCurrentMenu(room);
        map->getUILayer()->addChild(room, 4);
        stepSeconds(0.5f);
        return room;
    }

    int countPlayed(const std::string& sound) const
    {
        return static_cast<int>(std::count(sounds->played.begin(), sounds->played.end(), sound));
    }

    // The balloons among the node's children.
    static std::vector<BQUITooltip*> tooltipsOf(engine::Node* node)
    {
        std::vector<BQUITooltip*> found;
        for (engine::Node* child : node->getChildren()) {
            if (auto* tooltip = dynamic_cast<BQUITooltip*>(child)) found.push_back(tooltip);
        }
        return found;
    }
};

} // namespace bqtest
