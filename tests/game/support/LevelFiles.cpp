/*
 * Builds level data in memory as nested engine value maps and lists, for tests to put into the
 * files they write. The path, holder and wave builders return map entries, while the grid and
 * multi-wave builders return lists. Nothing is shared between calls, so a test may alter one
 * result without touching another.
 */
#include "tests/game/support/LevelFiles.h"

#include "tests/game/support/LevelGLTest.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace bqtest {

ValueMap levelPath(float y, const ValueMap& metadata, int nodes)
{
    ValueVector subpaths;
    // The centre line comes first, so subpath 0 runs along y itself; with y = 100 the other two
    // run at 115 and 85.
    for (float offset : {0.0f, 15.0f, -15.0f}) {
        ValueVector line;
        for (int k = 0; k < nodes; ++k) line.push_back(point(7.0f * static_cast<float>(k), y + offset));
        subpaths.emplace_back(line);
    }
    return ValueMap{{"subpaths", Value(subpaths)}, {"metadata", Value(metadata)}};
}

ValueVector levelGridColumn()
{
    ValueVector cells;
    for (int row = 0; row < 50; ++row) {
        cells.emplace_back(ValueMap{{"column", Value(0)}, {"row", Value(row)}, {"walkable", Value(true)}});
    }
    return cells;
}

ValueMap levelHolder(const std::string& type, float x, float y)
{
    return ValueMap{{"type", Value(type)}, {"position", point(x, y)}, {"rally_point", point(x, y - 30.0f)}};
}

ValueMap levelWave(const std::string& enemy, int count, int unitFrames)
{
    const ValueMap spawn{{"enemy", Value(enemy)}, {"cant", Value(count)}, {"interval", Value(unitFrames)},
                         {"interval_next_spawn", Value(0)}};
    const ValueMap subwave{{"interval", Value(0)}, {"path_index", Value(0)}, {"spawns", Value(ValueVector{Value(spawn)})}};
    return ValueMap{{"interval", Value(300)}, {"flagDelay", Value(30)}, {"subwaves", Value(ValueVector{Value(subwave)})}};
}

ValueVector levelWaves(int count, const std::string& enemy)
{
    // A count of zero or less gives an empty list.
    ValueVector list;
    for (int i = 0; i < count; ++i) list.emplace_back(levelWave(enemy, 1));
    return list;
}

} // namespace bqtest
