/*
 * Exercises the scene node itself: child lists and their sorting, enter and exit calls, reference
 * counts, timers, and the opacity, colour and camera values passed down a tree. Nodes made by
 * create belong to the autorelease pool, so they stay readable after they leave a parent, until
 * the pool is cleared; TearDown does that, and some tests do it halfway to take that reference
 * away. Subclasses of Node record the life-cycle hooks or count colour updates. The tests call
 * onEnter and onExit on the topmost node by hand, and the calls travel down from there.
 */
#include "engine/scene/Node.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Scheduler.h"
#include "engine/scene/Scene.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace engine {

namespace {

class NodeTest : public ::testing::Test {
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// Indexes (in order of addition) of the parent's children, in their current order.
std::vector<int> childOrder(Node* parent, const std::vector<Node*>& added)
{
    std::vector<int> order;
    for (Node* child : parent->getChildren()) {
        for (size_t i = 0; i < added.size(); ++i) {
            if (added[i] == child) order.push_back(static_cast<int>(i));
        }
    }
    return order;
}

// localZ lists the z values in the order the children are added, and sorted the indexes of those
// children after sorting. For {0, -1, 0, -1} the two at -1 come first as 1, 3, then the two at 0
// as 0, 2.
struct SortCase {
    const char* name;
    std::vector<int> localZ;
    std::vector<int> sorted;
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class NodeSortTest : public NodeTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(NodeSortTest, ChildrenSortByLocalZThenArrival)
{
    Node* parent = Node::create();
    std::vector<Node*> added;
    std::vector<int> arrival;
    for (int z : GetParam().localZ) {
        added.push_back(Node::create());
        parent->addChild(added.back(), z);
        arrival.push_back(static_cast<int>(arrival.size()));
    }
    EXPECT_EQ(arrival, childOrder(parent, added)) << "unsorted until asked";
    // addChild appends without sorting; only this call puts the list in z order, with ties kept in
    // order of arrival.
    parent->sortAllChildren();
    EXPECT_EQ(GetParam().sorted, childOrder(parent, added));
    for (size_t i = 0; i < added.size(); ++i) {
        EXPECT_EQ(GetParam().localZ[i], added[i]->getLocalZOrder());
        EXPECT_EQ(parent, added[i]->getParent());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeSortTest,
                         ::testing::Values(SortCase{"equalZKeepArrival", {1, 0, 1}, {1, 0, 2}},
                                           SortCase{"negativeFirst", {0, -1, 0, -1}, {1, 3, 0, 2}},
                                           SortCase{"allEqual", {2, 2, 2}, {0, 1, 2}},
                                           SortCase{"descending", {3, 2, -5}, {2, 1, 0}}),
                         [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

// Both children start at z 0, so only their arrival numbers decide the order, and the lists show
// which calls give out a new number.
TEST_F(NodeTest, ReorderingMovesAChildBehindItsEqualSiblings)
{
    Node* parent = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    parent->addChild(a);
    parent->addChild(b);
    parent->sortAllChildren();

    a->setLocalZOrder(0); // unchanged value: no reordering
    parent->sortAllChildren();
    EXPECT_EQ((std::vector<int>{0, 1}), childOrder(parent, {a, b}));

    parent->reorderChild(a, 0); // a fresh arrival number even for the same value
    parent->sortAllChildren();
    EXPECT_EQ((std::vector<int>{1, 0}), childOrder(parent, {a, b}));

    a->setLocalZOrder(-1);
    parent->sortAllChildren();
    EXPECT_EQ((std::vector<int>{0, 1}), childOrder(parent, {a, b}));
    EXPECT_EQ(-1, a->getLocalZOrder());
}

// Records whether its parent was already running when it entered and still running when it exited.
class ProbeNode : public Node {
public:
    ENGINE_CREATE_FUNC(ProbeNode)

    void onEnter() override
    {
        // Read before the base call, and false without a parent as well as with one that is not
        // running yet.
        parentRunningAtEnter = getParent() != nullptr && getParent()->isRunning();
        Node::onEnter();
    }
    void onExit() override
    {
        parentRunningAtExit = getParent() != nullptr && getParent()->isRunning();
        Node::onExit();
    }

    // Both start as true, so a false expected by the test can come only from a hook that has run.
    bool parentRunningAtEnter = true;
    bool parentRunningAtExit = true;
};

TEST_F(NodeTest, EnterAndExitReachTheWholeSubtreeChildrenFirstOnEnter)
{
    Node* root = Node::create();
    ProbeNode* child = ProbeNode::create();
    ProbeNode* grand = ProbeNode::create();
    root->addChild(child);
    child->addChild(grand);

    // Children enter before their parent is marked running, so child and grand each see a parent
    // that is not running yet.
    root->onEnter();
    EXPECT_TRUE(root->isRunning());
    EXPECT_TRUE(child->isRunning());
    EXPECT_TRUE(grand->isRunning());
    EXPECT_FALSE(child->parentRunningAtEnter);
    EXPECT_FALSE(grand->parentRunningAtEnter);

    ProbeNode* late = ProbeNode::create();
    child->addChild(late, 3);
    EXPECT_TRUE(late->isRunning()) << "a running parent makes a new child enter";
    EXPECT_TRUE(late->parentRunningAtEnter);

    root->onExit();
    EXPECT_FALSE(root->isRunning());
    EXPECT_FALSE(child->isRunning());
    EXPECT_FALSE(grand->isRunning());
    EXPECT_FALSE(late->isRunning());
    EXPECT_FALSE(child->parentRunningAtExit) << "the parent stops before its children exit";
}

TEST_F(NodeTest, ChangingDispatcherTakesTheListenersOffTheOldOne)
{
    // Each dispatcher starts with the one reference that belongs to the test; a node that uses it
    // adds a second, which is where the counts of 2 below come from.
    EventDispatcher* first = new EventDispatcher();
    EventDispatcher* second = new EventDispatcher();
    first->setEnabled(true);
    int heard = 0;
    Node* node = Node::create();
    node->setEventDispatcher(first);
    node->onEnter();
    EventListenerCustom* listener = EventListenerCustom::create("ping", [&heard](EventCustom*) { ++heard; });
    first->addEventListenerWithSceneGraphPriority(listener, node);
    first->dispatchCustomEvent("ping");
    ASSERT_EQ(1, heard);
    EXPECT_EQ(2u, first->getReferenceCount());

    node->setEventDispatcher(second);
    EXPECT_EQ(second, node->getEventDispatcher());
    EXPECT_EQ(1u, first->getReferenceCount());
    EXPECT_EQ(2u, second->getReferenceCount());
    EXPECT_FALSE(listener->isRegistered());
    first->dispatchCustomEvent("ping");
    EXPECT_EQ(1, heard);

    node->setEventDispatcher(second);
    EXPECT_EQ(2u, second->getReferenceCount()) << "the same dispatcher again changes nothing";

    // Destroys the node, which gives up its hold on `second`. It has to happen before the test's
    // own references are released, so that the count can still be read.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(1u, second->getReferenceCount()) << "the destroyed node gave its reference back";
    first->release();
    second->release();
}

TEST_F(NodeTest, DestroyedParentLeavesItsSurvivingChildrenWithoutParent)
{
    Node* parent = Node::create();
    Node* child = Node::create();
    // Keeps the child past the clearing of the pool. There the parent and the child both lose the
    // pool's reference, the dying parent gives up the list's, and this one is left.
    child->retain();
    parent->addChild(child);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(nullptr, child->getParent());
    child->release();
}

// Three forms of addChild are used: z alone, z with a tag, and z with a name. The name or tag set
// beforehand shows that a form writes only the field it is given.
TEST_F(NodeTest, AddChildFormsSetTagOrNameAndLookupsFindTheFirstMatch)
{
    Node* parent = Node::create();
    Node* untagged = Node::create();
    Node* tagged = Node::create();
    Node* named = Node::create();
    tagged->setName("keep");
    named->setTag(9);
    parent->addChild(untagged, 2);
    parent->addChild(tagged, 1, 7);
    parent->addChild(named, 0, std::string("hero"));

    EXPECT_EQ(7, tagged->getTag());
    EXPECT_EQ("keep", tagged->getName()) << "the tag form keeps the name";
    EXPECT_EQ("hero", named->getName());
    EXPECT_EQ(9, named->getTag()) << "the name form keeps the tag";
    EXPECT_EQ(1, tagged->getLocalZOrder());
    EXPECT_EQ(untagged, parent->getChildByTag(-1)) << "-1 finds the first untagged child";
    EXPECT_EQ(tagged, parent->getChildByTag(7));
    EXPECT_EQ(named, parent->getChildByName("hero"));
    EXPECT_EQ(nullptr, parent->getChildByName("her"));
    EXPECT_EQ(nullptr, parent->getChildByTag(8));
    EXPECT_EQ(3, parent->getChildrenCount());

    parent->removeChildByTag(7);
    parent->removeChildByName("hero");
    // An unknown name is ignored: after the three calls the untagged child is still there.
    parent->removeChildByName("nobody");
    EXPECT_EQ(1, parent->getChildrenCount());
    EXPECT_EQ(nullptr, tagged->getParent());
    EXPECT_EQ("<Node | Tag = 7", tagged->getDescription());
}

TEST_F(NodeTest, AChildThatAlreadyHasAParentIsRefusedWithALogLine)
{
    Node* first = Node::create();
    Node* second = Node::create();
    Node* child = Node::create();
    first->addChild(child);

    bqtest::CaptureStdout capture;
    // A non-zero z makes it visible if a refused call changed the child's order before refusing.
    second->addChild(child, 3);
    second->addChild(nullptr);
    const std::string logged = capture.finish();

    EXPECT_EQ(first, child->getParent());
    EXPECT_EQ(0, second->getChildrenCount());
    EXPECT_EQ(1, first->getChildrenCount());
    EXPECT_EQ(0, child->getLocalZOrder()) << "a refused child is left as it was";
    EXPECT_NE(std::string::npos, logged.find("already has a parent")) << logged;
    EXPECT_NE(std::string::npos, logged.find("null")) << logged;

    first->removeChild(child);
    second->addChild(child);
    EXPECT_EQ(second, child->getParent()) << "once removed it can be added elsewhere";
}

TEST_F(NodeTest, RemovingANodeThatIsNotAChildChangesNothing)
{
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* stranger = Node::create();
    parent->removeChild(stranger); // empty list
    parent->addChild(child);
    parent->removeChild(stranger);
    EXPECT_EQ(1, parent->getChildrenCount());
    EXPECT_EQ(parent, child->getParent());
}

// Records each life-cycle call, with markers at the start (">") and the end ("<") of enter and exit.
class RecordingNode : public Node {
public:
    // The log comes in through the constructor, so it is set before any hook can run. The node is
    // then handed to the autorelease pool, and callers hold no reference of their own.
    static RecordingNode* create(const std::string& name, std::vector<std::string>* log)
    {
        RecordingNode* node = new RecordingNode(log);
        node->setName(name);
        node->autorelease();
        return node;
    }

    void onEnter() override
    {
        // The entries before and after the base call bracket what happens inside it, so children
        // that enter from Node::onEnter appear between root>enter and root<enter.
        _log->push_back(getName() + ">enter");
        Node::onEnter();
        _log->push_back(getName() + "<enter");
    }
    void onEnterTransitionDidFinish() override
    {
        // Logged before the base call passes the hook on, so a parent appears ahead of its
        // children.
        _log->push_back(getName() + ":finish");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        _log->push_back(getName() + ":exitStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override
    {
        _log->push_back(getName() + ">exit");
        Node::onExit();
        _log->push_back(getName() + "<exit");
    }
    void cleanup() override
    {
        _log->push_back(getName() + ":cleanup");
        Node::cleanup();
    }

private:
    explicit RecordingNode(std::vector<std::string>* log) : _log(log) {}
    // Not owned. The tests pass a local vector that is gone before TearDown clears the pool, so no
    // logging hook may run that late.
    std::vector<std::string>* _log;
};

TEST_F(NodeTest, LifeCycleCallsRunInTheirOrder)
{
    std::vector<std::string> log;
    RecordingNode* root = RecordingNode::create("root", &log);
    RecordingNode* a = RecordingNode::create("a", &log);
    RecordingNode* a1 = RecordingNode::create("a1", &log);
    RecordingNode* b = RecordingNode::create("b", &log);
    root->addChild(a);
    a->addChild(a1);
    root->addChild(b);
    root->setOnEnterCallback([&log] { log.push_back("root:callback"); });
    // Starts as true, so the false checked later proves that a1's callback ran and saw root not
    // yet running.
    bool rootRunningWhenA1Entered = true;
    a1->setOnEnterCallback([&] { rootRunningWhenA1Entered = root->isRunning(); });

    root->onEnter();
    root->onEnterTransitionDidFinish();
    EXPECT_EQ((std::vector<std::string>{"root>enter", "root:callback", "a>enter", "a1>enter", "a1<enter", "a<enter",
                                        "b>enter", "b<enter", "root<enter", "root:finish", "a:finish", "a1:finish",
                                        "b:finish"}),
              log);
    EXPECT_FALSE(rootRunningWhenA1Entered);

    log.clear();
    RecordingNode* late = RecordingNode::create("late", &log);
    root->addChild(late);
    EXPECT_EQ((std::vector<std::string>{"late>enter", "late<enter", "late:finish"}), log)
        << "a child of a running parent whose transition finished gets both calls at once";

    log.clear();
    // Leaving a running parent takes the full way out: transition start, exit, then cleanup
    // because of the true argument. The parent a gets none of these calls.
    a->removeChild(a1, true);
    EXPECT_EQ((std::vector<std::string>{"a1:exitStart", "a1>exit", "a1<exit", "a1:cleanup"}), log);
    EXPECT_EQ(nullptr, a1->getParent());

    log.clear();
    // The transition call covers the whole tree before the first exit. a1 was removed above and so
    // appears in neither part.
    root->onExitTransitionDidStart();
    root->onExit();
    EXPECT_EQ((std::vector<std::string>{"root:exitStart", "a:exitStart", "b:exitStart", "late:exitStart", "root>exit",
                                        "a>exit", "a<exit", "b>exit", "b<exit", "late>exit", "late<exit",
                                        "root<exit"}),
              log);
    EXPECT_FALSE(root->isRunning());
    EXPECT_FALSE(late->isRunning());
}

TEST_F(NodeTest, RemoveAllChildrenExitsEachBeforeReleasingAny)
{
    std::vector<std::string> log;
    Node* root = Node::create();
    RecordingNode* a = RecordingNode::create("a", &log);
    RecordingNode* b = RecordingNode::create("b", &log);
    root->addChild(a);
    root->addChild(b);
    root->onEnter();
    log.clear();
    const unsigned int countBefore = a->getReferenceCount();
    // Without cleanup no ":cleanup" entry may appear. Each child goes through its transition start
    // and exit before the next one begins, and the pool's reference keeps a readable afterwards.
    root->removeAllChildrenWithCleanup(false);
    EXPECT_EQ((std::vector<std::string>{"a:exitStart", "a>exit", "a<exit", "b:exitStart", "b>exit", "b<exit"}), log);
    EXPECT_EQ(0, root->getChildrenCount());
    EXPECT_EQ(nullptr, a->getParent());
    EXPECT_EQ(countBefore - 1, a->getReferenceCount()) << "the list gave its reference back";
}

TEST_F(NodeTest, EnteringResumesAndExitingPausesTheNodesTimersAndCleanupDropsThem)
{
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    ASSERT_NE(nullptr, scheduler);
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    int ticks = 0;
    // Interval 0 asks for a tick on every update once the clock runs; true registers the timer
    // paused, to match a child that has not entered.
    scheduler->schedule([&ticks](float) { ++ticks; }, child, 0.0f, true, "tick");
    // The first update of a timer only starts its clock.
    const auto run = [scheduler] {
        scheduler->update(0.1f);
        scheduler->update(0.1f);
    };

    run();
    EXPECT_EQ(0, ticks) << "registered paused while not running";
    parent->onEnter();
    run();
    // The later checks compare with this count rather than with a fixed number, so only further
    // ticks can fail them.
    const int whileRunning = ticks;
    EXPECT_GT(whileRunning, 0);
    parent->onExit();
    run();
    EXPECT_EQ(whileRunning, ticks) << "paused by onExit";
    parent->onEnter();
    parent->removeChild(child, true); // the autorelease pool still holds the child
    scheduler->resumeTarget(child);
    run();
    EXPECT_EQ(whileRunning, ticks) << "cleanup removed the timer, so even a resumed target does not tick";
}

// One pairing of parent and child opacity. displayed is child x parent / 255 with the fraction
// dropped: 128 x 128 / 255 = 64.25 gives 64. With cascade off the child shows its own 128.
struct CascadeCase {
    const char* name;
    bool cascade;
    std::uint8_t parentOpacity;
    std::uint8_t childOpacity;
    std::uint8_t displayed;
};

void PrintTo(const CascadeCase& c, std::ostream* os) { *os << c.name; }

class NodeOpacityTest : public NodeTest, public ::testing::WithParamInterface<CascadeCase> {};

TEST_P(NodeOpacityTest, ChildDisplaysItsOpacityTimesTheCascadedOneTruncated)
{
    const CascadeCase& c = GetParam();
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setCascadeOpacityEnabled(c.cascade);
    parent->setOpacity(c.parentOpacity);
    child->setOpacity(c.childOpacity);
    EXPECT_EQ(c.displayed, child->getDisplayedOpacity());
    EXPECT_EQ(c.childOpacity, child->getOpacity());

    // Setting the parent afterwards pushes the value down the same way.
    Node* late = Node::create();
    // Set before there is a parent, so only addChild can bring the cascaded value in.
    late->setOpacity(c.childOpacity);
    parent->addChild(late);
    EXPECT_EQ(c.displayed, late->getDisplayedOpacity()) << "a new child of a cascading parent is updated";
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeOpacityTest,
                         ::testing::Values(CascadeCase{"halfOfHalf", true, 128, 128, 64},
                                           CascadeCase{"opaqueParent", true, 255, 77, 77},
                                           CascadeCase{"transparentParent", true, 0, 200, 0},
                                           CascadeCase{"thirdOfFull", true, 85, 255, 85},
                                           CascadeCase{"cascadeOff", false, 128, 128, 128}),
                         [](const ::testing::TestParamInfo<CascadeCase>& info) { return std::string(info.param.name); });

TEST_F(NodeTest, TurningOpacityCascadeOffRestoresTheChildren)
{
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grand = Node::create();
    parent->addChild(child);
    child->addChild(grand);
    // The middle node has to cascade as well, or the parent's value would stop at it and grand
    // would keep 200.
    child->setCascadeOpacityEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    grand->setOpacity(200);
    // child keeps its own 255 and displays 51; from that grand displays 200 x 51 / 255 = 40
    // exactly.
    parent->setOpacity(51);
    EXPECT_EQ(40, grand->getDisplayedOpacity()) << "200 x 51 / 255, through the cascading middle node";

    // child falls back to 255 and still cascades, so grand gets 200 x 255 / 255 = 200.
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(255, child->getDisplayedOpacity());
    EXPECT_EQ(200, grand->getDisplayedOpacity());
    EXPECT_EQ(51, parent->getDisplayedOpacity());
}

// Counts the updateColor hook.
class ColorCountingNode : public Node {
public:
    ENGINE_CREATE_FUNC(ColorCountingNode)
    void updateColor() override { ++updates; }
    int updates = 0;
};

TEST_F(NodeTest, ColourCascadesPerChannelAndTurningItOffLeavesTheNodesOwnColour)
{
    Node* parent = Node::create();
    ColorCountingNode* child = ColorCountingNode::create();
    parent->addChild(child);
    parent->setCascadeColorEnabled(true);
    parent->setColor(RGBByteColor(128, 255, 0));
    // Taken after the parent's colour is set, so only the child's setColor counts towards the
    // rise.
    const int updatesBefore = child->updates;
    child->setColor(RGBByteColor(128, 100, 255));
    // Per channel this is child x parent / 255: 128 x 128 gives 64.25, cut to 64; 100 x 255 gives
    // 100; 255 x 0 gives 0.
    EXPECT_EQ(RGBByteColor(64, 100, 0), child->getDisplayedColor());
    EXPECT_GT(child->updates, updatesBefore) << "the hook runs when the displayed colour is recomputed";

    Node* top = Node::create();
    top->setCascadeColorEnabled(true);
    top->setColor(RGBByteColor(0, 0, 0));
    // top already has its colour, so adding parent must carry black down two levels, to parent and
    // on to child.
    top->addChild(parent);
    EXPECT_EQ(RGBByteColor(0, 0, 0), parent->getDisplayedColor());
    EXPECT_EQ(RGBByteColor(0, 0, 0), child->getDisplayedColor());

    // Stops what parent passes to child, but not what top passes to parent: parent stays black and
    // child returns to its own colour.
    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(RGBByteColor(0, 0, 0), parent->getDisplayedColor()) << "its own displayed colour is unchanged";
    EXPECT_EQ(RGBByteColor(128, 100, 255), child->getDisplayedColor()) << "children go back to their real colour";
}

TEST_F(NodeTest, SettingTheSameUserObjectAgainKeepsItAlive)
{
    Node* node = Node::create();
    // Keeps the node, and with it the user object, through the clearing of the pool.
    node->retain();
    Node* object = Node::create();
    node->setUserObject(object);
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(1u, object->getReferenceCount()) << "only the node holds it now";
    // With a count of 1, releasing the old object before retaining the new one would destroy it
    // here.
    node->setUserObject(object);
    EXPECT_EQ(1u, object->getReferenceCount());
    EXPECT_EQ(object, node->getUserObject());
    EXPECT_EQ("<Node | Tag = -1", static_cast<Node*>(node->getUserObject())->getDescription()) << "still alive";
    node->release();
}

TEST_F(NodeTest, CameraMaskReachesTheSubtreeOnlyWhenAsked)
{
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    EXPECT_EQ(1, parent->getCameraMask());
    parent->setCameraMask(4, false);
    EXPECT_EQ(4, parent->getCameraMask());
    EXPECT_EQ(1, child->getCameraMask());
    // Leaving out the second argument includes the subtree, and the child takes 6 in place of its
    // 1.
    parent->setCameraMask(6);
    EXPECT_EQ(6, child->getCameraMask());
}

TEST_F(NodeTest, GetSceneFindsTheRootSceneOnlyFromBelowIt)
{
    Node* loose = Node::create();
    Node* child = Node::create();
    loose->addChild(child);
    // A topmost node that is a plain Node gives null, for itself as for the child under it.
    EXPECT_EQ(nullptr, loose->getScene());
    EXPECT_EQ(nullptr, child->getScene()) << "the root is not a scene";
}

} // namespace

} // namespace engine
