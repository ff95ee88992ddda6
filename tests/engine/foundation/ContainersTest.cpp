/*
 * Checks that Vector and Map keep the reference counts of their elements right: one retain for
 * each stored entry and one release when it goes. Every object starts with one reference held by
 * the test, so a count of 3 means two container entries. When a test gives up its own reference
 * with dropOwn, the containers are the only owners, and a wrong release shows up in g_destroyed,
 * which the Tracked destructor fills. The containers are local to the test bodies, so they are
 * gone before TearDown releases what the test still holds.
 */
#include "engine/foundation/Map.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::Map;
using engine::Ref;
using engine::Vector;

namespace {

// Numbers of the objects destroyed during the test, in order.
std::vector<unsigned int> g_destroyed;

// The destructor notes the number, so a test can check that an object died, and in which order,
// without touching freed memory.
class Tracked : public Ref {
public:
    explicit Tracked(unsigned int number) : number(number) {}
    ~Tracked() override { g_destroyed.push_back(number); }

    const unsigned int number;
};

// Three test-owned objects (one reference each, numbered 1..3), released at the end of the test.
class ContainerFixture : public testing::Test {
protected:
    void SetUp() override { g_destroyed.clear(); }
    void TearDown() override
    {
        // Entries given up through dropOwn are null and are skipped.
        for (Tracked* object : {a, b, c}) {
            if (object != nullptr) object->release();
        }
        // The releases above have added their own numbers to the list.
        g_destroyed.clear();
    }
    // Gives up the test's own reference, leaving the object to the containers.
    void dropOwn(Tracked*& object)
    {
        // The pointer is taken by reference so that it can be set to null; otherwise TearDown
        // would release the object a second time. A test that needs the address later has to save
        // it first or fetch it from the container.
        object->release();
        object = nullptr;
    }

    Tracked* a = new Tracked(1);
    Tracked* b = new Tracked(2);
    Tracked* c = new Tracked(3);
};

using VectorTest = ContainerFixture;
using MapTest = ContainerFixture;

// Copies the bare pointers into a std::vector, which retains nothing, so a comparison does not
// change the counts being tested.
std::vector<Tracked*> contents(const Vector<Tracked*>& vector)
{
    return std::vector<Tracked*>(vector.begin(), vector.end());
}

} // namespace

TEST_F(VectorTest, PushBackRetainsOncePerEntryAndDestructorReleasesEach)
{
    {
        Vector<Tracked*> vector;
        vector.pushBack(a);
        vector.pushBack(a);
        vector.pushBack(b);
        // One reference from the test and one for each of the two entries: the same object stored
        // twice counts twice.
        EXPECT_EQ(a->getReferenceCount(), 3u);
        EXPECT_EQ(b->getReferenceCount(), 2u);
        EXPECT_EQ(vector.size(), 3);
    }
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
}

TEST_F(VectorTest, ClearReleasesFromFirstToLast)
{
    Vector<Tracked*> vector{c, a, b};
    dropOwn(a);
    dropOwn(b);
    dropOwn(c);
    vector.clear();
    EXPECT_TRUE(vector.empty());
    // The numbers follow the order of the elements, c, a, b. Releasing from the back would give 2,
    // 1, 3.
    EXPECT_EQ(g_destroyed, (std::vector<unsigned int>{3u, 1u, 2u}));
}

TEST_F(VectorTest, EraseAtIndexReleasesAndMovesTheTailDown)
{
    Vector<Tracked*> vector{a, b, c};
    dropOwn(b);
    auto next = vector.erase(1);
    // The returned iterator points to the element that moved into the freed place.
    EXPECT_EQ(*next, c);
    EXPECT_EQ(g_destroyed, std::vector<unsigned int>{2u});
    EXPECT_EQ(contents(vector), (std::vector<Tracked*>{a, c}));
}

TEST_F(VectorTest, EraseReleasesAfterRemovingSoDestructorsSeeTheNewContents)
{
    // Static because a local class cannot use the automatic variables of the function around it.
    static Vector<Tracked*>* watched;
    static bool stillContained;
    struct Watcher : Tracked {
        Watcher() : Tracked(4) {}
        // Runs inside erase, when the last reference goes. The vector must already have dropped
        // the entry, or code called from a destructor would still find the dying object in it.
        ~Watcher() override { stillContained = watched->contains(this); }
    };
    Vector<Tracked*> vector;
    watched = &vector;
    // Starts as true, so the final check can pass only if the destructor really ran.
    stillContained = true;
    auto* watcher = new Watcher();
    vector.pushBack(watcher);
    watcher->release();
    vector.erase(vector.begin());
    EXPECT_FALSE(stillContained);
}

TEST_F(VectorTest, EraseRangeReleasesEachRemovedElement)
{
    Vector<Tracked*> vector{a, b, c, a};
    // The range is half open: indices 1 and 2 go, and the copies of a at both ends stay.
    vector.erase(vector.begin() + 1, vector.begin() + 3);
    EXPECT_EQ(contents(vector), (std::vector<Tracked*>{a, a}));
    EXPECT_EQ(b->getReferenceCount(), 1u);
    EXPECT_EQ(c->getReferenceCount(), 1u);
    EXPECT_EQ(a->getReferenceCount(), 3u);
}

TEST_F(VectorTest, EraseObjectCases)
{
    // Rows use indices instead of pointers because the objects belong to the fixture and differ
    // from test to test.
    struct Case {
        const char* name;
        std::vector<int> start; // indices into {a, b, c}
        int erased;
        bool removeAll;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"absent changes nothing", {0, 1, 0}, 2, false, {0, 1, 0}},
        {"absent with removeAll changes nothing", {0, 1}, 2, true, {0, 1}},
        {"first match only", {1, 0, 2, 0}, 0, false, {1, 2, 0}},
        {"removeAll takes every copy", {0, 1, 0, 0, 2}, 0, true, {1, 2}},
        {"removeAll on adjacent copies", {0, 0, 0}, 0, true, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Tracked* objects[] = {a, b, c};
        Vector<Tracked*> vector;
        for (int index : test.start) vector.pushBack(objects[index]);
        // Taken after the vector is filled, so it includes the test's own reference and one for
        // each entry.
        const unsigned int before = objects[test.erased]->getReferenceCount();
        const auto startCopies = std::count(test.start.begin(), test.start.end(), test.erased);
        const auto endCopies = std::count(test.expected.begin(), test.expected.end(), test.erased);

        vector.eraseObject(objects[test.erased], test.removeAll);

        std::vector<Tracked*> expected;
        for (int index : test.expected) expected.push_back(objects[index]);
        EXPECT_EQ(contents(vector), expected);
        // The count must fall by exactly the number of copies removed. For "first match only", a
        // starts at 3 with two entries, one entry remains, and 3 - (2 - 1) leaves 2.
        EXPECT_EQ(objects[test.erased]->getReferenceCount(), before - static_cast<unsigned int>(startCopies - endCopies));
    }
}

TEST_F(VectorTest, EraseObjectWithRemoveAllReleasesThreeTimesAndDeletes)
{
    Vector<Tracked*> vector{a, b, a, a};
    dropOwn(a);
    EXPECT_EQ(vector.at(0)->getReferenceCount(), 3u);
    // dropOwn has set a to null, so the address comes from the vector.
    Tracked* target = vector.at(0);
    vector.eraseObject(target, true);
    // The third release deletes the object, and a single entry in the list shows that this
    // happened once.
    EXPECT_EQ(g_destroyed, std::vector<unsigned int>{1u});
    EXPECT_EQ(contents(vector), std::vector<Tracked*>{b});
}

TEST_F(VectorTest, ReplaceReleasesTheOldAndRetainsTheNew)
{
    Vector<Tracked*> vector{a, b};
    dropOwn(a);
    vector.replace(0, c);
    EXPECT_EQ(g_destroyed, std::vector<unsigned int>{1u});
    EXPECT_EQ(c->getReferenceCount(), 2u);
    EXPECT_EQ(contents(vector), (std::vector<Tracked*>{c, b}));
}

TEST_F(VectorTest, ReplaceWithTheSameSoleOwnedObjectKeepsItAlive)
{
    Vector<Tracked*> vector{a};
    // Saved because dropOwn clears a; the vector is then the only owner.
    Tracked* only = a;
    dropOwn(a);
    // Old and new are the same object with a count of 1. Releasing the old before retaining the
    // new would delete it and leave a dead pointer in the slot.
    vector.replace(0, only);
    EXPECT_TRUE(g_destroyed.empty());
    EXPECT_EQ(vector.at(0)->getReferenceCount(), 1u);
}

TEST_F(VectorTest, CopyRaisesEachCountAndDestroyingTheCopyLowersIt)
{
    Vector<Tracked*> original{a, b, a};
    {
        Vector<Tracked*> copy(original);
        EXPECT_TRUE(copy.equals(original));
        // One from the test, two from the original and two from the copy; b has one of each and
        // reaches 3.
        EXPECT_EQ(a->getReferenceCount(), 5u);
        EXPECT_EQ(b->getReferenceCount(), 3u);
    }
    EXPECT_EQ(a->getReferenceCount(), 3u);
    EXPECT_EQ(b->getReferenceCount(), 2u);
}

TEST_F(VectorTest, CopyAssignmentReleasesOldElementsAndRetainsNewOnes)
{
    Vector<Tracked*> target{a, b};
    Vector<Tracked*> source{b, c};
    dropOwn(a);
    target = source;
    EXPECT_EQ(g_destroyed, std::vector<unsigned int>{1u});
    // The target held b before and holds it again now, so its count is the same as before: the
    // test, the source and the target.
    EXPECT_EQ(b->getReferenceCount(), 3u);
    EXPECT_EQ(c->getReferenceCount(), 3u);
    EXPECT_EQ(contents(target), (std::vector<Tracked*>{b, c}));

    Vector<Tracked*>& self = target;
    // Self-assignment through an alias must neither lose the elements nor retain them twice.
    target = self;
    EXPECT_EQ(b->getReferenceCount(), 3u);
    EXPECT_EQ(contents(target), (std::vector<Tracked*>{b, c}));
}

TEST_F(VectorTest, MoveTakesTheStorageWithoutRetaining)
{
    Vector<Tracked*> source{a, b};
    Vector<Tracked*> moved(std::move(source));
    // The moved-from vector is read on purpose: it has to be empty, or both would release the same
    // entries later.
    EXPECT_TRUE(source.empty());
    // Still one reference from the test and one for the entry, since the entry only changed hands.
    EXPECT_EQ(a->getReferenceCount(), 2u);

    Vector<Tracked*> target{c};
    dropOwn(c);
    target = std::move(moved);
    // Move assignment has to release what the target held before it takes over the new storage.
    EXPECT_EQ(g_destroyed, std::vector<unsigned int>{3u});
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(contents(target), (std::vector<Tracked*>{a, b}));
    EXPECT_EQ(a->getReferenceCount(), 2u);
}

TEST_F(VectorTest, InsertPopBackAndAppendVectorKeepCountsRight)
{
    Vector<Tracked*> vector{a, c};
    vector.insert(1, b);
    EXPECT_EQ(contents(vector), (std::vector<Tracked*>{a, b, c}));
    EXPECT_EQ(b->getReferenceCount(), 2u);

    vector.popBack();
    EXPECT_EQ(c->getReferenceCount(), 1u);

    // Here the source grows while it is read, so the append must stop at the original two elements
    // and survive a change of storage.
    vector.pushBack(vector); // appending itself doubles the contents
    EXPECT_EQ(contents(vector), (std::vector<Tracked*>{a, b, a, b}));
    EXPECT_EQ(a->getReferenceCount(), 3u);
}

TEST_F(VectorTest, ReadOnlyOperations)
{
    // The argument reserves room and creates no elements, so the first push lands at index 0.
    Vector<Tracked*> vector(8);
    EXPECT_GE(vector.capacity(), 8);
    vector.pushBack(a);
    vector.pushBack(b);
    vector.pushBack(a);

    EXPECT_EQ(vector.front(), a);
    EXPECT_EQ(vector.back(), a);
    EXPECT_EQ(vector.at(1), b);
    EXPECT_EQ(vector.getIndex(b), 1);
    // With a stored at 0 and 2, the search gives the first match.
    EXPECT_EQ(vector.getIndex(a), 0);
    EXPECT_EQ(vector.getIndex(c), -1);
    EXPECT_TRUE(vector.contains(b));
    EXPECT_FALSE(vector.contains(c));
    EXPECT_EQ(vector.find(c), vector.end());
    EXPECT_EQ(vector.find(b) - vector.begin(), 1);

    vector.swap(0, 1);
    EXPECT_EQ(contents(vector), (std::vector<Tracked*>{b, a, a}));
    vector.reverse();
    EXPECT_EQ(contents(vector), (std::vector<Tracked*>{a, a, b}));
    // swap and reverse only move entries, so the counts are the same as after the three pushes.
    EXPECT_EQ(a->getReferenceCount(), 3u);
    EXPECT_EQ(b->getReferenceCount(), 2u);
}

TEST_F(MapTest, InsertRetainsAndDestructorReleases)
{
    {
        Map<std::string, Tracked*> map;
        map.insert("a", a);
        map.insert("also a", a);
        // Each key holds its own reference, even when two keys share one object.
        EXPECT_EQ(a->getReferenceCount(), 3u);
        EXPECT_EQ(map.size(), 2);
    }
    EXPECT_EQ(a->getReferenceCount(), 1u);
}

TEST_F(MapTest, ReinsertingTheStoredObjectUnderItsKeyKeepsItsCount)
{
    Map<std::string, Tracked*> map;
    map.insert("k", a);
    Tracked* only = a;
    dropOwn(a);
    // The map is the only owner here, so releasing the stored value before retaining the new one
    // would delete the object being inserted.
    map.insert("k", only);
    EXPECT_TRUE(g_destroyed.empty());
    EXPECT_EQ(only->getReferenceCount(), 1u);
    EXPECT_EQ(map.at("k"), only);
}

TEST_F(MapTest, InsertingADifferentObjectUnderAnExistingKeyReleasesTheOld)
{
    Map<std::string, Tracked*> map;
    map.insert("k", a);
    dropOwn(a);
    map.insert("k", b);
    EXPECT_EQ(g_destroyed, std::vector<unsigned int>{1u});
    EXPECT_EQ(map.at("k"), b);
    // One from the test and one from the map; the replaced object was owned by the map alone and
    // is destroyed.
    EXPECT_EQ(b->getReferenceCount(), 2u);
    EXPECT_EQ(map.size(), 1);
}

TEST_F(MapTest, EraseByKeyReportsWhetherAnEntryWentAndReleasesIt)
{
    Map<std::string, Tracked*> map;
    map.insert("a", a);
    map.insert("b", b);
    dropOwn(a);
    // The result is the number of entries removed, 0 or 1, and a missing key is no error.
    EXPECT_EQ(map.erase("missing"), 0u);
    EXPECT_EQ(map.erase("a"), 1u);
    EXPECT_EQ(g_destroyed, std::vector<unsigned int>{1u});
    EXPECT_FALSE(map.contains("a"));
    EXPECT_EQ(map.erase("a"), 0u);

    map.insert("c", c);
    // Erasing a list of keys skips those that are not there.
    map.erase(std::vector<std::string>{"b", "c", "none"});
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(b->getReferenceCount(), 1u);
    EXPECT_EQ(c->getReferenceCount(), 1u);
}

TEST_F(MapTest, ClearReleasesEveryValueInIterationOrder)
{
    Map<std::string, Tracked*> map;
    map.insert("a", a);
    map.insert("b", b);
    map.insert("c", c);
    std::vector<unsigned int> order;
    // The order of the entries is read from the map rather than assumed, so the test holds for
    // whatever order the keys end up in.
    for (const auto& entry : map) order.push_back(entry.second->number);
    dropOwn(a);
    dropOwn(b);
    dropOwn(c);
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(g_destroyed, order);
}

TEST_F(MapTest, CopyRetainsMoveDoesNot)
{
    Map<std::string, Tracked*> original;
    original.insert("a", a);
    {
        Map<std::string, Tracked*> copy(original);
        EXPECT_EQ(a->getReferenceCount(), 3u);
        Map<std::string, Tracked*> assigned;
        assigned.insert("b", b);
        assigned = copy;
        // The test, the original, the copy and the assigned map each hold one.
        EXPECT_EQ(a->getReferenceCount(), 4u);
        EXPECT_EQ(b->getReferenceCount(), 1u);
        // Assignment replaces the contents instead of merging them, and at() gives null for the
        // key that is gone.
        EXPECT_EQ(assigned.at("b"), nullptr);
    }
    EXPECT_EQ(a->getReferenceCount(), 2u);

    Map<std::string, Tracked*> moved(std::move(original));
    EXPECT_TRUE(original.empty());
    // Moving leaves the count alone: the entry's reference passes to the new map.
    EXPECT_EQ(a->getReferenceCount(), 2u);
    Map<std::string, Tracked*> target;
    target.insert("c", c);
    target = std::move(moved);
    EXPECT_EQ(c->getReferenceCount(), 1u);
    EXPECT_EQ(target.at("a"), a);
    EXPECT_EQ(a->getReferenceCount(), 2u);
}

TEST_F(MapTest, ReadOnlyOperations)
{
    Map<std::string, Tracked*> map(4);
    map.insert("x", a);
    map.insert("y", b);
    map.insert("z", a);

    EXPECT_EQ(map.at("y"), b);
    EXPECT_EQ(map.at("missing"), nullptr);
    EXPECT_TRUE(map.contains("x"));
    EXPECT_FALSE(map.contains("w"));
    EXPECT_EQ(map.find("w"), map.end());
    EXPECT_EQ(map.find("x")->second, a);

    std::vector<std::string> keys = map.keys();
    // The keys come in no promised order, so they are sorted before the comparison.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"x", "y", "z"}));
    // Given a value, keys() returns every key that holds it, and an empty list when none does.
    std::vector<std::string> keysOfA = map.keys(a);
    std::sort(keysOfA.begin(), keysOfA.end());
    EXPECT_EQ(keysOfA, (std::vector<std::string>{"x", "z"}));
    EXPECT_TRUE(map.keys(c).empty());
}
