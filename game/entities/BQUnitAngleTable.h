// BQUnitAngleTable: the heading tables of the vehicles drawn from many angles: which entry holds a heading,
// and the facing (and the one flip per new side) an entry gives its unit.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"

class BQUnit;

namespace BQUnitAngleTable {

// The first map entry whose [min, max) holds the angle in whole degrees; the table's length when none does.
int find(const engine::ValueVector& table, int angle);
// The entry's "face" becomes the unit's facing; a new left or right facing that differs from the last side
// facing is kept there and mirrors the unit towards the point.
void takeFacing(BQUnit& unit, const engine::ValueMap& entry, int& lastSideFacing, const engine::Vec2& point);

} // namespace BQUnitAngleTable
