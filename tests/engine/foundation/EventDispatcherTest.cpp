/*
 * Drives an EventDispatcher through a GoogleTest fixture and checks who hears an event, in which
 * order, and who still owns each listener afterwards. Recording listeners append their tag to a
 * shared call list; fire() empties that list, dispatches and returns it for comparison with an
 * expected sequence. Objects made by create() stay in the current autorelease pool, so a listener
 * count of 1 usually means that the dispatcher has let go and 2 that it still holds on. Listeners
 * on a node stay silent until the node has entered, and scene-graph order has to be requested
 * through sortSceneGraph().
 */
#include "engine/foundation/EventDispatcher.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/scene/Node.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace engine {

namespace {

const std::string kEvent = "test_event";
using Calls = std::vector<std::string>;

} // namespace

// Friend of the dispatcher: there is no scene class yet, so the tests run the scene-graph sort with a
// root of their own and read the dirty flags directly.
class EventDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dispatcher = new EventDispatcher();
        // A new dispatcher starts disabled and drops events, so without this call fire() would
        // return an empty list everywhere.
        dispatcher->setEnabled(true);
    }

    // The order matters: the roots give up the test's reference, clearing the pool then drops the
    // pool's references to nodes and listeners, and the dispatcher goes last because a dying node
    // still takes its listeners out of it.
    void TearDown() override
    {
        for (Node* node : roots) node->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        dispatcher->release();
    }

    // Friendship is not inherited, and each TEST_F body is a class derived from this fixture, so
    // private dispatcher state has to be reached through helpers like this one rather than from a
    // test directly.
    void sortSceneGraph(Node* root, const std::string& eventName = kEvent)
    {
        dispatcher->sortEventListenersOfSceneGraphPriority(eventName, root);
    }
    EventDispatcher::DirtyFlag dirtyFlags(const std::string& eventName = kEvent) const
    {
        // Looked up with find() because operator[] would insert an entry; a name without an entry
        // counts as NONE.
        auto it = dispatcher->_dirtyFlagsById.find(eventName);
        return it == dispatcher->_dirtyFlagsById.end() ? EventDispatcher::DirtyFlag::NONE : it->second;
    }
    // Counts listeners registered during a dispatch that have not yet joined the real lists.
    size_t pendingAdditionCount() const { return dispatcher->_pendingAdditions.size(); }
    // Without a running scene a dispatch cannot clear the scene-graph flag itself, so a test that
    // wants to see only new marks has to reset it by hand.
    void clearDirtyFlags(const std::string& eventName = kEvent)
    {
        dispatcher->_dirtyFlagsById[eventName] = EventDispatcher::DirtyFlag::NONE;
    }

    // A custom listener that records its tag, then runs the extra action if any.
    EventListenerCustom* recorder(const std::string& tag, const std::function<void(EventCustom*)>& then = nullptr,
                                  const std::string& eventName = kEvent)
    {
        // The tag and the action are copied into the callback because it outlives this call.
        // Actions written in the tests mostly capture test locals by reference, so such a listener
        // must not be fired once the test body has ended.
        return EventListenerCustom::create(eventName, [this, tag, then](EventCustom* event) {
            // The tag is recorded before the action runs, so a nested dispatch shows up after its
            // caller, as in outer, inner.
            calls.push_back(tag);
            if (then) then(event);
        });
    }
    // The priority must not be 0, which the dispatcher refuses; negative values are heard before
    // node listeners and positive ones after them.
    EventListenerCustom* addFixed(const std::string& tag, int priority,
                                  const std::function<void(EventCustom*)>& then = nullptr,
                                  const std::string& eventName = kEvent)
    {
        EventListenerCustom* listener = recorder(tag, then, eventName);
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }
    // The listener hears nothing until the node has entered, so tests call onEnter() before or
    // after this, but before they expect the tag.
    EventListenerCustom* addToNode(const std::string& tag, Node* node,
                                   const std::function<void(EventCustom*)>& then = nullptr,
                                   const std::string& eventName = kEvent)
    {
        EventListenerCustom* listener = recorder(tag, then, eventName);
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }

    // A node on the test's dispatcher; without a parent the test keeps it until tear-down.
    Node* makeNode(Node* parent = nullptr, int localZOrder = 0)
    {
        Node* node = Node::create();
        node->setEventDispatcher(dispatcher);
        if (parent != nullptr) {
            parent->addChild(node, localZOrder);
        } else {
            // The pool's reference disappears when the pool is cleared, so a root needs one of its
            // own, which TearDown gives back. A child is kept by its parent instead.
            node->retain();
            roots.push_back(node);
        }
        return node;
    }

    // Returns a copy, so a later dispatch cannot change a result already taken. Callbacks that
    // need a nested dispatch call the dispatcher directly, because fire() would wipe the tags
    // recorded so far.
    Calls fire(const std::string& eventName = kEvent)
    {
        calls.clear();
        dispatcher->dispatchCustomEvent(eventName);
        return calls;
    }

    EventDispatcher* dispatcher = nullptr;
    Calls calls;
    std::vector<Node*> roots;
};

namespace {

TEST_F(EventDispatcherTest, NegativeFixedThenSceneGraphThenPositiveFixed)
{
    Node* node = makeNode();
    node->onEnter();
    // Registered as +1, node, -20, which differs from the expected order, so the result must come
    // from the priorities and not from arrival.
    addFixed("+1", 1);
    addToNode("node", node);
    addFixed("-20", -20);

    EXPECT_EQ((Calls{"-20", "node", "+1"}), fire());
}

TEST_F(EventDispatcherTest, EqualPrioritiesKeepRegistrationOrderAcrossResorts)
{
    Node* root = makeNode();
    Node* child = makeNode(root);
    root->onEnter();
    addFixed("a5", 5);
    addToNode("n1", child);
    addFixed("b5", 5);
    addFixed("c-3", -3);
    addToNode("n2", child);
    addFixed("d5", 5);
    sortSceneGraph(root);
    // The three listeners at 5 keep the order a5, b5, d5 although others were registered between
    // them, and both node listeners fall between the negative and the positive group.
    EXPECT_EQ((Calls{"c-3", "n1", "n2", "a5", "b5", "d5"}), fire());

    // New arrivals make both lists dirty; the re-sorts keep the older listeners' relative order.
    addFixed("e5", 5);
    addFixed("f-3", -3);
    addToNode("n3", child);
    // Sorting twice in a row checks that a list already in order is left alone. n1, n2 and n3
    // share one node and so compare as equal, which would expose an unstable sort.
    sortSceneGraph(root);
    sortSceneGraph(root);
    EXPECT_EQ((Calls{"c-3", "f-3", "n1", "n2", "n3", "a5", "b5", "d5", "e5"}), fire());
}

struct DrawOrderCase {
    const char* name;
    // Holds just the nodes whose global z is changed; the others keep their default.
    std::map<std::string, float> globalZ;
    Calls expected;
};

// GoogleTest finds PrintTo by argument-dependent lookup and then shows the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const DrawOrderCase& c, std::ostream* os) { *os << c.name; }

class EventDispatcherDrawOrderTest : public EventDispatcherTest,
                                     public ::testing::WithParamInterface<DrawOrderCase> {};

// root
//   c (local 1): c1 (local 1), cneg (local -1)
//   b (local 2)
//   a (local -1): a1 (local -2)
//   d (local 2, added after b)
// drawn: a1, a, root, cneg, c, c1, b, d; the one drawn last hears first.
TEST_P(EventDispatcherDrawOrderTest, SceneGraphListenersHearInReverseDrawOrderByGlobalZ)
{
    const DrawOrderCase& param = GetParam();
    std::map<std::string, Node*> nodes;
    nodes["root"] = makeNode();
    nodes["c"] = makeNode(nodes["root"], 1);
    nodes["b"] = makeNode(nodes["root"], 2);
    nodes["a"] = makeNode(nodes["root"], -1);
    nodes["d"] = makeNode(nodes["root"], 2);
    nodes["c1"] = makeNode(nodes["c"], 1);
    nodes["cneg"] = makeNode(nodes["c"], -1);
    nodes["a1"] = makeNode(nodes["a"], -2);
    // The map iterates by key, so the listeners are registered as a, a1, b, c, c1, cneg, d, root.
    // No expected list has that order, so a missing sort cannot pass.
    for (const auto& entry : nodes) addToNode(entry.first, entry.second);
    for (const auto& entry : param.globalZ) nodes[entry.first]->setGlobalZOrder(entry.second);
    nodes["root"]->onEnter();

    sortSceneGraph(nodes["root"]);
    EXPECT_EQ(param.expected, fire());
}

// Global z outranks the tree, and tree order decides among equals. In globalZBuckets a1 at 1 moves
// to the front and b at -1 to the end, while the rest stay as in localZOnly. In
// parentBeforeNegativeChild a and a1 share the value 2; a1 has a negative local z and is drawn
// before its parent, so a hears first.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventDispatcherDrawOrderTest,
    ::testing::Values(
        DrawOrderCase{"localZOnly", {}, {"d", "b", "c1", "c", "cneg", "root", "a", "a1"}},
        DrawOrderCase{"globalZBuckets", {{"a1", 1.0f}, {"b", -1.0f}}, {"a1", "d", "c1", "c", "cneg", "root", "a", "b"}},
        DrawOrderCase{"parentBeforeNegativeChild", {{"a", 2.0f}, {"a1", 2.0f}},
                      {"a", "a1", "d", "b", "c1", "c", "cneg", "root"}}),
    [](const ::testing::TestParamInfo<DrawOrderCase>& info) { return std::string(info.param.name); });

TEST_F(EventDispatcherTest, NodeOutsideTheSortedTreeHearsLast)
{
    Node* root = makeNode();
    Node* inside = makeNode(root);
    Node* outside = makeNode();
    // Registered first on purpose: the sort starting at root never visits this node, and its
    // listener has to drop behind both visited ones.
    addToNode("outside", outside);
    addToNode("inside", inside);
    addToNode("root", root);
    root->onEnter();
    // The node is not below root, so entering root does not start it; without its own onEnter()
    // its listener would be silent rather than last.
    outside->onEnter();

    sortSceneGraph(root);
    EXPECT_EQ((Calls{"inside", "root", "outside"}), fire());
}

TEST_F(EventDispatcherTest, SortIsPostponedWithoutRunningSceneAndRedoneOnRequest)
{
    Node* root = makeNode();
    Node* x = makeNode(root, 0);
    Node* y = makeNode(root, 0);
    addToNode("x1", x);
    addToNode("x2", x);
    addToNode("y1", y);
    root->onEnter();
    sortSceneGraph(root);
    // Both siblings have local z 0, so y, added later, is drawn later and hears first. x1 and x2
    // share a node and keep their registration order.
    EXPECT_EQ((Calls{"y1", "x1", "x2"}), fire());

    // Without a running scene a dispatch leaves the order and keeps the request for later.
    x->setLocalZOrder(5);
    EXPECT_EQ((Calls{"y1", "x1", "x2"}), fire());
    // The flag has to survive the dispatch, otherwise the changed z order would be forgotten and
    // never sorted in.
    EXPECT_EQ(EventDispatcher::DirtyFlag::SCENE_GRAPH_PRIORITY, dirtyFlags());

    // With local z 5 against 0, x is now drawn after y, so its two listeners move to the front.
    sortSceneGraph(root);
    EXPECT_EQ((Calls{"x1", "x2", "y1"}), fire());
}

struct DirtyCase {
    const char* name;
    // Acts on a running tree root -> parent -> child; only child has a listener.
    std::function<void(Node* root, Node* parent, Node* child, Node* loner)> change;
    // Whether the scene-graph flag for the event is set once the change has been followed by a
    // dispatch.
    bool marksDirty;
};

void PrintTo(const DirtyCase& c, std::ostream* os) { *os << c.name; }

class EventDispatcherDirtyTest : public EventDispatcherTest, public ::testing::WithParamInterface<DirtyCase> {};

TEST_P(EventDispatcherDirtyTest, NodeChangesMarkTheSceneGraphOrderDirty)
{
    Node* root = makeNode();
    Node* parent = makeNode(root);
    Node* child = makeNode(parent);
    Node* loner = makeNode(root);
    addToNode("child", child);
    root->onEnter();
    // Settles the child lists first, so that a child order still pending from building the tree
    // cannot be mistaken for an effect of the change under test.
    root->sortAllChildren();
    parent->sortAllChildren();
    // Lets the dispatcher take in whatever the setup has marked; the flags that remain are then
    // cleared, so the case starts from NONE.
    fire();
    clearDirtyFlags();

    GetParam().change(root, parent, child, loner);
    // The flags are read after a dispatch. As it cannot sort without a running scene, a mark
    // caused by the change is still there to be seen.
    fire();
    EXPECT_EQ(GetParam().marksDirty ? EventDispatcher::DirtyFlag::SCENE_GRAPH_PRIORITY : EventDispatcher::DirtyFlag::NONE,
              dirtyFlags());
}

// A change counts when it can alter the draw position of a node with listeners, so moving an
// ancestor marks the order dirty, while moving loner or setting the same z again does not.
// Resuming child marks it even though it is already running.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventDispatcherDirtyTest,
    ::testing::Values(
        DirtyCase{"nothing", [](Node*, Node*, Node*, Node*) {}, false},
        DirtyCase{"siblingWithoutListeners", [](Node*, Node*, Node*, Node* loner) { loner->setLocalZOrder(3); },
                  false},
        DirtyCase{"childLocalZ", [](Node*, Node*, Node* child, Node*) { child->setLocalZOrder(3); }, true},
        DirtyCase{"childSameLocalZ", [](Node*, Node*, Node* child, Node*) { child->setLocalZOrder(0); }, false},
        DirtyCase{"childGlobalZ", [](Node*, Node*, Node* child, Node*) { child->setGlobalZOrder(1.0f); }, true},
        DirtyCase{"ancestorLocalZ", [](Node*, Node* parent, Node*, Node*) { parent->setLocalZOrder(-1); }, true},
        DirtyCase{"ancestorChildrenResorted",
                  [](Node* root, Node*, Node*, Node* loner) {
                      // Gives root an unsorted child list, so that sortAllChildren() has work to
                      // do; child itself is not touched.
                      loner->setLocalZOrder(-4);
                      root->sortAllChildren();
                  },
                  true},
        DirtyCase{"childResumed", [](Node*, Node*, Node* child, Node*) { child->resume(); }, true}),
    [](const ::testing::TestParamInfo<DirtyCase>& info) { return std::string(info.param.name); });

TEST_F(EventDispatcherTest, ListenersAddedInsideACallbackWaitForTheNextDispatch)
{
    Node* node = makeNode();
    node->onEnter();
    EventListenerCustom* lateFixed = recorder("lateFixed");
    EventListenerCustom* lateNode = recorder("lateNode");
    bool added = false;
    addFixed("adder", -1, [&](EventCustom*) {
        // The callback runs again in the second dispatch and must not register the same listeners
        // twice.
        if (added) return;
        added = true;
        dispatcher->addEventListenerWithFixedPriority(lateFixed, 1);
        dispatcher->addEventListenerWithSceneGraphPriority(lateNode, node);
    });

    // Both new listeners would come after the adder in this very dispatch, yet neither is heard,
    // because additions wait until it has ended.
    EXPECT_EQ((Calls{"adder"}), fire());
    EXPECT_EQ(2u, lateFixed->getReferenceCount()); // the autorelease pool and the dispatcher
    // lateFixed was queued first but still hears last: a positive priority comes after the node
    // listeners.
    EXPECT_EQ((Calls{"adder", "lateNode", "lateFixed"}), fire());
}

TEST_F(EventDispatcherTest, ListenersRemovedInsideACallbackAreSkippedAndReleasedAfterwards)
{
    Node* node = makeNode();
    node->onEnter();
    EventListenerCustom* victimFixed = addFixed("victimFixed", 5);
    EventListenerCustom* victimNode = addToNode("victimNode", node);
    // Declared before it is assigned because the callback refers to it. The lambda captures by
    // reference and reads the pointer during the dispatch, when it is already set.
    EventListenerCustom* remover = nullptr;
    unsigned int countDuring = 0;
    remover = addFixed("remover", -5, [&](EventCustom*) {
        dispatcher->removeEventListener(victimFixed);
        dispatcher->removeEventListener(victimNode);
        dispatcher->removeEventListener(remover);
        // Taken after the removal but inside the dispatch, to show that the dispatcher still holds
        // its reference while its lists may be in use.
        countDuring = victimFixed->getReferenceCount();
    });

    // Both victims stand behind the remover in the order, so they must be skipped even though
    // their release is still to come.
    EXPECT_EQ((Calls{"remover"}), fire());
    EXPECT_EQ(2u, countDuring); // the autorelease pool and the pending removal
    for (EventListener* listener : {static_cast<EventListener*>(victimFixed), static_cast<EventListener*>(victimNode),
                                    static_cast<EventListener*>(remover)}) {
        EXPECT_EQ(1u, listener->getReferenceCount());
        EXPECT_FALSE(listener->isRegistered());
    }
    EXPECT_EQ(nullptr, victimNode->getAssociatedNode());
    // The remover has removed itself as well, so nobody is left.
    EXPECT_EQ(Calls{}, fire());
}

TEST_F(EventDispatcherTest, OnlyTheOutermostDispatchAppliesDeferredChanges)
{
    EventListenerCustom* victim = addFixed("victim", 1, nullptr, "other");
    EventListenerCustom* late = recorder("late", nullptr, "outer");
    unsigned int victimCountAfterInner = 0;
    size_t queuedAfterInner = 0;
    addFixed("inner", 1, [&](EventCustom*) {
        dispatcher->removeEventListener(victim);
        // On the second outer dispatch late is already registered, and adding it again would be
        // refused.
        if (!late->isRegistered()) dispatcher->addEventListenerWithFixedPriority(late, 2);
    }, "inner");
    addFixed("outer", 1, [&](EventCustom*) {
        dispatcher->dispatchCustomEvent("inner");
        // Read between the end of the inner dispatch and the end of the outer one. A count of 1,
        // or an empty queue, would mean that the inner dispatch had changed lists the outer one is
        // still walking.
        victimCountAfterInner = victim->getReferenceCount();
        queuedAfterInner = pendingAdditionCount();
    }, "outer");

    EXPECT_EQ((Calls{"outer", "inner"}), fire("outer"));
    EXPECT_EQ(2u, victimCountAfterInner) << "still held for the outer dispatch";
    EXPECT_EQ(1u, queuedAfterInner) << "still queued for the outer dispatch";
    EXPECT_EQ(0u, pendingAdditionCount());
    // After the outer dispatch the removal is complete and just the pool's reference remains.
    EXPECT_EQ(1u, victim->getReferenceCount());
    EXPECT_EQ(Calls{}, fire("other"));
    // late has joined at priority 2, behind outer at 1; inner appears between them because it runs
    // nested inside outer.
    EXPECT_EQ((Calls{"outer", "inner", "late"}), fire("outer"));
}

struct StopCase {
    // Tag of the listener that stops the event; "none" matches no tag, so that case runs through
    // all phases.
    const char* stopper;
    Calls expected;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.stopper; }

class EventDispatcherStopTest : public EventDispatcherTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(EventDispatcherStopTest, StoppingEndsTheDispatchInEveryPhase)
{
    Node* node = makeNode();
    node->onEnter();
    const std::string stopper = GetParam().stopper;
    // Holds the current target each listener saw; a missing key means that the listener was not
    // reached.
    std::map<std::string, Node*> targets;
    auto stopIfStopper = [&](const std::string& tag) {
        // The tag is copied because the factory's parameter is gone once it returns; the other
        // captures are test locals that outlive the dispatch.
        return [&, tag](EventCustom* event) {
            targets[tag] = event->getCurrentTarget();
            if (tag == stopper) event->stopPropagation();
        };
    };
    addFixed("pos", 1, stopIfStopper("pos"));
    addToNode("node", node, stopIfStopper("node"));
    addFixed("neg", -20, stopIfStopper("neg"));
    addFixed("pos2", 2, stopIfStopper("pos2"));

    EXPECT_EQ(GetParam().expected, fire());
    // Checked with count() first, since operator[] would insert a null entry for a listener that
    // was never reached and fail the comparison.
    if (targets.count("node") != 0) {
        EXPECT_EQ(node, targets["node"]);
    }
    if (targets.count("pos") != 0) {
        // A fixed-priority listener belongs to no node, so the event must not still carry the node
        // from the phase before.
        EXPECT_EQ(nullptr, targets["pos"]);
    }
}

// The pos case stops within a phase: pos2 has positive priority too and must still be cut off.
INSTANTIATE_TEST_SUITE_P(Cases, EventDispatcherStopTest,
                         ::testing::Values(StopCase{"none", {"neg", "node", "pos", "pos2"}},
                                           StopCase{"neg", {"neg"}}, StopCase{"node", {"neg", "node"}},
                                           StopCase{"pos", {"neg", "node", "pos"}}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.stopper);
                         });

TEST_F(EventDispatcherTest, AnAlreadyStoppedEventReachesOnlyTheFirstListener)
{
    addFixed("second", 2);
    addFixed("first", -2);
    // Built by hand because dispatchCustomEvent() takes a name and offers no way to stop the event
    // beforehand.
    EventCustom event(kEvent);
    event.stopPropagation();
    dispatcher->dispatchEvent(&event);
    // The stop takes effect after a listener has run, not before the first one, so -2 is heard and
    // 2 is not.
    EXPECT_EQ(Calls{"first"}, calls);
}

TEST_F(EventDispatcherTest, ListenersOfANodeHearOnlyWhileItRuns)
{
    Node* root = makeNode();
    Node* child = makeNode(root);
    addToNode("child", child);
    EXPECT_EQ(Calls{}, fire()) << "registered before the node runs";

    root->onEnter();
    EXPECT_EQ(Calls{"child"}, fire());
    child->pause();
    EXPECT_EQ(Calls{}, fire()) << "paused node";
    child->resume();
    EXPECT_EQ(Calls{"child"}, fire());
    // root has no listener of its own, so silence here shows that the recursive flag carries the
    // pause down to child.
    dispatcher->pauseEventListenersForTarget(root, true);
    EXPECT_EQ(Calls{}, fire()) << "paused recursively from the root";
    dispatcher->resumeEventListenersForTarget(root, true);
    EXPECT_EQ(Calls{"child"}, fire());
    // Leaving the tree silences the descendants too; child is never told directly.
    root->onExit();
    EXPECT_EQ(Calls{}, fire()) << "after exit";
}

TEST_F(EventDispatcherTest, ListenerQueuedForAPausedNodeIsPausedToo)
{
    Node* node = makeNode();
    node->onEnter();
    EventListenerCustom* late = recorder("late");
    addFixed("adder", -1, [&](EventCustom*) {
        if (late->isRegistered()) return;
        dispatcher->addEventListenerWithSceneGraphPriority(late, node);
        // The listener is still in the queue and in no node list yet, so the pause has to reach
        // queued entries as well. Otherwise it would join unpaused and be heard on a paused node.
        node->pause();
    });
    fire();
    EXPECT_TRUE(late->isPaused());
    node->resume();
    EXPECT_EQ((Calls{"adder", "late"}), fire());
}

TEST_F(EventDispatcherTest, DisabledDispatcherAndDisabledListenersReachNobody)
{
    // The fixture's dispatcher is already enabled, so the initial state needs a separate one.
    EventDispatcher* fresh = new EventDispatcher();
    EventListenerCustom* listener = recorder("listener");
    fresh->addEventListenerWithFixedPriority(listener, 1);
    fresh->dispatchCustomEvent(kEvent);
    EXPECT_EQ(Calls{}, calls) << "a new dispatcher is disabled";

    fresh->setEnabled(true);
    fresh->dispatchCustomEvent(kEvent);
    // These dispatches bypass fire(), so the call list is not emptied. From here on, an unchanged
    // single entry means that nobody new was reached.
    EXPECT_EQ(Calls{"listener"}, calls);

    listener->setEnabled(false);
    fresh->dispatchCustomEvent(kEvent);
    EXPECT_EQ(Calls{"listener"}, calls) << "a disabled listener is skipped";
    // Disabling mutes a listener without unregistering it, so enabling it again needs no second
    // registration.
    EXPECT_TRUE(listener->isRegistered());

    listener->setEnabled(true);
    fresh->setEnabled(false);
    fresh->dispatchCustomEvent(kEvent);
    EXPECT_EQ(Calls{"listener"}, calls) << "a disabled dispatcher drops the event";
    fresh->release();
    EXPECT_EQ(1u, listener->getReferenceCount()) << "the dispatcher gave its reference back";
}

struct DoubleCase {
    const char* name;
    // Chooses the kind of the first registration, the one that must stay in force: on the node, or
    // fixed at priority 3.
    bool firstOnNode;
    bool secondOnNode;
    bool insideDispatch;
    // What one dispatch reaches afterwards ("adder" registers inside a dispatch at fixed priority 1).
    Calls heard;
};

void PrintTo(const DoubleCase& c, std::ostream* os) { *os << c.name; }

class EventDispatcherDoubleTest : public EventDispatcherTest, public ::testing::WithParamInterface<DoubleCase> {};

TEST_P(EventDispatcherDoubleTest, SecondRegistrationIsRefusedAndLogged)
{
    const DoubleCase& param = GetParam();
    Node* node = makeNode();
    node->onEnter();
    EventListenerCustom* listener = recorder("listener");
    auto add = [&](bool onNode, int priority) {
        if (onNode) {
            dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        } else {
            dispatcher->addEventListenerWithFixedPriority(listener, priority);
        }
    };
    std::string output;
    unsigned int countBefore = 0;
    unsigned int countAfter = 0;
    auto addTwice = [&] {
        add(param.firstOnNode, 3);
        // The baseline is taken after the first registration, so equal counts mean that the
        // refused second one took no extra reference.
        countBefore = listener->getReferenceCount();
        // The capture covers the second call alone; a message from the first one would not count.
        bqtest::CaptureStdout capture;
        // The sign is flipped on purpose. If the second call were accepted, a queued listener at
        // -3 would hear before the adder at 1 and the expected order would not match.
        add(param.secondOnNode, -3);
        output = capture.finish();
        countAfter = listener->getReferenceCount();
    };
    if (param.insideDispatch) {
        addFixed("adder", 1, [&](EventCustom*) {
            // countBefore doubles as a first-run flag: it is at least 1 after addTwice(), since
            // the pool holds the listener, so later dispatches do not register again.
            if (countBefore == 0) addTwice();
        });
        fire();
    } else {
        addTwice();
    }

    EXPECT_NE(std::string::npos, output.find("already registered")) << output;
    EXPECT_EQ(countBefore, countAfter);
    EXPECT_EQ(param.firstOnNode ? node : nullptr, listener->getAssociatedNode());
    // A node listener reports fixed priority 0, so a refused fixed registration must not have left
    // its -3 behind.
    EXPECT_EQ(param.firstOnNode ? 0 : 3, listener->getFixedPriority());
    EXPECT_EQ(param.heard, fire()) << "heard once, in its first place";

    dispatcher->removeEventListener(listener);
    EXPECT_EQ(1u, listener->getReferenceCount());
    const Calls afterRemoval = param.insideDispatch ? Calls{"adder"} : Calls{};
    // If the listener had been stored twice, removing it once would leave an entry that still
    // hears.
    EXPECT_EQ(afterRemoval, fire()) << "no second entry left behind";
}

// In queuedFixedTwice the listener at 3 follows the adder at 1. In queuedNodeThenFixed it belongs
// to the node and so comes before every positive priority.
INSTANTIATE_TEST_SUITE_P(Cases, EventDispatcherDoubleTest,
                         ::testing::Values(DoubleCase{"fixedTwice", false, false, false, {"listener"}},
                                           DoubleCase{"fixedThenNode", false, true, false, {"listener"}},
                                           DoubleCase{"nodeThenFixed", true, false, false, {"listener"}},
                                           DoubleCase{"nodeTwice", true, true, false, {"listener"}},
                                           DoubleCase{"queuedFixedTwice", false, false, true, {"adder", "listener"}},
                                           DoubleCase{"queuedNodeThenFixed", true, false, true, {"listener", "adder"}}),
                         [](const ::testing::TestParamInfo<DoubleCase>& info) { return std::string(info.param.name); });

TEST_F(EventDispatcherTest, SceneGraphListenerWithoutNodeOrFixedPriorityZeroIsRefusedAndLogged)
{
    // The two refusals share their expectations: a message, no registration, no reference taken
    // and nobody reached.
    for (bool withoutNode : {true, false}) {
        EventListenerCustom* listener = recorder("listener");
        bqtest::CaptureStdout capture;
        if (withoutNode) {
            dispatcher->addEventListenerWithSceneGraphPriority(listener, nullptr);
        } else {
            dispatcher->addEventListenerWithFixedPriority(listener, 0);
        }
        EXPECT_NE(std::string::npos, capture.finish().find("not added")) << withoutNode;
        EXPECT_FALSE(listener->isRegistered());
        EXPECT_EQ(1u, listener->getReferenceCount());
        EXPECT_EQ(Calls{}, fire());
    }
}

TEST_F(EventDispatcherTest, ReRegistrationAfterRemovalIsAccepted)
{
    EventListenerCustom* listener = addFixed("listener", 1);
    dispatcher->removeEventListener(listener);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    EXPECT_EQ(Calls{"listener"}, fire());
    // Pool and dispatcher hold one reference each, so the removal gave back exactly what the first
    // registration had taken.
    EXPECT_EQ(2u, listener->getReferenceCount());
}

TEST_F(EventDispatcherTest, UnavailableListenersAreNotRegistered)
{
    Node* node = makeNode();
    EventListenerCustom* noCallback = EventListenerCustom::create(kEvent, nullptr);
    EventListenerTouchOneByOne* noBegan = EventListenerTouchOneByOne::create();
    // An end handler alone does not make a one-by-one touch listener usable; without onTouchBegan
    // it is turned away.
    noBegan->onTouchEnded = [](Touch*, Event*) {};
    for (EventListener* listener : {static_cast<EventListener*>(noCallback), static_cast<EventListener*>(noBegan)}) {
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
        // Tries the node path as well, since both ways of registering have to make the same check.
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        EXPECT_FALSE(listener->isRegistered());
        EXPECT_EQ(1u, listener->getReferenceCount());
    }
}

TEST_F(EventDispatcherTest, CustomEventsReachTheListenersOfTheirName)
{
    int payload = 7;
    void* seenData = nullptr;
    std::string seenName;
    EventListenerCustom* alpha = dispatcher->addCustomEventListener("alpha", [&](EventCustom* event) {
        calls.push_back("alpha");
        seenData = event->getUserData();
        // Copies the name out, so that it can be compared after the dispatch without touching the
        // event again.
        seenName = event->getEventName();
    });
    dispatcher->addCustomEventListener("beta", [&](EventCustom*) { calls.push_back("beta"); });
    ASSERT_NE(nullptr, alpha);
    EXPECT_TRUE(alpha->isRegistered());
    // This shortcut registers at fixed priority 1, so such listeners hear after negative
    // priorities and node listeners.
    EXPECT_EQ(1, alpha->getFixedPriority());

    dispatcher->dispatchCustomEvent("alpha", &payload);
    EXPECT_EQ(Calls{"alpha"}, calls);
    // Compares addresses: the dispatcher passes the pointer through and knows nothing of the data
    // behind it.
    EXPECT_EQ(&payload, seenData);
    EXPECT_EQ("alpha", seenName);
    EXPECT_EQ(Calls{}, fire("nobody"));

    EventListenerCustom* empty = dispatcher->addCustomEventListener("alpha", nullptr);
    // The listener is still created and returned, so a non-null result does not prove that it was
    // registered.
    ASSERT_NE(nullptr, empty);
    EXPECT_FALSE(empty->isRegistered());
    EXPECT_EQ(1u, empty->getReferenceCount()) << "left to the autorelease pool";
}

TEST_F(EventDispatcherTest, RemoveCustomEventListenersRemovesEveryListenerOfTheName)
{
    Node* node = makeNode();
    node->onEnter();
    // One listener of each kind under the same name, so that removal has to empty both the fixed
    // and the node list.
    EventListenerCustom* fixed = addFixed("fixed", 1, nullptr, "alpha");
    EventListenerCustom* onNode = addToNode("node", node, nullptr, "alpha");
    addFixed("beta", 1, nullptr, "beta");

    dispatcher->removeCustomEventListeners("alpha");
    EXPECT_EQ(Calls{}, fire("alpha"));
    EXPECT_EQ(Calls{"beta"}, fire("beta"));
    EXPECT_EQ(1u, fixed->getReferenceCount());
    EXPECT_EQ(1u, onNode->getReferenceCount());
    EXPECT_EQ(nullptr, onNode->getAssociatedNode());

    // Adding to the name again starts from scratch.
    addFixed("again", 1, nullptr, "alpha");
    EXPECT_EQ(Calls{"again"}, fire("alpha"));
}

TEST_F(EventDispatcherTest, RemoveCustomEventListenersDuringADispatchDefersTheRelease)
{
    EventListenerCustom* queued = recorder("queued");
    EventListenerCustom* later = addFixed("later", 1);
    unsigned int laterCountDuring = 0;
    EventListenerCustom* first = addFixed("first", -1, [&](EventCustom*) {
        dispatcher->addEventListenerWithFixedPriority(queued, 2);
        // Hits three states at once: queued has not joined yet, later is still to be heard, and
        // first is running at this moment.
        dispatcher->removeCustomEventListeners(kEvent);
        laterCountDuring = later->getReferenceCount();
    });

    EXPECT_EQ(Calls{"first"}, fire());
    // later is already removed but keeps the dispatcher's reference until the dispatch ends.
    EXPECT_EQ(2u, laterCountDuring);
    for (EventListener* listener : {static_cast<EventListener*>(queued), static_cast<EventListener*>(later),
                                    static_cast<EventListener*>(first)}) {
        EXPECT_FALSE(listener->isRegistered());
        EXPECT_EQ(1u, listener->getReferenceCount());
    }
    EXPECT_EQ(Calls{}, fire());
}

TEST_F(EventDispatcherTest, RemoveAllEventListenersKeepsTheInternalNames)
{
    Node* node = makeNode();
    node->onEnter();
    // These two names are the ones expected to survive the removal; listeners under other names
    // go, fixed or on a node.
    addFixed("recreated", 1, nullptr, "event_renderer_recreated");
    addFixed("foreground", 1, nullptr, "event_come_to_foreground");
    addFixed("alpha", 1, nullptr, "alpha");
    addToNode("node", node, nullptr, "alpha");

    dispatcher->removeAllEventListeners();
    EXPECT_EQ(Calls{}, fire("alpha"));
    EXPECT_EQ(Calls{"recreated"}, fire("event_renderer_recreated"));
    EXPECT_EQ(Calls{"foreground"}, fire("event_come_to_foreground"));
}

struct TargetCase {
    const char* name;
    const char* target;
    bool recursive;
    // Used twice: as the expected call order and as the set of listeners that must still be
    // registered.
    Calls remaining;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class EventDispatcherTargetTest : public EventDispatcherTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(EventDispatcherTargetTest, RemoveEventListenersForTarget)
{
    std::map<std::string, Node*> nodes;
    nodes["root"] = makeNode();
    nodes["child"] = makeNode(nodes["root"]);
    nodes["grand"] = makeNode(nodes["child"]);
    nodes["root"]->onEnter();
    std::map<std::string, EventListener*> listeners;
    for (const char* name : {"root", "child", "grand"}) listeners[name] = addToNode(name, nodes[name]);
    // Belongs to no node, so it has to survive every case, even the recursive one from root.
    listeners["fixed"] = addFixed("fixed", 1);

    dispatcher->removeEventListenersForTarget(nodes[GetParam().target], GetParam().recursive);
    EXPECT_EQ(GetParam().remaining, fire());
    for (const auto& entry : listeners) {
        const bool kept =
            std::find(GetParam().remaining.begin(), GetParam().remaining.end(), entry.first) != GetParam().remaining.end();
        EXPECT_EQ(kept, entry.second->isRegistered()) << entry.first;
        // A kept listener is held by pool and dispatcher, a removed one by the pool alone.
        EXPECT_EQ(kept ? 2u : 1u, entry.second->getReferenceCount()) << entry.first;
    }
}

// The expected lists follow registration order, root, child, grand, and not draw order, because
// the test never calls the sort.
INSTANTIATE_TEST_SUITE_P(Cases, EventDispatcherTargetTest,
                         ::testing::Values(TargetCase{"rootOnly", "root", false, {"child", "grand", "fixed"}},
                                           TargetCase{"rootRecursive", "root", true, {"fixed"}},
                                           TargetCase{"childOnly", "child", false, {"root", "grand", "fixed"}},
                                           TargetCase{"childRecursive", "child", true, {"root", "fixed"}}),
                         [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

TEST_F(EventDispatcherTest, RemoveEventListenersForTargetDropsQueuedListeners)
{
    Node* node = makeNode();
    node->onEnter();
    EventListenerCustom* queued = recorder("queued");
    addFixed("adder", -1, [&](EventCustom*) {
        dispatcher->addEventListenerWithSceneGraphPriority(queued, node);
        // Called before the queued listener has joined any list, so the removal must search the
        // waiting additions too and undo the link to the node.
        dispatcher->removeEventListenersForTarget(node);
    });

    fire();
    EXPECT_FALSE(queued->isRegistered());
    EXPECT_EQ(nullptr, queued->getAssociatedNode());
    EXPECT_EQ(1u, queued->getReferenceCount());
    // The adder queues and drops the listener again in this second dispatch, so it is again the
    // only one heard.
    EXPECT_EQ(Calls{"adder"}, fire());
}

TEST_F(EventDispatcherTest, DestroyedNodeTakesItsListenersAlong)
{
    // Made without makeNode() because TearDown releases the nodes it keeps, and this one has to
    // die inside the test.
    Node* node = Node::create();
    node->retain();
    node->setEventDispatcher(dispatcher);
    node->onEnter();
    EventListenerCustom* listener = addToNode("node", node);
    listener->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The pool has let go, so the two holders are the test and the dispatcher.
    EXPECT_EQ(2u, listener->getReferenceCount());

    // Drops the last reference to the node; its destruction must unregister the listener and give
    // back the dispatcher's reference, leaving the test's own.
    node->release();
    EXPECT_EQ(1u, listener->getReferenceCount());
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(Calls{}, fire());
    listener->release();
}

TEST_F(EventDispatcherTest, RemovingTwiceOrNothingChangesNothing)
{
    EventListenerCustom* kept = addFixed("kept", 1);
    EventListenerCustom* removed = addFixed("removed", 2);
    EventListenerCustom* stranger = recorder("stranger");
    dispatcher->removeEventListener(removed);
    // Another release here would take away the pool's reference and destroy the listener too
    // early, so the count has to stay at 1.
    dispatcher->removeEventListener(removed);
    // Never registered, so the dispatcher holds no reference that it could give back.
    dispatcher->removeEventListener(stranger);
    dispatcher->removeEventListener(nullptr);
    EXPECT_EQ(1u, removed->getReferenceCount());
    EXPECT_EQ(1u, stranger->getReferenceCount());
    EXPECT_EQ(2u, kept->getReferenceCount());
    EXPECT_EQ(Calls{"kept"}, fire());
}

} // namespace

} // namespace engine
