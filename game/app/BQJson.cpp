#include "game/app/BQJson.h"

#include "engine/foundation/Log.h"

// Debian's RapidJSON 1.1.0 offsets its empty stack's null pointer on the first push: clang's UBSan stops every
// JSON read and write there (GCC's does not look). Only the library's own functions go without that check; the
// standard headers it includes come first, so the attribute meets none of their definitions.
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/document.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

#include <cmath>
#include <utility>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// The float range a fractional number must lie in to be kept.
constexpr double kFloatLimit = 3.4028234e38;

// Builds the document from the reader's events, refusing containers nested deeper than the limit, so text
// from outside can neither exhaust the stack nor make the conversion recurse without bound.
class DepthLimitedBuilder {
public:
    explicit DepthLimitedBuilder(rapidjson::Document& document) : _document(document) {}

    bool Null() { return _document.Null(); }
    bool Bool(bool b) { return _document.Bool(b); }
    bool Int(int i) { return _document.Int(i); }
    bool Uint(unsigned u) { return _document.Uint(u); }
    bool Int64(int64_t i) { return _document.Int64(i); }
    bool Uint64(uint64_t u) { return _document.Uint64(u); }
    bool Double(double d) { return _document.Double(d); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy)
    {
        return _document.RawNumber(text, length, copy);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy)
    {
        return _document.String(text, length, copy);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return _document.Key(text, length, copy); }
    bool StartObject() { return enter() && _document.StartObject(); }
    bool EndObject(rapidjson::SizeType count)
    {
        --_depth;
        return _document.EndObject(count);
    }
    bool StartArray() { return enter() && _document.StartArray(); }
    bool EndArray(rapidjson::SizeType count)
    {
        --_depth;
        return _document.EndArray(count);
    }

    bool isTooDeep() const { return _tooDeep; }

private:
    bool enter()
    {
        if (++_depth <= BQJson::kMaxDepth) return true;
        _tooDeep = true;
        return false;
    }

    rapidjson::Document& _document;
    int _depth = 0;
    bool _tooDeep = false;
};

// Parses without recursion (the reader's own stack lives on the heap).
struct LimitedParse {
    const std::string& text;
    bool tooDeep = false;
    // The document's own parse result stays unset when it is populated.
    bool parsed = false;

    bool operator()(rapidjson::Document& document)
    {
        DepthLimitedBuilder builder(document);
        rapidjson::Reader reader;
        rapidjson::StringStream stream(text.c_str());
        reader.Parse<rapidjson::kParseIterativeFlag>(stream, builder);
        tooDeep = builder.isTooDeep();
        parsed = !reader.HasParseError();
        return parsed;
    }
};

Value numberFromJson(const rapidjson::Value& json)
{
    if (json.IsInt()) return Value(json.GetInt());
    if (json.IsUint()) return Value(json.GetUint());
    // Integers that need 64 bits have no value kind here.
    if (json.IsInt64() || json.IsUint64()) return Value();
    const double number = json.GetDouble();
    if (std::fabs(number) <= kFloatLimit) return Value(static_cast<float>(number));
    return Value();
}

// The writer stops mid-document at NaN or infinity, which would leave truncated text.
void setFiniteOrNull(rapidjson::Value& json, double number, const std::string& key)
{
    if (std::isfinite(number)) {
        json.SetDouble(number);
        return;
    }
    engine::log("BQJson: the non-finite number under \"%s\" is written as null", key.c_str());
    json.SetNull();
}

} // namespace

std::string BQJson::toJsonString(const ValueMap& map)
{
    rapidjson::Document document;
    document.SetObject();
    for (const auto& entry : map) toJsonValue(entry.first, entry.second, document, document.GetAllocator());
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

void BQJson::toJsonValue(const std::string& key, const Value& value, rapidjson::Value& parent,
                         rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>& allocator)
{
    rapidjson::Value json;
    switch (value.getType()) {
        case Value::Type::NONE:
        case Value::Type::INT_KEY_MAP: break;
        case Value::Type::BYTE: json.SetUint(value.asByte()); break;
        case Value::Type::INTEGER: json.SetInt(value.asInt()); break;
        case Value::Type::UNSIGNED: json.SetUint(value.asUnsignedInt()); break;
        case Value::Type::FLOAT: setFiniteOrNull(json, static_cast<double>(value.asFloat()), key); break;
        case Value::Type::DOUBLE: setFiniteOrNull(json, value.asDouble(), key); break;
        case Value::Type::BOOLEAN: json.SetBool(value.asBool()); break;
        case Value::Type::STRING: {
            const std::string text = value.asString();
            json.SetString(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
            break;
        }
        case Value::Type::VECTOR:
            json.SetArray();
            for (const Value& element : value.asValueVector()) toJsonValue("", element, json, allocator);
            break;
        case Value::Type::MAP:
            json.SetObject();
            for (const auto& entry : value.asValueMap()) toJsonValue(entry.first, entry.second, json, allocator);
            break;
    }
    // The parent's kind decides, so a map's empty key becomes a member "" and is never pushed onto an object.
    if (parent.IsArray()) {
        parent.PushBack(json, allocator);
    } else if (parent.IsObject()) {
        rapidjson::Value name(key.data(), static_cast<rapidjson::SizeType>(key.size()), allocator);
        parent.AddMember(name, json, allocator);
    }
}

Value BQJson::fromJsonValue(const rapidjson::Value& json)
{
    switch (json.GetType()) {
        case rapidjson::kNullType: return Value();
        case rapidjson::kFalseType: return Value(false);
        case rapidjson::kTrueType: return Value(true);
        case rapidjson::kNumberType: return numberFromJson(json);
        case rapidjson::kStringType: return Value(std::string(json.GetString(), json.GetStringLength()));
        case rapidjson::kArrayType: {
            ValueVector vector;
            vector.reserve(json.Size());
            for (const auto& element : json.GetArray()) vector.push_back(fromJsonValue(element));
            Value value;
            value = std::move(vector);
            return value;
        }
        case rapidjson::kObjectType: {
            ValueMap map;
            for (const auto& member : json.GetObject()) {
                std::string key(member.name.GetString(), member.name.GetStringLength());
                // emplace keeps the first of repeated keys.
                if (map.find(key) == map.end()) map.emplace(std::move(key), fromJsonValue(member.value));
            }
            Value value;
            value = std::move(map);
            return value;
        }
    }
    return Value();
}

BQJson::Reading BQJson::parse(const std::string& text, Value& value)
{
    value = Value();
    // The reader ends at a NUL byte; text with one is not standard JSON.
    if (text.find('\0') != std::string::npos) return Reading::NotJson;
    rapidjson::Document document;
    LimitedParse parse{text};
    document.Populate(parse);
    if (parse.tooDeep) {
        engine::log("BQJson: the JSON text nests deeper than %d levels; it is not read", kMaxDepth);
        return Reading::TooDeep;
    }
    if (!parse.parsed) return Reading::NotJson;
    value = fromJsonValue(document);
    return Reading::Read;
}

ValueMap BQJson::parseValueMap(const std::string& text)
{
    Value value;
    if (parse(text, value) != Reading::Read || value.getType() != Value::Type::MAP) return ValueMap();
    return std::move(value.asValueMap());
}
