// A navigation file made by Recast for the navigation-mesh tests and the fuzz seeds.
#pragma once

#include <string>

namespace bqtest {

// A flat 10 x 10 floor at y = 0 as one tile-cache tile, rasterised by Recast, in the engine's file layout;
// empty if Recast fails.
std::string buildFloorNavFile();

} // namespace bqtest
