// BQLevelDataCheck: the numbers of one level file that must be finite and within bounds, checked as the level
// is read. Each bad entry is logged (an "ERROR: " line naming the file and the key) and left out of the copy
// that loading builds from, so no NaN, infinity or huge value reaches a conversion or a sum.
#pragma once

#include "engine/foundation/Value.h"
#include "game/app/BQDataCheck.h"

#include <string>
#include <utility>

class BQLevelDataCheck : public BQDataCheck {
public:
    static constexpr double kMaxGold = 1.0e6;

    // The file's name, as the log lines give it.
    explicit BQLevelDataCheck(std::string file, std::string reader = "BQLayerEntities::loadLevel")
        : BQDataCheck(std::move(file), std::move(reader))
    {
    }

    // The path entries, an entry with a bad node replaced by an empty one (refused by the loader, its index
    // kept); *refused counts them. A segment or protective zone of its "metadata" holding a bad number is left
    // out.
    engine::ValueVector paths(const engine::ValueVector& entries, int* refused) const;
    // Holder entries with a bad "position" or "rally_point" become dummy holders, so the tags stay.
    engine::ValueVector holders(const engine::ValueVector& entries, const std::string& key) const;
    // Object entries without a usable "position" (a defense flag's two points) are left out; the others' numbers
    // are mended as kindNumbers() does.
    engine::ValueVector objects(const engine::ValueVector& entries, const std::string& key) const;
    // Wave flags with a bad "position" or "pointPosition" stand at the origin, so each keeps its path.
    engine::ValueVector waveFlags(const engine::ValueVector& entries) const;
    // Path width entries with a bad number are left out: those paths keep the default width.
    engine::ValueMap pathsWidth(const engine::ValueMap& widths) const;
    // Scale entries with a bad number are left out.
    engine::ValueMap pathsScale(const engine::ValueMap& scales) const;
    // Spawn entries whose "cant" is not a count from 0 to kMaxSpawnCount are left out.
    engine::ValueVector waves(const engine::ValueVector& waves) const;
    // The mode file's "custom_spawners", their numbers mended as kindNumbers() does.
    engine::ValueMap customSpawners(const engine::ValueMap& spawners) const;

private:
    // Every number a width or scale entry holds under those keys (a list of maps under "width" too).
    bool entryNumbers(const engine::ValueMap& entry, const char* const* keys, const std::string& where,
                      const char* consequence) const;
};
