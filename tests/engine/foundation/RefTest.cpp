/*
 * Pins down the life cycle of engine objects: reference counts and ids in Ref, delayed release
 * through AutoreleasePool and PoolManager, and the notices and events that ScriptEngineManager
 * passes to an installed engine. Tracked objects write their number to g_destroyed when they die,
 * and cases compare that list to see what was destroyed and in which order. The pool manager, the
 * script engine manager and the two globals are shared by the whole process, so the RefCase
 * fixture tears them down after each case. Script cases install a mock engine, which the manager
 * then owns.
 */
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/ScriptEngine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using engine::AutoreleasePool;
using engine::PoolManager;
using engine::Ref;
using engine::ScriptEngineManager;

namespace {

// The cases share a process, so objects are numbered from the case's first tracked object (1), as their ids
// run in a process of its own.
unsigned int g_firstId = 0;

// With a first id of 10, id 12 becomes 3. Plain Ref objects draw from the same ids, so one built
// between two Tracked objects leaves a gap in the numbers.
unsigned int numberOf(unsigned int id) { return id - g_firstId + 1; }

// Records the numbers of destroyed objects, in order.
std::vector<unsigned int> g_destroyed;

class Tracked : public Ref {
public:
    Tracked() { noteFirst(); }
    // Written out so that a copy can also start the numbering. The base part gets an id and a
    // count of its own, not those of the source.
    Tracked(const Tracked& other) : Ref(other) { noteFirst(); }
    Tracked& operator=(const Tracked&) = default;
    // The id is still readable here because the Ref part is destroyed after this body has run.
    ~Tracked() override { g_destroyed.push_back(numberOf(_ID)); }
    // Returns its argument, so a case decides through createAndInit whether initialisation
    // succeeds.
    bool init(bool ok) { return ok; }

private:
    void noteFirst()
    {
        // Zero can stand for "not begun" because real ids start at 1.
        if (g_firstId == 0) g_firstId = _ID;
    }
};

// Takes an id and not a pointer: callers save the id while the object is alive, since it may not
// be read once released.
bool isDestroyed(unsigned int id)
{
    for (unsigned int destroyed : g_destroyed) {
        if (destroyed == numberOf(id)) return true;
    }
    return false;
}

// Looked up on each call, because creating or deleting a pool changes which one is current.
AutoreleasePool* currentPool()
{
    return PoolManager::getInstance()->getCurrentPool();
}

// Autoreleases another object from its destructor, as a node dropping its last child might.
class AutoreleasingOnDestruction : public Tracked {
public:
    // Retains the other object so that it stays alive until the destructor hands this same
    // reference to the current pool.
    explicit AutoreleasingOnDestruction(Ref* other) : _other(other) { _other->retain(); }
    ~AutoreleasingOnDestruction() override { _other->autorelease(); }

private:
    Ref* _other;
};

class WithCreateFunc : public Tracked {
public:
    ENGINE_CREATE_FUNC(WithCreateFunc)
    int initCalls = 0;

protected:
    // Takes no argument and hides the init(bool) of Tracked. Being protected, it can be reached by
    // the create function the macro puts inside the class, but not by outside code.
    bool init()
    {
        ++initCalls;
        return true;
    }
};

class WithConstructorArgument : public Tracked {
public:
    explicit WithConstructorArgument(int v) : value(v) {}
    int value;
};

class MockScriptEngine : public engine::ScriptEngine {
public:
    // Turns deletion into a mock call, so a case can expect the manager to delete the engine it
    // was given.
    ~MockScriptEngine() override { destroyed(); }
    MOCK_METHOD(void, destroyed, ());
    MOCK_METHOD(int, getScriptType, (), (override));
    MOCK_METHOD(void, removeScriptObjectByObject, (Ref*), (override));
    MOCK_METHOD(int, sendEvent, (engine::ScriptEvent*), (override));
    MOCK_METHOD(void, setCalledFromScript, (bool), (override));
    MOCK_METHOD(bool, isCalledFromScript, (), (override));
    MOCK_METHOD(void, handleLastRelease, (Ref*), (override));
};

// Each case starts with an empty pool, nothing recorded and its numbering not begun, and leaves no script
// engine behind.
class RefCase : public testing::Test {
protected:
    void SetUp() override { reset(); }
    // The engine goes first, so objects released while the pools are emptied are no longer
    // reported to it. The reset comes last because emptying the pools can still add entries to
    // g_destroyed.
    void TearDown() override
    {
        ScriptEngineManager::destroyInstance();
        PoolManager::destroyInstance();
        reset();
    }

private:
    static void reset()
    {
        g_destroyed.clear();
        g_firstId = 0;
    }
};

} // namespace

// The four suites add nothing to the fixture; separate names let the cases be grouped and filtered
// by subject.
class RefTest : public RefCase {};
class AutoreleasePoolTest : public RefCase {};
class PoolManagerTest : public RefCase {};
class ScriptEngineTest : public RefCase {};

TEST_F(RefTest, ObjectIdsStartAtOneAndIncreaseByOnePerConstruction)
{
    // Registered to run in a process of its own, so this is the first Ref ever constructed there.
    Tracked* first = new Tracked();
    Ref* second = new Ref();
    // Copying counts as a construction, so the copy takes id 3 and does not inherit 1.
    Tracked* copy = new Tracked(*first);

    EXPECT_EQ(first->_ID, 1u);
    EXPECT_EQ(second->getObjectId(), 2u);
    EXPECT_EQ(copy->_ID, 3u);
    first->release();
    second->release();
    copy->release();
    EXPECT_EQ(Tracked()._ID, 4u); // ids are never reused
}

TEST_F(RefTest, NewObjectHasOneOwnerAndNoScriptCounterpart)
{
    Ref object;
    EXPECT_EQ(object.getReferenceCount(), 1u);
    EXPECT_EQ(object._scriptID, 0u);
    EXPECT_EQ(object._scriptObject, nullptr);
    EXPECT_FALSE(object._rooted);
}

TEST_F(RefTest, CopyIsANewObjectWithItsOwnCount)
{
    Tracked original;
    // Brings the original to 3 so that a count carried over by copying or assigning could not be
    // mistaken for the copy's own 1.
    original.retain();
    original.retain();
    Tracked copy(original);
    EXPECT_EQ(copy.getReferenceCount(), 1u);
    EXPECT_NE(copy._ID, original._ID);

    // Assignment makes no new object: both sides keep their counts, since these describe who holds
    // each object and not its value.
    copy = original;
    EXPECT_EQ(copy.getReferenceCount(), 1u);
    EXPECT_EQ(original.getReferenceCount(), 3u);
}

TEST_F(RefTest, ReleaseToZeroRunsTheMostDerivedDestructor)
{
    // Held through a base pointer, so the destruction is recorded only if release reaches the
    // Tracked destructor virtually.
    Ref* object = new Tracked();
    const unsigned int id = object->_ID;
    object->retain();
    EXPECT_EQ(object->getReferenceCount(), 2u);
    object->release();
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_FALSE(isDestroyed(id));
    object->release();
    EXPECT_TRUE(isDestroyed(id));
}

TEST_F(RefTest, AutoreleaseReturnsTheObjectAndKeepsTheCount)
{
    Tracked* object = new Tracked();
    EXPECT_EQ(object->autorelease(), object);
    // Autorelease postpones a release instead of performing it, so the count stays at 1 until the
    // pool is cleared. Here that is left to TearDown.
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_TRUE(currentPool()->contains(object));
    EXPECT_EQ(currentPool()->size(), 1u);
}

TEST_F(RefTest, CreateAndInitAutoreleasesOnSuccess)
{
    Tracked* object = engine::createAndInit<Tracked>(true);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_TRUE(currentPool()->contains(object));
    const unsigned int id = object->_ID;
    // The pool's pending release stands for the single reference, so clearing takes the count from
    // 1 to 0.
    currentPool()->clear();
    EXPECT_TRUE(isDestroyed(id));
}

TEST_F(RefTest, CreateAndInitDeletesOnFailure)
{
    // The object is built before init runs, so it takes number 1 and is then deleted at once,
    // without ever being left in the pool.
    EXPECT_EQ(engine::createAndInit<Tracked>(false), nullptr);
    EXPECT_EQ(g_destroyed, std::vector<unsigned int>{1u});
    EXPECT_EQ(currentPool()->size(), 0u);
}

TEST_F(RefTest, CreateFuncMacroCallsProtectedInit)
{
    WithCreateFunc* object = WithCreateFunc::create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->initCalls, 1);
    EXPECT_TRUE(currentPool()->contains(object));
}

TEST_F(RefTest, CreateAutoreleasedPassesConstructorArguments)
{
    // The 42 goes to the constructor, whereas the argument of createAndInit goes to init.
    WithConstructorArgument* object = engine::createAutoreleased<WithConstructorArgument>(42);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->value, 42);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_TRUE(currentPool()->contains(object));
}

TEST_F(AutoreleasePoolTest, UnretainedObjectIsDeletedAtTheNextClearRetainedOneSurvives)
{
    Tracked* dropped = new Tracked();
    Tracked* kept = new Tracked();
    const unsigned int droppedId = dropped->_ID;
    const unsigned int keptId = kept->_ID;
    dropped->autorelease();
    kept->autorelease();
    // Raises the count to 2, so the pool's release leaves 1, which the case gives up itself at the
    // end.
    kept->retain();

    currentPool()->clear();

    EXPECT_TRUE(isDestroyed(droppedId));
    EXPECT_FALSE(isDestroyed(keptId));
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_EQ(currentPool()->size(), 0u);
    kept->release();
}

TEST_F(AutoreleasePoolTest, DoubleAutoreleaseReleasesTwice)
{
    Tracked* onceRetained = new Tracked();
    Tracked* twiceRetained = new Tracked();
    onceRetained->retain();
    twiceRetained->retain();
    twiceRetained->retain();
    // The pool keeps one entry per call, without merging duplicates. Two releases take
    // onceRetained from 2 to 0 and twiceRetained from 3 to 1.
    for (Tracked* object : {onceRetained, twiceRetained}) {
        object->autorelease();
        object->autorelease();
    }
    EXPECT_EQ(currentPool()->size(), 4u);

    currentPool()->clear();
    EXPECT_EQ(g_destroyed, std::vector<unsigned int>{1u});
    EXPECT_EQ(twiceRetained->getReferenceCount(), 1u);
    twiceRetained->release();
}

TEST_F(AutoreleasePoolTest, ReleasesInTheOrderAdded)
{
    Tracked* a = new Tracked();
    Tracked* b = new Tracked();
    Tracked* c = new Tracked();
    b->autorelease();
    c->autorelease();
    a->autorelease();
    currentPool()->clear();
    // Numbers follow construction, so a is 1, b is 2 and c is 3. Adding b, c, a therefore reads as
    // 2, 3, 1.
    EXPECT_EQ(g_destroyed, (std::vector<unsigned int>{2u, 3u, 1u}));
}

TEST_F(AutoreleasePoolTest, ObjectAutoreleasedByADestructorDuringClearWaitsForTheNextClear)
{
    Tracked* inner = new Tracked();                                  // id 1
    auto* outer = new AutoreleasingOnDestruction(inner);             // id 2, holds inner
    // Leaves outer as the sole owner of inner, so the fate of inner depends on the destructor of
    // outer.
    inner->release();
    outer->autorelease();

    // Releasing outer makes its destructor add inner to the pool while the pool is being cleared.
    // The new entry must neither be lost nor released in this pass, so inner is still at 1
    // afterwards.
    currentPool()->clear();
    EXPECT_EQ(g_destroyed, std::vector<unsigned int>{2u});
    EXPECT_EQ(inner->getReferenceCount(), 1u);
    EXPECT_TRUE(currentPool()->contains(inner));

    currentPool()->clear();
    EXPECT_EQ(g_destroyed, (std::vector<unsigned int>{2u, 1u}));
}

TEST_F(PoolManagerTest, FirstPoolIsTheCurrentNamedEnginePool)
{
    PoolManager* manager = PoolManager::getInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(PoolManager::getInstance(), manager);
    EXPECT_EQ(manager->getCurrentPool()->getName(), "engine autorelease pool");
    EXPECT_EQ(manager->getCurrentPool()->size(), 0u);
}

TEST_F(PoolManagerTest, PushedPoolTakesAutoreleasesUntilItIsDeleted)
{
    AutoreleasePool* outer = currentPool();
    Tracked* inOuter = new Tracked();
    inOuter->autorelease();

    // The constructor itself makes the new pool current; there is no separate push.
    auto* inner = new AutoreleasePool("inner");
    EXPECT_EQ(currentPool(), inner);
    Tracked* inInner = new Tracked();
    inInner->autorelease();
    EXPECT_TRUE(inner->contains(inInner));
    EXPECT_FALSE(outer->contains(inInner));
    // Searches the whole stack of pools, so an object in the outer one is found although the inner
    // one is current.
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(inOuter));
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(inInner));

    // Deleting a pool releases what it still holds and makes the one below current again. The
    // object in the outer pool, number 1, is untouched.
    delete inner;
    EXPECT_EQ(g_destroyed, std::vector<unsigned int>{2u});
    EXPECT_EQ(currentPool(), outer);
    EXPECT_TRUE(outer->contains(inOuter));
}

TEST_F(PoolManagerTest, DestroyInstanceReleasesPendingObjectsAndGetInstanceStartsAfresh)
{
    Tracked* object = new Tracked();
    object->autorelease();
    // No pointer is kept, because the pool registers itself with the manager, which deletes it in
    // destroyInstance.
    new AutoreleasePool("inner");
    Tracked* innerObject = new Tracked();
    innerObject->autorelease();

    PoolManager::destroyInstance();
    // The top pool goes first.
    EXPECT_EQ(g_destroyed, (std::vector<unsigned int>{2u, 1u}));

    PoolManager* manager = PoolManager::getInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getCurrentPool()->getName(), "engine autorelease pool");
    EXPECT_EQ(manager->getCurrentPool()->size(), 0u);
    // TearDown makes the same call again, so destroyInstance is also run when no manager exists.
    PoolManager::destroyInstance();
}

TEST_F(ScriptEngineTest, ManagerHoldsNoEngineByDefault)
{
    ScriptEngineManager* manager = ScriptEngineManager::getInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(ScriptEngineManager::getInstance(), manager);
    EXPECT_EQ(manager->getScriptEngine(), nullptr);
    // Gives null both when a manager exists without an engine and, as checked below, when there is
    // no manager.
    EXPECT_EQ(ScriptEngineManager::installedEngine(), nullptr);

    ScriptEngineManager::destroyInstance();
    EXPECT_EQ(ScriptEngineManager::installedEngine(), nullptr);
    // Counting still works with no holder at all.
    Tracked* object = new Tracked();
    object->release();
    EXPECT_EQ(g_destroyed, std::vector<unsigned int>{1u});
}

TEST_F(ScriptEngineTest, DestroyInstanceDeletesTheInstalledEngine)
{
    // The manager takes ownership, so the case never deletes the mock. StrictMock turns a call
    // that was not expected into a failure.
    auto* engineMock = new testing::StrictMock<MockScriptEngine>();
    ScriptEngineManager::getInstance()->setScriptEngine(engineMock);
    EXPECT_EQ(ScriptEngineManager::installedEngine(), engineMock);
    EXPECT_CALL(*engineMock, destroyed());
    ScriptEngineManager::destroyInstance();
    EXPECT_EQ(ScriptEngineManager::installedEngine(), nullptr);
}

TEST_F(ScriptEngineTest, KindTwoEngineGetsLastReleaseNoticeBeforeDestruction)
{
    auto* engineMock = new testing::StrictMock<MockScriptEngine>();
    ScriptEngineManager::getInstance()->setScriptEngine(engineMock);
    Tracked* object = new Tracked();
    // With a count of 2, the first release must stay silent. WillOnce below would fail on a second
    // notice.
    object->retain();

    // Set before the sequence object exists, so the type may be asked for at any moment and any
    // number of times.
    EXPECT_CALL(*engineMock, getScriptType()).WillRepeatedly(testing::Return(2));
    testing::InSequence order;
    // The list is still empty at this point, which shows that the engine is told while the object
    // is whole and can still be used.
    EXPECT_CALL(*engineMock, handleLastRelease(object)).WillOnce([](Ref*) { EXPECT_TRUE(g_destroyed.empty()); });
    EXPECT_CALL(*engineMock, removeScriptObjectByObject(object));
    object->release();
    object->release();
    EXPECT_EQ(g_destroyed, std::vector<unsigned int>{1u});

    EXPECT_CALL(*engineMock, destroyed());
    ScriptEngineManager::destroyInstance();
}

TEST_F(ScriptEngineTest, OtherKindOnlyDropsObjectsThatHaveAScriptId)
{
    auto* engineMock = new testing::StrictMock<MockScriptEngine>();
    ScriptEngineManager::getInstance()->setScriptEngine(engineMock);
    EXPECT_CALL(*engineMock, getScriptType()).WillRepeatedly(testing::Return(1));

    // Has no script id, so neither removal nor a last release notice may reach the engine; the
    // strict mock would report either one.
    Tracked* plain = new Tracked();
    plain->release();

    Tracked* scripted = new Tracked();
    // A nonzero id alone marks the object as known to scripts. The engine is then asked to drop
    // it, still without a last release notice for this kind.
    scripted->_scriptID = 7;
    EXPECT_CALL(*engineMock, removeScriptObjectByObject(scripted));
    scripted->release();
    EXPECT_EQ(g_destroyed, (std::vector<unsigned int>{1u, 2u}));

    EXPECT_CALL(*engineMock, destroyed());
    ScriptEngineManager::destroyInstance();
}

TEST_F(ScriptEngineTest, EventSendersBuildRecordsAndHonourTheCalledFromScriptFlag)
{
    auto* engineMock = new testing::NiceMock<MockScriptEngine>();
    ScriptEngineManager::getInstance()->setScriptEngine(engineMock);
    Ref node;
    int seenAction = -1;
    // Starts at a kind other than the expected one, so the check after the call proves that the
    // handler ran.
    engine::ScriptEventType seenKind = engine::kScriptActionEvent;
    ON_CALL(*engineMock, sendEvent(testing::_)).WillByDefault([&](engine::ScriptEvent* event) {
        seenKind = event->type;
        auto* data = static_cast<engine::BasicScriptData*>(event->data);
        EXPECT_EQ(data->nativeObject, &node);
        // The record carries a pointer to the action number, so the number is copied out while the
        // event is being handled. The 1 returned next becomes true for the sender.
        seenAction = *static_cast<int*>(data->value);
        return 1;
    });

    EXPECT_TRUE(ScriptEngineManager::sendNodeEvent(&node, 3));
    EXPECT_EQ(seenKind, engine::kNodeEvent);
    EXPECT_EQ(seenAction, 3);

    // From here on the engine claims to be called from a script. Both senders below must then send
    // nothing and return false, and the second must also clear the flag.
    EXPECT_CALL(*engineMock, isCalledFromScript()).WillRepeatedly(testing::Return(true));
    EXPECT_CALL(*engineMock, sendEvent(testing::_)).Times(0);
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventUnlessFromScript(&node, 4));
    EXPECT_CALL(*engineMock, setCalledFromScript(false));
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventResettingScriptFlag(&node, 5));
    // The handler captured local variables by reference, so the engine is destroyed while they
    // still exist.
    ScriptEngineManager::destroyInstance();
}

TEST_F(ScriptEngineTest, ActionEventCarriesTypeAndData)
{
    auto* engineMock = new testing::NiceMock<MockScriptEngine>();
    ScriptEngineManager::getInstance()->setScriptEngine(engineMock);
    Ref action;
    // Just the address matters: it must arrive unchanged as param, while the type 9 arrives
    // through a pointer.
    int payload = 0;
    EXPECT_CALL(*engineMock, sendEvent(testing::_)).WillOnce([&](engine::ScriptEvent* event) {
        EXPECT_EQ(event->type, engine::kScriptActionEvent);
        auto* data = static_cast<engine::ActionObjectScriptData*>(event->data);
        EXPECT_EQ(data->nativeObject, &action);
        EXPECT_EQ(*data->eventType, 9);
        EXPECT_EQ(data->param, &payload);
        return 0;
    });
    // The handler returned 0, which the sender reports as false even though the event was
    // delivered.
    EXPECT_FALSE(ScriptEngineManager::sendActionEvent(&action, 9, &payload));
    ScriptEngineManager::destroyInstance();
}
