// BQUIMapRoomMotion: the moves the map's rooms make alike.
#pragma once

#include "engine/foundation/Vec2.h"

#include <functional>

namespace engine {
class Node;
class Sprite;
} // namespace engine

class BQUIMapRoomMotion {
public:
    // A room's piece leaving as the room closes: a small lift, then a drop while it fades out. Stops what the
    // piece was doing; a missing piece is skipped.
    static void sinkOut(engine::Node* node);
    // A white flash over a piece: shown at the opacity, faded out eased in over the seconds, then hidden. A
    // missing flash is skipped.
    static void flashOut(engine::Node* flash, float opacity = 204.0f, float seconds = 0.1333f);
    // A selection's frame or overlay lighting up: from half opacity to full after a frame or two.
    static void lightSelection(engine::Node* frame);
    // A scroll portrait's picture and frame under a touch: pressed down together, or bouncing back together (a
    // touch that left them or dragged the list).
    static void pressPortrait(engine::Node* picture, engine::Node* frame, bool pressed);
    // An equipped slot's glow shown pulsing, until its actions are stopped.
    static void pulseGlow(engine::Sprite* glow);

    // Equipped slots' icons, dragged and flown over the room's other pieces.
    static constexpr int kFlightZ = 4;
    // The icon being dragged picks up at the slot's place in the room (added there when it is not yet): the
    // answer is the offset from the touch point that keeps it under the finger. A missing icon is skipped.
    static engine::Vec2 pickUpIcon(engine::Node* room, engine::Sprite* icon, const engine::Vec2& place,
                                   const engine::Vec2& touchPoint);
    // A copy of an icon flying into a slot of the room after a swap: from the dragged icon's place (fromDrag),
    // else from the other slot's place, starting larger and settling. Then arrived runs and the copy leaves.
    static void flyIconIn(engine::Node* room, engine::Sprite* copy, const engine::Vec2& from, bool fromDrag,
                          const engine::Vec2& home, const std::function<void()>& arrived);
    // A copy of a dragged icon no slot took flying back home; then arrived runs and the copy leaves.
    static void flyIconBack(engine::Node* room, engine::Sprite* copy, const engine::Vec2& from,
                            const engine::Vec2& home, const std::function<void()>& arrived);
};
