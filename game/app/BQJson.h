// BQJson: converts the engine's values to compact JSON text and JSON text from outside back to values.
#pragma once

#include "engine/foundation/Value.h"

#include <rapidjson/fwd.h>

#include <string>

class BQJson {
public:
    // Containers nested deeper than this in a text read from outside give the empty map (logged).
    static constexpr int kMaxDepth = 64;

    // What a reading of outside text found.
    enum class Reading { Read, NotJson, TooDeep };

    // The map as one compact JSON object; non-finite numbers and integer-key maps are written as null.
    static std::string toJsonString(const engine::ValueMap& map);
    // The object the text holds; the empty map when the text is not JSON, its top level is not an object or it
    // nests too deep.
    static engine::ValueMap parseValueMap(const std::string& text);
    // The document the text holds, whatever its top level, into value, read without recursion: NotJson (value
    // none) when the text is not one JSON document (a NUL byte in it included), TooDeep (logged, value none)
    // when its containers nest deeper than kMaxDepth.
    static Reading parse(const std::string& text, engine::Value& value);

    // Appends the value to parent: as the member key of an object, pushed onto an array.
    static void toJsonValue(const std::string& key, const engine::Value& value, rapidjson::Value& parent,
                            rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>& allocator);
    // 32-bit integers as integers (else unsigned), fractions as floats within the float range; other numbers
    // and null as none; the first of repeated keys wins.
    static engine::Value fromJsonValue(const rapidjson::Value& json);
};
