// BQSkillTrace: an optional process-wide sink that hears every skill's start, action, finish and cancel,
// and the poses it gives a tower's figures, so a run can write what its skills did, line by line.
#pragma once

#include <functional>
#include <string>

class BQGameObject;
class BQSkill;

struct BQSkillTraceEntry {
    // The director's frame count when it happened.
    unsigned int frame = 0;
    // The owner's node name (its "type") and tag.
    std::string ownerType;
    int ownerTag = 0;
    std::string skillId;
    // "start", "action", "finish" or "cancel"; for a tower's figure, "shooter <index> <animation>"; or what
    // the skill did to a unit ("shot grunt").
    std::string event;
};

class BQSkillTrace {
public:
    using Sink = std::function<void(const BQSkillTraceEntry&)>;

    // An empty sink turns the trace off (the default).
    static void setSink(Sink sink);
    static bool isOn();
    // Hands the skill's event to the sink, when one is set.
    static void record(const BQSkill* skill, const char* event);
    // The skill set the tower's figure of the index (from 0) on the animation.
    static void recordShooter(const BQSkill* skill, int index, const std::string& animation);
    // What the skill did to a unit or object: "<what> <its type>" ("-" for none).
    static void recordOn(const BQSkill* skill, const std::string& what, const BQGameObject* object);
    // What an object that outlives its skill did, under the skill id it came from.
    static void recordObject(const BQGameObject* object, const std::string& skillId, const std::string& event);
    // "<frame> <owner type>#<tag> <skill id> <event>".
    static std::string formatLine(const BQSkillTraceEntry& entry);
};
