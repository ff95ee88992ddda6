// BQCOPathArrow: a small arrow that glides along a path's centre line to show where the next wave will walk.
#pragma once

#include "game/objects/BQCommonObject.h"

#include <cstdint>
#include <vector>

class BQCOPathArrow : public BQCommonObject {
public:
    static constexpr float kSpeed = 45.0f;
    static constexpr std::uint8_t kVisibleOpacity = 130;

    // The common init, then a straight-line movement at 45 points per second and its frame; idle, transparent
    // and hidden.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // The points it travels through; its controller gives them after creation.
    void setPositions(const std::vector<engine::Vec2>& positions) { _positions = positions; }
    const std::vector<engine::Vec2>& getPositions() const { return _positions; }
    // Start index = index, target index = index + 1.
    void setStartNode(int index);
    int getStartIndex() const { return _startIndex; }
    int getTargetIndex() const { return _targetIndex; }
    void setPathIndex(int pathIndex) { _pathIndex = pathIndex; }
    int getPathIndex() const { return _pathIndex; }
    bool isMoving() const { return _moving; }

    // Shows and runs: visible, fading to opacity 130 in 0.1 s. Refused (logged) with fewer than two positions.
    void startMoving();
    // Fades out in 0.1 s, hides and rewinds.
    void stopMoving();
    // Back on its own start point, heading for the next one, not moving.
    void rewind(int unused = 0);
    // The clockwise rotation that points the arrow (its frame points left) at the point.
    float getRotationTowards(const engine::Vec2& point) const;

    // Instead of the game object's step (no skills): turn, step, take the next point on arrival (after the
    // last one, back to the first), and hide while the point ahead lies in an illegal path segment.
    void fixedUpdate(float dt) override;

private:
    std::vector<engine::Vec2> _positions;
    int _startIndex = 0;
    int _targetIndex = 0;
    bool _moving = false;
    // Fading out before its rewind.
    bool _stopping = false;
    int _pathIndex = -1;
};
