// BQLevelDataCheck: the numbers of one level file that must be finite and within bounds, checked as the level
// is read. Each bad entry is logged (an "ERROR: " line naming the file and the key) and left out of the copy
// that loading builds from, so no NaN, infinity or huge value reaches a conversion or a sum.
#pragma once

#include "engine/foundation/Value.h"

#include <string>

class BQLevelDataCheck {
public:
    // Coordinates, widths, scales and node numbers beyond this are no level's: far past any map.
    static constexpr double kMaxNumber = 1.0e6;
    static constexpr double kMaxGold = 1.0e6;
    // Far more units than any wave sends on one spawn entry.
    static constexpr double kMaxSpawnCount = 1.0e4;

    // The file's name, as the log lines give it.
    explicit BQLevelDataCheck(std::string file) : _file(std::move(file)) {}

    // A finite number within kMaxNumber (and not negative when asked); false (logged with where and the
    // consequence) otherwise.
    bool number(const engine::Value& value, const std::string& where, const char* consequence,
                bool notNegative = false) const;
    // A finite number from 0 to max; false, logged, otherwise.
    bool amount(const engine::Value& value, double max, const std::string& where, const char* consequence) const;
    // "x" and "y" of a point map (a missing one reads 0), both numbers as above.
    bool point(const engine::Value& point, const std::string& where, const char* consequence) const;

    // The path entries, an entry with a bad node replaced by an empty one (refused by the loader, its index
    // kept); *refused counts them.
    engine::ValueVector paths(const engine::ValueVector& entries, int* refused) const;
    // Holder entries with a bad "position" or "rally_point" become dummy holders, so the tags stay.
    engine::ValueVector holders(const engine::ValueVector& entries, const std::string& key) const;
    // Object entries without a usable "position" (a defense flag's two points) are left out.
    engine::ValueVector objects(const engine::ValueVector& entries, const std::string& key) const;
    // Wave flags with a bad "position" or "pointPosition" stand at the origin, so each keeps its path.
    engine::ValueVector waveFlags(const engine::ValueVector& entries) const;
    // Path width entries with a bad number are left out: those paths keep the default width.
    engine::ValueMap pathsWidth(const engine::ValueMap& widths) const;
    // Scale entries with a bad number are left out.
    engine::ValueMap pathsScale(const engine::ValueMap& scales) const;
    // Spawn entries whose "cant" is not a count from 0 to kMaxSpawnCount are left out.
    engine::ValueVector waves(const engine::ValueVector& waves) const;

private:
    void report(const std::string& where, const engine::Value& value, const char* problem,
                const char* consequence) const;
    // Every number a width or scale entry holds under those keys (a list of maps under "width" too).
    bool entryNumbers(const engine::ValueMap& entry, const char* const* keys, const std::string& where,
                      const char* consequence) const;

    std::string _file;
};
