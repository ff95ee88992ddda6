// Small meta-game settings for the progress tests: map flags, level rewards, tower kinds and achievements.
#pragma once

#include "engine/foundation/Value.h"

#include <initializer_list>
#include <string>

namespace bqtest {

inline engine::Value strings(std::initializer_list<const char*> texts)
{
    engine::ValueVector values;
    for (const char* text : texts) values.emplace_back(text);
    return engine::Value(values);
}

inline engine::Value ints(std::initializer_list<int> numbers)
{
    engine::ValueVector values;
    for (int number : numbers) values.emplace_back(number);
    return engine::Value(values);
}

// A map flag of that level, with extra keys.
inline engine::Value flag(int level, engine::ValueMap extra = {})
{
    extra["level_index"] = engine::Value(level);
    return engine::Value(extra);
}

// A tower kind whose buildable levels are key_1 .. key_levels.
inline engine::Value towerGroup(const std::string& key, int levels)
{
    engine::ValueVector keys;
    for (int level = 1; level <= levels; ++level) keys.emplace_back(key + "_" + std::to_string(level));
    return engine::Value(engine::ValueMap{{"type", engine::Value(key)}, {"towers", engine::Value(keys)}});
}

// The four tower kinds a new game chooses, so saving finds a sound choice to keep.
inline engine::Value defaultTowerGroups()
{
    return engine::Value(engine::ValueVector{towerGroup("BQ7_TOWER_SHADOW_ARCHERS", 4), towerGroup("BQ7_TOWER_ORC_DENTS", 4),
                                             towerGroup("BQ7_TOWER_ROCKET_RIDERS", 4),
                                             towerGroup("BQ7_TOWER_INFERNAL_ACOLYTE", 4)});
}

// An achievement definition.
inline engine::Value achievement(const char* id, engine::ValueMap extra = {})
{
    extra["id"] = engine::Value(id);
    return engine::Value(extra);
}

} // namespace bqtest
