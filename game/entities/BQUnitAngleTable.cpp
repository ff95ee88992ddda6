/*
 * Turns a heading into a table index, and an entry into the unit's facing plus a flip when its
 * side changes.
 */
#include "game/entities/BQUnitAngleTable.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"

using engine::Value;
using engine::ValueMap;

namespace BQUnitAngleTable {

int find(const engine::ValueVector& table, int angle)
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].getType() != Value::Type::MAP) continue;
        const ValueMap& entry = table[i].asValueMap();
        // The upper bound is exclusive: with entries 0 to 45 and 45 to 90, an angle of 45 gives
        // the second.
        if (angle >= BQUtils::getValue(entry, "min").asInt() && angle < BQUtils::getValue(entry, "max").asInt()) {
            return static_cast<int>(i);
        }
    }
    return static_cast<int>(table.size());
}

void takeFacing(BQUnit& unit, const ValueMap& entry, int& lastSideFacing, const engine::Vec2& point)
{
    const int face = BQUtils::getValue(entry, "face").asInt();
    if (face == unit.getFacing()) return;
    unit.setFacing(face);
    // Other facings leave lastSideFacing alone, so going from left to one of them and back to left
    // flips nothing.
    if ((face == BQUnit::kFacingLeft || face == BQUnit::kFacingRight) && face != lastSideFacing) {
        lastSideFacing = face;
        unit.flipTowards(point);
    }
}

} // namespace BQUnitAngleTable
