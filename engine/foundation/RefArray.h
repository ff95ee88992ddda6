// engine::RefArray: a growable C-style array of retained object pointers, used for timer and action lists.
#pragma once

#include <cstdint>

namespace engine {

class Ref;

// Plain record on the C heap; owns one reference to each item it appended.
struct RefArray {
    std::int64_t count;
    std::int64_t capacity;
    Ref** items;
};

// New empty array; a capacity of 0 (or below) gives 7. Null when allocation fails.
RefArray* refArrayNew(std::int64_t capacity);
// Releases every item, frees the array and nulls the caller's pointer; nothing when there is no array.
void refArrayFree(RefArray** arrayPointer);
// Doubles the capacity (0 becomes 1). False, with the array unchanged, when it cannot grow.
bool refArrayDoubleCapacity(RefArray* array);
// Doubles until count + extra items fit. False when they cannot fit; the items are kept either way.
bool refArrayEnsureExtraCapacity(RefArray* array, std::int64_t extra);
// Retains and appends. Does not grow: callers make room first; false (nothing retained) when full.
bool refArrayAppendObject(RefArray* array, Ref* object);
// First index holding the pointer, or -1.
std::int64_t refArrayGetIndexOfObject(const RefArray* array, const Ref* object);
bool refArrayContainsObject(const RefArray* array, const Ref* object);
// Removes the item at index, shifting later items down; releases it when asked.
// False, with nothing changed, for an index outside [0, count).
bool refArrayRemoveObjectAtIndex(RefArray* array, std::int64_t index, bool releaseObject);
// Releases every item, last first, leaving count 0.
void refArrayRemoveAllObjects(RefArray* array);

} // namespace engine
