#pragma once
// Reading the sample content's own data files from the source tree, for tests that walk its levels.

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"

#include <string>
#include <vector>

namespace bqtest {

// The list under `key`, or an empty one when the key is missing or holds something else.
inline const engine::ValueVector& listAt(const engine::ValueMap& map, const std::string& key)
{
    static const engine::ValueVector empty;
    const auto found = map.find(key);
    return found != map.end() && found->second.getType() == engine::Value::Type::VECTOR
               ? found->second.asValueVector()
               : empty;
}

// A property list of the sample content, by its path under BQ7/.
inline engine::ValueMap sample(const std::string& relative)
{
    return engine::FileUtils::getInstance()->getValueMapFromFile(BQ_SOURCE_ASSETS "BQ7/" + relative);
}

// A place in level points.
struct Point {
    float x;
    float y;
};

// The nodes of a level data file's path along its first sub-path (none without one): its road's centre.
inline std::vector<Point> roadNodes(const engine::Value& path)
{
    std::vector<Point> nodes;
    const engine::ValueVector& subpaths = listAt(path.asValueMap(), "subpaths");
    if (subpaths.empty()) return nodes;
    for (const engine::Value& node : subpaths[0].asValueVector()) {
        const engine::ValueMap& point = node.asValueMap();
        nodes.push_back({point.at("x").asFloat(), point.at("y").asFloat()});
    }
    return nodes;
}

} // namespace bqtest
