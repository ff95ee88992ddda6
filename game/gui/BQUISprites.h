// BQUISprites: the interface's sprites of named frames, which stay in place (empty) and log when their frame
// is missing, so a widget keeps its layout and its behaviour without its art.
#pragma once

#include <string>

namespace engine {
class Sprite;
}

class BQUISprites {
public:
    // A sprite showing the frame; an empty sprite and "ERROR: <caller>: no frame <name>" when it is missing.
    // Null only when no sprite can be made.
    static engine::Sprite* create(const std::string& frame, const char* caller);
    // The sprite takes the frame; false, logged the same way, when the frame is missing.
    static bool setFrame(engine::Sprite* sprite, const std::string& frame, const char* caller);
};
