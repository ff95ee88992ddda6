// BQDataCheck: the rule for numbers read from the game's data files (levels, kinds' settings): finite and
// within bounds, each bad one logged (an "ERROR: " line naming the reader, the file and the key) and kept from
// the copy the game builds from, so no NaN, infinity or huge value reaches a conversion, a count or a sum.
#pragma once

#include "engine/foundation/Value.h"

#include <string>
#include <utility>
#include <vector>

class BQDataCheck {
public:
    // Coordinates, widths, scales, node numbers and kinds' numbers beyond this are no data's: far past any map or
    // any health.
    static constexpr double kMaxNumber = 1.0e6;
    // Far more units than any wave sends on one spawn entry.
    static constexpr double kMaxSpawnCount = 1.0e4;
    // Far more than any kind makes or repeats at once (the sample's most is 10): the things a kind makes can be
    // heavy, so a count that is fine for grunts walking in one by one is not (10,000 rains at once take
    // minutes and a gigabyte).
    static constexpr double kMaxKindCount = 100.0;

    // The file's name and the reader, as the log lines give them.
    BQDataCheck(std::string file, std::string reader) : _file(std::move(file)), _reader(std::move(reader)) {}

    // A finite number within kMaxNumber (and not negative when asked); false (logged with where and the
    // consequence) otherwise.
    bool number(const engine::Value& value, const std::string& where, const char* consequence,
                bool notNegative = false) const;
    // A finite number from 0 to max; false, logged, otherwise.
    bool amount(const engine::Value& value, double max, const std::string& where, const char* consequence) const;
    // Every number the value holds, at any depth, is one as number() takes it; false (the first bad one logged)
    // otherwise.
    bool numbers(const engine::Value& value, const std::string& where, const char* consequence) const;
    // The numbers a kind's settings or a level object's entry hold, at any depth, mended in place so that no
    // reader meets a bad one: a number that is not finite or beyond kMaxNumber is taken out (left as a null
    // value, which readers take for an absent one and merges pass over, yet a lookup of the key still finds), so
    // its reader falls back to its default; a count (a spawner's "cant", a
    // rain's "max_effects" and the like) is clamped to 0..kMaxKindCount; a cooldown, delay or interval below 0
    // becomes 0. Each change is logged.
    void kindNumbers(engine::Value& value, const std::string& where) const;
    // "x" and "y" of a point map (a missing one reads 0), both numbers as above.
    bool point(const engine::Value& point, const std::string& where, const char* consequence) const;

    static std::string quoted(const std::string& key) { return "\"" + key + "\""; }

protected:
    void report(const std::string& where, const engine::Value& value, const char* problem,
                const char* consequence) const;
    static bool isMap(const engine::Value& value) { return value.getType() == engine::Value::Type::MAP; }
    static bool isList(const engine::Value& value) { return value.getType() == engine::Value::Type::VECTOR; }
    // The value's map or list, an empty one when it holds another kind.
    static const engine::ValueMap& mapOf(const engine::Value& value);
    static const engine::ValueVector& listOf(const engine::Value& value);

private:
    // One step down to a value: a key (quoted when spelled out), or a list's index when key is null.
    struct RouteStep {
        const std::string* key;
        std::size_t index;
    };
    // route: the steps down to the value after where, spelled out only when a line is logged (every file of
    // kinds is walked whole at start-up).
    void kindNumbers(engine::Value& value, const std::string& where, std::vector<RouteStep>& route) const;
    // False when the number is to be taken out.
    bool kindNumber(engine::Value& value, const std::string& key, const std::string& where,
                    std::vector<RouteStep>& route) const;

    std::string _file;
    std::string _reader;
};
