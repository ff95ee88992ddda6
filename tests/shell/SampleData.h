#pragma once
// Reading the sample content's own data files from the source tree, for tests that walk its levels.

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"

#include <string>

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

} // namespace bqtest
