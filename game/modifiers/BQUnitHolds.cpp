/*
 * Keeps one function-local static table from a pair of unit and flag to the set of holders and the
 * value the flag had before the first of them. An entry is made by the first hold and erased by
 * the last release, which writes the kept value back to the unit; forget erases entries without
 * that write.
 */
#include "game/modifiers/BQUnitHolds.h"

#include "game/entities/BQUnit.h"

#include <map>
#include <set>
#include <utility>

namespace {

struct FlagHolds {
    std::set<const BQModifier*> holders;
    bool own = true;
};

// Entries live only while a hold is on; a holder that goes unremoved with its unit takes its entries along.
std::map<std::pair<const BQUnit*, int>, FlagHolds>& table()
{
    static std::map<std::pair<const BQUnit*, int>, FlagHolds> holds;
    return holds;
}

bool flagOf(const BQUnit* unit, BQUnitHolds::Flag flag)
{
    return flag == BQUnitHolds::kBlockable ? unit->canBeBlocked() : unit->canBeTargeted();
}

void setFlag(BQUnit* unit, BQUnitHolds::Flag flag, bool value)
{
    if (flag == BQUnitHolds::kBlockable) {
        unit->setCanBeBlocked(value);
    } else {
        unit->setCanBeTargeted(value);
    }
}

} // namespace

namespace BQUnitHolds {

void hold(BQUnit* unit, Flag flag, const BQModifier* holder)
{
    if (unit == nullptr) return;
    FlagHolds& entry = table()[{unit, flag}];
    // Read before setFlag clears the flag, and for the first holder alone: a second one would read
    // the false that the first wrote.
    if (entry.holders.empty()) entry.own = flagOf(unit, flag);
    entry.holders.insert(holder);
    setFlag(unit, flag, false);
}

void release(BQUnit* unit, Flag flag, const BQModifier* holder)
{
    const auto found = table().find({unit, flag});
    if (found == table().end() || found->second.holders.erase(holder) == 0) return;
    if (!found->second.holders.empty()) return;
    setFlag(unit, flag, found->second.own);
    table().erase(found);
}

void forget(const BQModifier* holder)
{
    for (auto entry = table().begin(); entry != table().end();) {
        entry->second.holders.erase(holder);
        // Erasing invalidates the erased iterator, so the walk goes on from the one that erase
        // returns.
        entry = entry->second.holders.empty() ? table().erase(entry) : std::next(entry);
    }
}

int count(const BQUnit* unit, Flag flag)
{
    const auto found = table().find({unit, flag});
    return found == table().end() ? 0 : static_cast<int>(found->second.holders.size());
}

} // namespace BQUnitHolds
