// Entries of the level data and mode files that tests write: straight paths, a grid column, holders and
// waves of one kind of enemy.
#pragma once

#include "engine/foundation/Value.h"

#include <string>

namespace bqtest {

// A straight path of nodes 7 points apart from x = 0 along y, its side lines 15 points above and below.
engine::ValueMap levelPath(float y, const engine::ValueMap& metadata = engine::ValueMap(), int nodes = 60);
// One column of the 50 rows the grid search takes, all walkable.
engine::ValueVector levelGridColumn();
// A holder entry of the type at the point, its rally point 30 points below.
engine::ValueMap levelHolder(const std::string& type, float x, float y);
// A wave of one subwave on path 0: count enemies, one every unitFrames frames of 1/30 s.
engine::ValueMap levelWave(const std::string& enemy, int count, int unitFrames = 30);
// count such waves of one enemy each.
engine::ValueVector levelWaves(int count, const std::string& enemy = "grunt");

} // namespace bqtest
