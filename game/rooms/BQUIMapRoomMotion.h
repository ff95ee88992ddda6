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
    // An equipped slot's glow shown pulsing, until its actions are stopped.
    static void pulseGlow(engine::Sprite* glow);
};
