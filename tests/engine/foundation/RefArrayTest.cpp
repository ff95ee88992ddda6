/*
 * Checks the refArray functions of the engine, which keep an ordered array of Ref pointers and
 * hold one reference for each stored item. Cases fill an array with Tracked objects, call one
 * operation, then compare count, capacity, stored pointers and reference counts. Destruction is
 * observed through g_destroyed, which outlives a single case, so the cases that read it clear it
 * first. Objects on the heap are given up with release, while those on the stack must be out of
 * the array before their scope ends.
 */
#include "engine/foundation/RefArray.h"

#include "engine/foundation/Ref.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

using engine::Ref;
using engine::RefArray;

namespace {

// Records destruction order by label.
std::vector<int> g_destroyed;

class Tracked : public Ref {
public:
    explicit Tracked(int label) : _label(label) {}
    ~Tracked() override { g_destroyed.push_back(_label); }

private:
    int _label;
};

// Owns the array in a test; frees it (releasing what it still holds) at the end.
struct ArrayHolder {
    explicit ArrayHolder(std::int64_t capacity) : array(engine::refArrayNew(capacity)) {}
    // Runs on an early return from a failed ASSERT too. Locals declared after the holder are
    // destroyed before this call, so a case that stores stack objects has to empty the array
    // itself.
    ~ArrayHolder() { engine::refArrayFree(&array); }
    RefArray* array;
};

// Copies the slots below count, so one vector comparison checks number, identity and order
// together. Slots between count and capacity are left out.
std::vector<Ref*> itemsOf(const RefArray* array)
{
    return std::vector<Ref*>(array->items, array->items + array->count);
}

// A hand-made record, for capacities refArrayNew never produces.
RefArray* rawArray(std::int64_t count, std::int64_t capacity, std::size_t allocatedSlots)
{
    auto* array = static_cast<RefArray*>(std::malloc(sizeof(RefArray)));
    // Count and capacity are stored as given and need not match the allocated slots, which lets a
    // case claim a capacity that could never be allocated.
    array->count = count;
    array->capacity = capacity;
    array->items = allocatedSlots == 0 ? nullptr : static_cast<Ref**>(std::calloc(allocatedSlots, sizeof(Ref*)));
    return array;
}

// Gives back memory without releasing items, so it suits records whose slots hold no object. It
// reads items afresh because growing may have replaced the block, as when an array begins with no
// slots.
void freeRaw(RefArray* array)
{
    std::free(array->items);
    std::free(array);
}

} // namespace

TEST(RefArrayTest, NewGivesAnEmptyZeroedArray)
{
    struct Case {
        std::int64_t requested;
        std::int64_t capacity;
    };
    // A request of zero or less falls back to 7 slots, and a positive one is taken exactly.
    const Case cases[] = {{0, 7}, {4, 4}, {1, 1}, {-3, 7}};
    for (const Case& c : cases) {
        ArrayHolder holder(c.requested);
        ASSERT_NE(holder.array, nullptr);
        EXPECT_EQ(holder.array->count, 0);
        EXPECT_EQ(holder.array->capacity, c.capacity);
        // Looks past count, which is 0 here, up to the full capacity, to show that unused slots
        // are null as well.
        for (std::int64_t i = 0; i < c.capacity; ++i) EXPECT_EQ(holder.array->items[i], nullptr);
    }
}

TEST(RefArrayTest, NewWithAnUnallocatableCapacityGivesNull)
{
    // The byte size of that many pointers does not fit in 64 bits, so the result must be null and
    // not a record with too small a block.
    EXPECT_EQ(engine::refArrayNew(std::numeric_limits<std::int64_t>::max()), nullptr);
}

TEST(RefArrayTest, EnsureExtraCapacityDoublesUntilItFits)
{
    struct Case {
        std::int64_t initial;
        std::int64_t fill;
        std::int64_t extra;
        std::int64_t capacity;
    };
    // Capacity doubles while it is below count plus extra. For {4, 0, 17, 32} it goes 4, 8, 16, 32
    // and stops at the first value that holds 17; for {4, 2, 2, 4} the need is exactly 4, so
    // nothing grows.
    const Case cases[] = {
        {0, 7, 1, 14},   // a full array of 7 grows to 14
        {4, 0, 17, 32},  // several doublings
        {4, 2, 2, 4},    // already fits
        {4, 4, 0, 4},    // nothing asked
        {4, 4, -5, 4},   // a negative extra asks for nothing
    };
    for (const Case& c : cases) {
        ArrayHolder holder(c.initial);
        std::vector<Tracked*> objects;
        for (std::int64_t i = 0; i < c.fill; ++i) {
            objects.push_back(new Tracked(static_cast<int>(i)));
            ASSERT_TRUE(engine::refArrayAppendObject(holder.array, objects.back()));
            // Drops the reference from construction, leaving the array as sole owner. The raw
            // pointers in objects stay valid because the holder lives to the end of the loop body.
            objects.back()->release();
        }
        EXPECT_TRUE(engine::refArrayEnsureExtraCapacity(holder.array, c.extra));
        EXPECT_EQ(holder.array->capacity, c.capacity);
        EXPECT_EQ(itemsOf(holder.array), std::vector<Ref*>(objects.begin(), objects.end()));
    }
}

TEST(RefArrayTest, DoublingFromZeroCapacityMakesRoom)
{
    // Doubling 0 would give 0 for ever, so the first growth must yield 1. Asking for 3 more with
    // count 0 then goes 1, 2, 4.
    RefArray* array = rawArray(0, 0, 0);
    EXPECT_TRUE(engine::refArrayDoubleCapacity(array));
    EXPECT_EQ(array->capacity, 1);
    EXPECT_TRUE(engine::refArrayEnsureExtraCapacity(array, 3));
    EXPECT_EQ(array->capacity, 4);
    freeRaw(array);
}

TEST(RefArrayTest, GrowthThatWouldOverflowIsRefusedAndKeepsTheItems)
{
    // This is 2^62, the smallest capacity whose double, 2^63, no longer fits in a signed 64-bit
    // integer. One real slot is enough, since the refusal must come before the block is touched.
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() / 2 + 1;
    RefArray* array = rawArray(1, huge, 1);
    Ref** items = array->items;
    EXPECT_FALSE(engine::refArrayDoubleCapacity(array));
    EXPECT_EQ(array->capacity, huge);
    EXPECT_EQ(array->items, items);
    freeRaw(array);

    ArrayHolder holder(2);
    Tracked* object = new Tracked(1);
    ASSERT_TRUE(engine::refArrayAppendObject(holder.array, object));
    // Here it is the sum that overflows: one stored item plus the largest int64. The refusal must
    // leave capacity and contents as they were.
    EXPECT_FALSE(engine::refArrayEnsureExtraCapacity(holder.array, std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(holder.array->capacity, 2);
    EXPECT_EQ(itemsOf(holder.array), std::vector<Ref*>{object});
    object->release();
}

TEST(RefArrayTest, AppendRetainsInOrderAndRefusesWhenFull)
{
    ArrayHolder holder(2);
    Tracked a(1), b(2), c(3);
    EXPECT_TRUE(engine::refArrayAppendObject(holder.array, &a));
    EXPECT_TRUE(engine::refArrayAppendObject(holder.array, &b));
    EXPECT_FALSE(engine::refArrayAppendObject(holder.array, &c));
    EXPECT_EQ(itemsOf(holder.array), (std::vector<Ref*>{&a, &b}));
    EXPECT_EQ(a.getReferenceCount(), 2u);
    // A refused append must not retain, or c would keep a reference that no slot accounts for.
    EXPECT_EQ(c.getReferenceCount(), 1u);

    ASSERT_TRUE(engine::refArrayDoubleCapacity(holder.array));
    EXPECT_TRUE(engine::refArrayAppendObject(holder.array, &c));
    EXPECT_EQ(itemsOf(holder.array), (std::vector<Ref*>{&a, &b, &c}));
    // The stack objects go out of scope before the holder does, so the array has to let go of them
    // here. Each falls back to the one reference it was built with.
    engine::refArrayRemoveAllObjects(holder.array);
    EXPECT_EQ(c.getReferenceCount(), 1u);
}

TEST(RefArrayTest, IndexOfFindsTheFirstOccurrence)
{
    ArrayHolder holder(0);
    Tracked a(1), b(2), absent(3);
    EXPECT_EQ(engine::refArrayGetIndexOfObject(holder.array, &a), -1);
    EXPECT_FALSE(engine::refArrayContainsObject(holder.array, &a));
    // Stores b twice, in slots 1 and 2, so the search below has a duplicate to choose from and
    // must answer 1.
    for (Ref* object : {static_cast<Ref*>(&a), static_cast<Ref*>(&b), static_cast<Ref*>(&b)})
        ASSERT_TRUE(engine::refArrayAppendObject(holder.array, object));

    EXPECT_EQ(engine::refArrayGetIndexOfObject(holder.array, &a), 0);
    EXPECT_EQ(engine::refArrayGetIndexOfObject(holder.array, &b), 1);
    EXPECT_EQ(engine::refArrayGetIndexOfObject(holder.array, &absent), -1);
    EXPECT_TRUE(engine::refArrayContainsObject(holder.array, &b));
    EXPECT_FALSE(engine::refArrayContainsObject(holder.array, &absent));
    engine::refArrayRemoveAllObjects(holder.array);
}

TEST(RefArrayTest, RemoveAtIndexShiftsTheRestDown)
{
    struct Case {
        std::int64_t index;
        std::vector<int> remaining;
    };
    // Covers the first, a middle and the last index; for the last there is nothing to shift.
    const Case cases[] = {{0, {1, 2, 3}}, {2, {0, 1, 3}}, {3, {0, 1, 2}}};
    for (const Case& c : cases) {
        ArrayHolder holder(4);
        std::vector<Tracked*> objects;
        for (int i = 0; i < 4; ++i) {
            objects.push_back(new Tracked(i));
            ASSERT_TRUE(engine::refArrayAppendObject(holder.array, objects.back()));
        }
        Tracked* removed = objects[static_cast<std::size_t>(c.index)];
        EXPECT_TRUE(engine::refArrayRemoveObjectAtIndex(holder.array, c.index, false));
        EXPECT_EQ(removed->getReferenceCount(), 2u);  // not released
        std::vector<Ref*> expected;
        for (int label : c.remaining) expected.push_back(objects[static_cast<std::size_t>(label)]);
        EXPECT_EQ(itemsOf(holder.array), expected);
        // With false, the array's reference passes to the caller. This gives it back, and the loop
        // below drops the construction reference of all four objects, which destroys the removed
        // one.
        removed->release();
        for (Tracked* object : objects) object->release();
    }
}

TEST(RefArrayTest, RemoveAtIndexReleasesWhenAsked)
{
    g_destroyed.clear();
    ArrayHolder holder(2);
    Tracked* object = new Tracked(7);
    ASSERT_TRUE(engine::refArrayAppendObject(holder.array, object));
    object->release();  // the array holds the only reference
    EXPECT_TRUE(engine::refArrayRemoveObjectAtIndex(holder.array, 0, true));
    EXPECT_EQ(g_destroyed, std::vector<int>{7});
    EXPECT_EQ(holder.array->count, 0);
}

TEST(RefArrayTest, RemoveAtAnIndexOutOfRangeChangesNothing)
{
    ArrayHolder holder(4);
    Tracked a(1), b(2);
    ASSERT_TRUE(engine::refArrayAppendObject(holder.array, &a));
    ASSERT_TRUE(engine::refArrayAppendObject(holder.array, &b));
    // The limit is count, not capacity: 2 and 3 are allocated slots but hold no item. The two
    // extremes catch index arithmetic that would wrap.
    const std::int64_t indices[] = {-1, 2, 3, 100, std::numeric_limits<std::int64_t>::min(),
                                    std::numeric_limits<std::int64_t>::max()};
    for (std::int64_t index : indices) {
        // Passes true so that a wrongly accepted index would also show up as a lowered reference
        // count.
        EXPECT_FALSE(engine::refArrayRemoveObjectAtIndex(holder.array, index, true)) << index;
        EXPECT_EQ(itemsOf(holder.array), (std::vector<Ref*>{&a, &b}));
        EXPECT_EQ(a.getReferenceCount(), 2u);
        EXPECT_EQ(b.getReferenceCount(), 2u);
    }
    engine::refArrayRemoveAllObjects(holder.array);
}

TEST(RefArrayTest, RemoveAllReleasesLastFirstAndKeepsCapacity)
{
    g_destroyed.clear();
    ArrayHolder holder(3);
    for (int i = 1; i <= 3; ++i) {
        Tracked* object = new Tracked(i);
        ASSERT_TRUE(engine::refArrayAppendObject(holder.array, object));
        object->release();
    }
    engine::refArrayRemoveAllObjects(holder.array);
    // Labels follow the order of appending, so 3, 2, 1 means release starts at the last slot.
    EXPECT_EQ(g_destroyed, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(holder.array->count, 0);
    EXPECT_EQ(holder.array->capacity, 3);
}

TEST(RefArrayTest, FreeReleasesItemsAndNullsThePointer)
{
    g_destroyed.clear();
    RefArray* array = engine::refArrayNew(0);
    Tracked* owned = new Tracked(1);
    // Lives on the stack with its own reference, so freeing the array takes its count from 2 to 1
    // without destroying it, while owned reaches zero.
    Tracked shared(2);
    ASSERT_TRUE(engine::refArrayAppendObject(array, owned));
    ASSERT_TRUE(engine::refArrayAppendObject(array, &shared));
    owned->release();
    engine::refArrayFree(&array);
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(g_destroyed, std::vector<int>{1});
    EXPECT_EQ(shared.getReferenceCount(), 1u);

    engine::refArrayFree(&array);  // no array: nothing happens
    // Here the address itself is null, a different case from an address that leads to a null
    // array.
    engine::refArrayFree(nullptr);
    EXPECT_EQ(array, nullptr);
}
