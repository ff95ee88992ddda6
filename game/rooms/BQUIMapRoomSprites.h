// BQUIMapRoomSprites: the sprites the map's rooms make alike, and the test of a touch on them.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"

#include <string>

namespace engine {
class Node;
class Sprite;
class Touch;
} // namespace engine

class BQUIMapRoomSprites {
public:
    // A sprite of the frame placed in the parent (none: left out of any); a missing frame is logged under the
    // room's name and gives an empty sprite, so the room still opens.
    static engine::Sprite* sprite(const std::string& frame, engine::Node* parent, const engine::Vec2& position,
                                  int z, const char* room);
    // The sprite shows the frame; a missing frame is logged under the room's name and leaves the sprite as it was.
    static void setFrame(engine::Sprite* sprite, const std::string& frame, const char* room);
    // A game object of the effect settings placed in the parent, playing the animation once and then removing
    // itself; settings without that animation are logged under the room's name and leave nothing.
    static void playEffectOnce(const engine::ValueMap& settings, const std::string& animation, engine::Node* parent,
                               const engine::Vec2& position, int z, const char* room);
    // Whether the touch falls on the sprite's own rectangle.
    static bool touchInside(engine::Sprite* sprite, engine::Touch* touch);
};
