// BQRegistryKinds: the keys of a factory's creator table, for the checks that the content reaches every kind.
#pragma once

#include <string>
#include <vector>

// The map's keys in its order (sorted for a std::map).
template <typename CreatorMap>
std::vector<std::string> registryKinds(const CreatorMap& creators)
{
    std::vector<std::string> kinds;
    kinds.reserve(creators.size());
    for (const auto& creator : creators) kinds.push_back(creator.first);
    return kinds;
}
