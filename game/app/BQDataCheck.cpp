/*
 * Checks and mends numbers read from data files before they are used. The checking methods leave
 * the value alone: they log the first problem through report and return false, so the caller
 * decides what to drop. The mending path, kindNumbers and kindNumber, calls itself down through
 * nested maps and lists and changes the copy in place. Both paths share the kMaxNumber limit, and
 * the mending path uses number to log what it takes out. The object holds just the file and reader
 * names, so one instance can check many values.
 */
#include "game/app/BQDataCheck.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"

#include <cmath>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// Keys whose number says how many things a kind makes or repeats.
const char* const kCountKeys[] = {"cant",  "quantity",  "max_effects",       "units_amount", "towers_amount",
                                  "spawns", "loop_times", "repair_loop_times", "zombies"};

// The whole key has to match: "quantity" is a count, while "max_quantity" would not be.
bool isCountKey(const std::string& key)
{
    for (const char* count : kCountKeys) {
        if (key == count) return true;
    }
    return false;
}

// A time to wait: below 0 it would end before the wait began.
bool isWaitKey(const std::string& key)
{
    for (const char* part : {"cooldown", "delay", "interval"}) {
        if (key.find(part) != std::string::npos) return true;
    }
    return false;
}

// A string of digits is not a number here, so numbers() and kindNumber() let it through unchecked.
bool isNumber(const Value& value)
{
    switch (value.getType()) {
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
    case Value::Type::UNSIGNED:
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE: return true;
    default: return false;
    }
}

} // namespace

const ValueMap& BQDataCheck::mapOf(const Value& value)
{
    static const ValueMap empty;
    return isMap(value) ? value.asValueMap() : empty;
}

const ValueVector& BQDataCheck::listOf(const Value& value)
{
    static const ValueVector empty;
    return isList(value) ? value.asValueVector() : empty;
}

void BQDataCheck::report(const std::string& where, const Value& value, const char* problem,
                              const char* consequence) const
{
    engine::log("ERROR: %s: %s: %s %g %s; %s", _reader.c_str(), _file.c_str(), where.c_str(), value.asDouble(), problem,
                consequence);
}

bool BQDataCheck::number(const Value& value, const std::string& where, const char* consequence,
                              bool notNegative) const
{
    const double number = value.asDouble();
    // Must come before the range test: a NaN compares false with any limit, so it would pass both
    // tests below.
    if (!std::isfinite(number)) {
        report(where, value, "is not a finite number", consequence);
        return false;
    }
    if (std::fabs(number) > kMaxNumber) {
        report(where, value, "is out of range", consequence);
        return false;
    }
    if (notNegative && number < 0.0) {
        report(where, value, "is negative", consequence);
        return false;
    }
    return true;
}

bool BQDataCheck::amount(const Value& value, double max, const std::string& where, const char* consequence) const
{
    const double number = value.asDouble();
    if (!std::isfinite(number)) {
        report(where, value, "is not a finite number", consequence);
        return false;
    }
    if (number < 0.0) {
        report(where, value, "is negative", consequence);
        return false;
    }
    // max itself passes: with max 100, 100 is accepted and 100.5 refused.
    if (number > max) {
        report(where, value, "is out of range", consequence);
        return false;
    }
    return true;
}

bool BQDataCheck::numbers(const Value& value, const std::string& where, const char* consequence) const
{
    if (isNumber(value)) return number(value, where, consequence);
    if (isList(value)) {
        const ValueVector& list = value.asValueVector();
        for (std::size_t i = 0; i < list.size(); ++i) {
            // The path grows with the depth, so a bad "x" in the third element of path is logged
            // as path 2 "x".
            if (!numbers(list[i], where + " " + std::to_string(i), consequence)) return false;
        }
    } else if (isMap(value)) {
        for (const auto& [key, entry] : value.asValueMap()) {
            if (!numbers(entry, where + " " + quoted(key), consequence)) return false;
        }
    }
    return true;
}

void BQDataCheck::kindNumbers(Value& value, const std::string& where) const
{
    std::vector<RouteStep> route;
    kindNumbers(value, where, route);
}

void BQDataCheck::kindNumbers(Value& value, const std::string& where, std::vector<RouteStep>& route) const
{
    if (!isMap(value)) return;
    for (auto& [key, entry] : value.asValueMap()) {
        // The step points at the map's own key, which stays valid because entries are overwritten
        // and not erased during the walk.
        route.push_back({&key, 0});
        if (!kindNumber(entry, key, where, route)) entry = Value();
        route.pop_back();
    }
}

bool BQDataCheck::kindNumber(Value& value, const std::string& key, const std::string& where,
                             std::vector<RouteStep>& route) const
{
    if (isMap(value)) {
        kindNumbers(value, where, route);
        return true;
    }
    if (isList(value)) {
        ValueVector& list = value.asValueVector();
        // An element keeps the list's key: "max_effects" may list one count per level.
        for (std::size_t i = 0; i < list.size(); ++i) {
            route.push_back({nullptr, i});
            if (!kindNumber(list[i], key, where, route)) list[i] = Value();
            route.pop_back();
        }
        return true;
    }
    if (!isNumber(value)) return true;
    // Builds the path on demand: where grunt with the steps "waves" and 2 gives grunt "waves" 2.
    const auto spelled = [&where, &route] {
        std::string text = where;
        for (const RouteStep& step : route) {
            if (!text.empty()) text += ' ';
            text += step.key != nullptr ? quoted(*step.key) : std::to_string(step.index);
        }
        return text;
    };
    const double number = value.asDouble();
    if (!std::isfinite(number) || std::fabs(number) > kMaxNumber) {
        // The condition above matches the failures number() tests for, so this logs the cause and
        // returns false, and the caller nulls the entry. The this-> is needed because the local
        // number hides the method.
        return this->number(value, spelled(), "it is left out");
    }
    // The range first: the key is read only for a number that may need mending.
    if ((number < 0.0 || number > kMaxKindCount) && isCountKey(key)) {
        // -3 becomes 0 and 250 becomes 100; a fraction within the range, such as 2.5, is left as
        // it is.
        const int clamped = number < 0.0 ? 0 : static_cast<int>(kMaxKindCount);
        const std::string problem = "is not a count from 0 to " + std::to_string(static_cast<int>(kMaxKindCount));
        report(spelled(), value, problem.c_str(), ("it is taken as " + std::to_string(clamped)).c_str());
        value = Value(clamped);
    } else if (number < 0.0 && isWaitKey(key)) {
        report(spelled(), value, "is negative", "it is taken as 0");
        value = Value(0.0f);
    }
    // A negative number under a key that is neither a count nor a wait, such as "x", stays
    // unchanged.
    return true;
}

bool BQDataCheck::point(const Value& point, const std::string& where, const char* consequence) const
{
    const ValueMap& map = mapOf(point);
    // A bad x ends the check, so at most one line is logged for a point.
    return number(BQUtils::getValue(map, "x"), where + " " + quoted("x"), consequence) &&
           number(BQUtils::getValue(map, "y"), where + " " + quoted("y"), consequence);
}
