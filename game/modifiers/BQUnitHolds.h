// BQUnitHolds: counted holds that modifiers put on a unit's can-be-blocked and can-be-targeted flags. The first
// hold keeps the unit's own value and clears the flag; the last release puts that value back, so that
// modifiers ending in any order never restore a flag over one another.
#pragma once

class BQModifier;
class BQUnit;

namespace BQUnitHolds {

enum Flag : int { kBlockable = 0, kTargetable = 1 };

// The holder takes one hold of the flag on the unit (at most one per holder and flag).
void hold(BQUnit* unit, Flag flag, const BQModifier* holder);
// The holder's hold of the flag, when it has one, let go.
void release(BQUnit* unit, Flag flag, const BQModifier* holder);
// Every hold of the holder forgotten without touching the unit (a holder that goes with its unit).
void forget(const BQModifier* holder);
// Holds on the flag of the unit now.
int count(const BQUnit* unit, Flag flag);

} // namespace BQUnitHolds
