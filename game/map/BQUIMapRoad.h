// BQUIMapRoad: one road of the campaign map, a chain of dots between level flags: drawn whole and at rest, or dot
// by dot when a won level opens the next one, waking decorations on its way and adding the new level's flag.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/scene/Node.h"

namespace engine {
class Sprite;
}

class BQUIMapRoad : public engine::Node {
public:
    // Dots of a section follow each other at this pace.
    static constexpr float kDotInterval = 0.3f;
    // Decorations a section wakes start this long after its last dot.
    static constexpr float kDecorationWait = 0.33f;

    // Null when the node cannot be made.
    static BQUIMapRoad* create(const engine::ValueMap& settings);

    // Keeps a copy of the road's settings ("points", "sections").
    virtual bool initWithConfig(const engine::ValueMap& settings);

    // An empty sprite added at "points"[index]."position"; null (logged) when there is no such point.
    engine::Sprite* createDot(int index);
    // Every point's dot at once, looping "mapDot_idle".
    void drawRoad();
    // Section by section, after each one's "delay", a dot every 0.3 s with "mapDot_run" and "map_dots"; the
    // decorations a section names wake after it; last, the level is unlocked and its flag added.
    void drawRoadWithAnimationAndUnlockLevel(int level);

    const engine::ValueMap& getSettings() const { return _settings; }

protected:
    BQUIMapRoad() = default;

private:
    int pointCount() const;
    // The point's "position", false (logged) when the index or the position is missing.
    bool pointPosition(int index, engine::Vec2& position) const;
    void wakeDecorations(const engine::ValueVector& entries);

    engine::ValueMap _settings;
};
