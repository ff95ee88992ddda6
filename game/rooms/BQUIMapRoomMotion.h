// BQUIMapRoomMotion: the moves the map's rooms make alike.
#pragma once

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
};
