// BQBulletTrace: an optional process-wide sink that hears every bullet's blows, misses and bounces, so a
// run can write what its projectiles struck, line by line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/Vec2.h"

class BQBullet;
class BQGameObject;

struct BQBulletTraceEntry {
    // The director's frame count when it happened.
    unsigned int frame = 0;
    // The bullet's flight kind ("type").
    std::string kind;
    // "hit", "miss" or "bounce".
    std::string event;
    // The type of the unit struck, missed or bounced to; "-" for none (an area strike that reached nobody).
    std::string unitType;
    // Where an area strike landed, "x,y" in level points; empty for a blow at one unit.
    std::string place;
};

class BQBulletTrace {
public:
    using Sink = std::function<void(const BQBulletTraceEntry&)>;

    // An empty sink turns the trace off (the default).
    static void setSink(Sink sink);
    static bool isOn();
    // Hands the bullet's event to the sink, when one is set.
    static void record(const BQBullet* bullet, const char* event, const BQGameObject* unit);
    // An area strike at the point: one "hit" per unit it struck, by type, or one for none.
    static void recordArea(const BQBullet* bullet, const std::vector<std::string>& struck, const engine::Vec2& point);
    // "<frame> bullet <kind> <event> <unit type>", and " at <x>,<y>" for an area strike.
    static std::string formatLine(const BQBulletTraceEntry& entry);
};
