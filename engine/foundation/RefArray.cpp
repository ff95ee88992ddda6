/*
 * Stores retained object pointers in a heap block that grows by doubling. Appending does not grow
 * the block, so callers first ask refArrayEnsureExtraCapacity for room and then append. An item's
 * reference is taken on append and given back on removal, unless the caller of
 * refArrayRemoveObjectAtIndex keeps it. Releasing can run destructors, so removal updates the
 * array before it releases.
 */
#include "engine/foundation/RefArray.h"

#include "engine/foundation/Ref.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace engine {

namespace {
constexpr std::int64_t kDefaultCapacity = 7;
// Largest capacity whose item block still has a byte size that fits in size_t.
constexpr std::int64_t kMaxCapacity = static_cast<std::int64_t>(
    std::min<std::uint64_t>(std::numeric_limits<std::size_t>::max() / sizeof(Ref*),
                            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
} // namespace

RefArray* refArrayNew(std::int64_t capacity)
{
    if (capacity <= 0) capacity = kDefaultCapacity;
    if (capacity > kMaxCapacity) return nullptr;
    auto* array = static_cast<RefArray*>(std::malloc(sizeof(RefArray)));
    if (array == nullptr) return nullptr;
    array->items = static_cast<Ref**>(std::calloc(static_cast<std::size_t>(capacity), sizeof(Ref*)));
    if (array->items == nullptr) {
        std::free(array);
        return nullptr;
    }
    array->count = 0;
    array->capacity = capacity;
    return array;
}

void refArrayFree(RefArray** arrayPointer)
{
    if (arrayPointer == nullptr || *arrayPointer == nullptr) return;
    // The items go first, as their pointers live in the block freed next.
    refArrayRemoveAllObjects(*arrayPointer);
    std::free((*arrayPointer)->items);
    std::free(*arrayPointer);
    *arrayPointer = nullptr;
}

bool refArrayDoubleCapacity(RefArray* array)
{
    if (array == nullptr) return false;
    // Doubling 0 would never make room; overflowing the byte count would shrink the buffer.
    if (array->capacity > kMaxCapacity / 2) return false;
    const std::int64_t newCapacity = array->capacity > 0 ? array->capacity * 2 : 1;
    void* grown = std::realloc(array->items, static_cast<std::size_t>(newCapacity) * sizeof(Ref*));
    // realloc leaves the old block valid when it fails, so items and capacity still match.
    if (grown == nullptr) return false;
    array->items = static_cast<Ref**>(grown);
    array->capacity = newCapacity;
    return true;
}

bool refArrayEnsureExtraCapacity(RefArray* array, std::int64_t extra)
{
    if (array == nullptr) return false;
    if (extra <= 0) return true;
    // Compared by subtraction, because count + extra could overflow before the check.
    if (extra > kMaxCapacity - array->count) return false;
    const std::int64_t needed = array->count + extra;
    // With count 7, capacity 7 and extra 10, room for 17 is needed: 7 becomes 14, then 28.
    while (array->capacity < needed) {
        if (!refArrayDoubleCapacity(array)) return false;
    }
    return true;
}

bool refArrayAppendObject(RefArray* array, Ref* object)
{
    if (array == nullptr || array->count >= array->capacity) return false;
    // A null object is stored as a null item and takes up a place like any other.
    if (object != nullptr) object->retain();
    array->items[array->count] = object;
    ++array->count;
    return true;
}

std::int64_t refArrayGetIndexOfObject(const RefArray* array, const Ref* object)
{
    if (array == nullptr) return -1;
    for (std::int64_t i = 0; i < array->count; ++i) {
        if (array->items[i] == object) return i;
    }
    return -1;
}

bool refArrayContainsObject(const RefArray* array, const Ref* object)
{
    return refArrayGetIndexOfObject(array, object) != -1;
}

bool refArrayRemoveObjectAtIndex(RefArray* array, std::int64_t index, bool releaseObject)
{
    if (array == nullptr || index < 0 || index >= array->count) return false;
    Ref* object = array->items[index];
    // Close the gap before releasing, so a destructor that touches the array sees it consistent.
    --array->count;
    // The count is already lowered: removing index 1 of 5 items moves 4 - 1 = 3 of them. Source
    // and target overlap, hence memmove.
    const auto tail = static_cast<std::size_t>(array->count - index);
    std::memmove(&array->items[index], &array->items[index + 1], tail * sizeof(Ref*));
    if (releaseObject && object != nullptr) object->release();
    return true;
}

void refArrayRemoveAllObjects(RefArray* array)
{
    if (array == nullptr) return;
    while (array->count > 0) {
        // Lowered before the release, so the item is out of the array when its destructor runs.
        --array->count;
        Ref* object = array->items[array->count];
        if (object != nullptr) object->release();
    }
}

} // namespace engine
