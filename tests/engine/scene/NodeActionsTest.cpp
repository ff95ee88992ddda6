/*
 * Checks how a node starts, pauses and stops its actions through an action manager. Probe actions
 * write each step and their own destruction to a journal shared by the test, so the order of
 * entries shows both who ran and how long each object lived. Time moves only when a test updates
 * the scheduler or a manager by hand, in steps of 0.25 seconds. The journal has to outlive every
 * probe, so tear-down removes the running actions and empties the pool while the fixture still
 * exists.
 */
#include "engine/scene/Node.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ActionManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace engine {

namespace {

using Journal = std::vector<std::string>;

// An interval action that writes its steps and destruction to a journal and can run a hook inside its step.
class ProbeAction : public ActionInterval {
public:
    // The result belongs to the pool until a manager retains it by running it.
    static ProbeAction* create(Journal* journal, std::string name, float duration = 10.0f, int tag = -1)
    {
        auto* action = new ProbeAction(journal, std::move(name));
        action->initWithDuration(duration);
        action->setTag(tag);
        action->autorelease();
        return action;
    }
    // Writes through the journal pointer even at destruction, so the journal must still exist
    // then.
    ~ProbeAction() override { _journal->push_back(_name + " gone"); }

    // The hook runs between the first entry and the base step. If it makes the manager drop this
    // action, the lines after it still use the object, so the manager must keep it alive until
    // step returns.
    void step(float dt) override
    {
        _journal->push_back(_name + " step");
        if (onStep) onStep();
        ActionInterval::step(dt);
        _journal->push_back(_name + " stepped");
    }

    std::function<void()> onStep;

private:
    ProbeAction(Journal* journal, std::string name) : _journal(journal), _name(std::move(name)) {}

    Journal* _journal;
    std::string _name;
};

// Compares whole entries, so "a step" does not also count "a stepped".
int countOf(const Journal& journal, const std::string& entry)
{
    int count = 0;
    for (const std::string& line : journal) count += line == entry ? 1 : 0;
    return count;
}

class NodeActionsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(nullptr, Director::getInstance()->getActionManager()); }
    void TearDown() override
    {
        // Actions left running keep their nodes and would step again in the next case's frames.
        Director::getInstance()->getActionManager()->removeAllActions();
        // Comes after the actions are removed, so that dropping the pool's references can free
        // both nodes and actions here.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // The director's scheduler runs the action manager first in every frame.
    void frames(int count)
    {
        // A quarter second is exact in binary, so elapsed times add up without rounding.
        for (int i = 0; i < count; ++i) Director::getInstance()->getScheduler()->update(0.25f);
    }

    Journal journal;
};

// Of the three steps after entering, the first counts as zero, so the clock reads 0, 0.25, 0.5.
// After the pause one more frame gives 0.75, which shows that resuming neither restarts the clock
// nor counts the frames spent outside.
TEST_F(NodeActionsTest, AnActionOnAStoppedNodeWaitsForEnterAndPausesOnExit)
{
    Node* scene = Node::create();
    Node* node = Node::create();
    scene->addChild(node);
    ProbeAction* action = ProbeAction::create(&journal, "a");

    EXPECT_EQ(action, node->runAction(action));
    EXPECT_EQ(node, action->getTarget());
    EXPECT_EQ(1, node->getActionManager()->getNumberOfRunningActionsInTarget(node));
    frames(3);
    EXPECT_EQ(0, countOf(journal, "a step")) << "held while the node is not running";

    scene->onEnter();
    frames(3);
    EXPECT_EQ(3, countOf(journal, "a step"));
    EXPECT_FLOAT_EQ(0.5f, action->getElapsed()) << "the first step after the start only starts the clock";

    scene->onExit();
    frames(2);
    EXPECT_EQ(3, countOf(journal, "a step")) << "paused again with the scene";
    EXPECT_FLOAT_EQ(0.5f, action->getElapsed());

    scene->onEnter();
    frames(1);
    EXPECT_FLOAT_EQ(0.75f, action->getElapsed()) << "resumed where it stood";
}

// Only the node's state at the time of runAction differs from the case above: no later onEnter is
// needed.
TEST_F(NodeActionsTest, AnActionOnARunningNodeStepsInTheNextFrame)
{
    Node* node = Node::create();
    node->onEnter();
    node->runAction(ProbeAction::create(&journal, "a"));
    frames(1);
    EXPECT_EQ(1, countOf(journal, "a step"));
}

struct StopCase {
    const char* name;
    // Called with the node and its three actions a (tag 7), b (tag 7), c (tag 3).
    std::function<void(Node*, Action*, Action*, Action*)> stop;
    // Names must be listed in the order a, b, c, because the test collects them in that order and
    // compares the vectors.
    std::vector<std::string> stillStepping;
    // Lets the test framework print a case by its name in failure messages.
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class NodeActionsStopTest : public NodeActionsTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(NodeActionsStopTest, RemovesOnlyTheNamedActionsOfThisNode)
{
    Node* node = Node::create();
    Node* other = Node::create();
    node->onEnter();
    other->onEnter();
    Action* a = node->runAction(ProbeAction::create(&journal, "a", 10.0f, 7));
    Action* b = node->runAction(ProbeAction::create(&journal, "b", 10.0f, 7));
    Action* c = node->runAction(ProbeAction::create(&journal, "c", 10.0f, 3));
    other->runAction(ProbeAction::create(&journal, "other", 10.0f, 7));

    GetParam().stop(node, a, b, c);
    // Drops whatever was written while stopping, so the journal holds one frame only.
    journal.clear();
    frames(1);

    std::vector<std::string> stepped;
    for (const char* name : {"a", "b", "c"}) {
        if (countOf(journal, std::string(name) + " step") > 0) stepped.push_back(name);
    }
    EXPECT_EQ(GetParam().stillStepping, stepped);
    // The count shows that stopped actions have left the manager and are not merely skipped.
    EXPECT_EQ(static_cast<ssize_t>(GetParam().stillStepping.size()),
              node->getActionManager()->getNumberOfRunningActionsInTarget(node));
    EXPECT_EQ(1, countOf(journal, "other step")) << "another node's action with the same tag keeps running";
}

// Actions a and b share tag 7, yet stopping by that tag removes only a, which was added first. The
// names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, NodeActionsStopTest,
    ::testing::Values(StopCase{"stopAllActions", [](Node* n, Action*, Action*, Action*) { n->stopAllActions(); }, {}},
                      StopCase{"stopAction", [](Node* n, Action*, Action* b, Action*) { n->stopAction(b); }, {"a", "c"}},
                      StopCase{"stopActionByTagFirstOnly",
                               [](Node* n, Action*, Action*, Action*) { n->stopActionByTag(7); },
                               {"b", "c"}},
                      StopCase{"stopActionByUnusedTag",
                               [](Node* n, Action*, Action*, Action*) { n->stopActionByTag(99); },
                               {"a", "b", "c"}}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST_F(NodeActionsTest, AStepThatStopsAllActionsOfItsNodeEndsTheFrameSafely)
{
    Node* node = Node::create();
    node->onEnter();
    ProbeAction* a = ProbeAction::create(&journal, "a");
    a->onStep = [node] { node->stopAllActions(); };
    node->runAction(a);
    node->runAction(ProbeAction::create(&journal, "b"));
    Node* later = Node::create();
    later->onEnter();
    later->runAction(ProbeAction::create(&journal, "later"));
    // Clearing the pool drops its references to the nodes too. These keep both nodes valid for the
    // checks after the frame, when the manager may have let go of them.
    node->retain();
    later->retain();
    PoolManager::getInstance()->getCurrentPool()->clear(); // the manager holds the only references to the actions

    // The hook empties the node's list in the middle of a's step. With no reference left, b is
    // destroyed inside the hook, so "b gone" comes before "a stepped"; a itself goes only once its
    // step has returned.
    frames(1);
    EXPECT_EQ((Journal{"a step", "b gone", "a stepped", "a gone", "later step", "later stepped"}), journal)
        << "a outlives its own step, b is dropped unstepped, the next node still runs";
    EXPECT_EQ(0, node->getActionManager()->getNumberOfRunningActionsInTarget(node));

    journal.clear();
    frames(1);
    EXPECT_EQ((Journal{"later step", "later stepped"}), journal);
    node->release();
    later->release();
}

TEST_F(NodeActionsTest, SwappingTheActionManagerDropsTheNodesActions)
{
    Node* node = Node::create();
    node->onEnter();
    ActionManager* shared = node->getActionManager();
    node->runAction(ProbeAction::create(&journal, "a"));
    ASSERT_EQ(1, shared->getNumberOfRunningActionsInTarget(node));

    auto* own = new ActionManager();
    node->setActionManager(own);
    EXPECT_EQ(own, node->getActionManager());
    EXPECT_EQ(0, shared->getNumberOfRunningActionsInTarget(node));
    node->runAction(ProbeAction::create(&journal, "b"));
    EXPECT_EQ(1, own->getNumberOfRunningActionsInTarget(node));
    // This manager is not registered with the scheduler, so the test has to step it by hand.
    own->update(0.25f);
    EXPECT_EQ(1, countOf(journal, "b step"));
    EXPECT_EQ(0, countOf(journal, "a step"));
    own->release(); // the node keeps its own reference
    // The count goes from 1 at new to 2 when the node takes the manager, and back to 1 after the
    // release.
    EXPECT_EQ(1u, own->getReferenceCount());
    // TearDown clears only the director's manager, so it would not reach an action left in this
    // one.
    node->stopAllActions(); // the manager retains its targets: break the cycle before the pool goes
}

} // namespace

} // namespace engine
