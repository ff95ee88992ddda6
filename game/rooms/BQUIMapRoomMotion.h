// BQUIMapRoomMotion: the moves the map's rooms make alike.
#pragma once

namespace engine {
class Node;
} // namespace engine

class BQUIMapRoomMotion {
public:
    // A room's piece leaving as the room closes: a small lift, then a drop while it fades out. Stops what the
    // piece was doing; a missing piece is skipped.
    static void sinkOut(engine::Node* node);
};
