// Every text a value holds, at any depth: the kind names a level's or a kind's data refers to, for tests and
// harnesses that follow them to the kinds' own entries.
#pragma once

#include "engine/foundation/Value.h"

#include <set>
#include <string>

namespace bqtest {

inline void collectTexts(const engine::Value& value, std::set<std::string>& texts)
{
    if (value.getType() == engine::Value::Type::STRING) texts.insert(value.asString());
    if (value.getType() == engine::Value::Type::VECTOR) {
        for (const engine::Value& element : value.asValueVector()) collectTexts(element, texts);
    }
    if (value.getType() == engine::Value::Type::MAP) {
        for (const auto& entry : value.asValueMap()) collectTexts(entry.second, texts);
    }
}

} // namespace bqtest
