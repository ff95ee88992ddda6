// BQCommonObjectTrace: an optional process-wide sink that hears every level object enter the level and
// leave it, so a run can write which objects lived when and where, line by line.
#pragma once

#include "engine/foundation/Vec2.h"

#include <functional>
#include <string>

class BQCommonObject;

struct BQCommonObjectTraceEntry {
    // The director's frame count when it happened.
    unsigned int frame = 0;
    // "created" (first placed in a layer), "removed" (cleaned up after that), or a kind's own moment
    // ("alarm": an assembly line's gate scene starts; "play": a spawner animation asked to perform; "spawn": a
    // spawner let out a unit the enemy lines do not show; "appear" and "leave": a mole's showing begins and ends;
    // "burst" and "withdraw": a root comes out of its hole and sinks back; "open" and "close": an elf hole's).
    std::string event;
    std::string key;
    std::string className;
    // The settings' "id".
    std::string id;
    engine::Vec2 position;
    // The settings name of the level layer holding the object ("decals", "top", "entities", ...), or "-".
    std::string layer;
};

class BQCommonObjectTrace {
public:
    using Sink = std::function<void(const BQCommonObjectTraceEntry&)>;

    // An empty sink turns the trace off (the default).
    static void setSink(Sink sink);
    static bool isOn();
    // Hands the object's event to the sink, when one is set.
    static void record(BQCommonObject* object, const char* event);
    // The event with a point of the level after it ("shot 120.00,384.00": where a shot of the object lands).
    static void recordAt(BQCommonObject* object, const char* event, const engine::Vec2& point);
    // What the trace says of the object now, with no event and frame 0.
    static BQCommonObjectTraceEntry describe(BQCommonObject* object);
    // An event of an object described earlier (it may have left the level since), at this frame.
    static void recordDescribed(BQCommonObjectTraceEntry entry, const std::string& event);
    // "<frame> object <key> <class> <id> <x>,<y> <layer> <event>", "-" standing for an empty key or id.
    static std::string formatLine(const BQCommonObjectTraceEntry& entry);
};
