/*
 * Checks when a node's per-frame update and its timers run: by priority, only while the node is
 * running, and no longer once they are unscheduled or the node changes scheduler. ProbeNode writes
 * its updates and ticks into the fixture's journal, frames() steps the director's scheduler by
 * hand, and the tests then compare or count the entries. That scheduler comes from the Director
 * singleton and outlives a single test, so the nodes must not; TearDown drops them with the
 * autorelease pool. Callbacks registered before a node has entered stay paused until onEnter
 * reaches it.
 */
#include "engine/scene/Node.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace engine {

namespace {

using Journal = std::vector<std::string>;

// Writes its per-frame updates and its member-function ticks to a journal.
class ProbeNode : public Node {
public:
    static ProbeNode* create(Journal* journal, std::string label)
    {
        ProbeNode* node = createAndInit<ProbeNode>();
        // The journal is set only after createAndInit returns, so nothing during initialisation
        // may call update or tick.
        node->_journal = journal;
        node->_label = std::move(label);
        return node;
    }

    void update(float delta) override
    {
        _journal->push_back(_label + " update");
        lastDelta = delta;
        Node::update(delta);
    }
    void tick(float delta)
    {
        _journal->push_back(_label + " tick");
        lastDelta = delta;
        // Runs last, so the tick is already in the journal when the callback unschedules the
        // node's timers.
        if (onTick) onTick();
    }

    float lastDelta = 0.0f;
    std::function<void()> onTick;

private:
    Journal* _journal = nullptr;
    std::string _label;
};

int countOf(const Journal& journal, const std::string& entry)
{
    int count = 0;
    // Whole entries are compared, so "n tick" does not count "other tick".
    for (const std::string& line : journal) count += line == entry ? 1 : 0;
    return count;
}

class NodeSchedulingTest : public ::testing::Test {
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // A timer's first update only starts its clock, so every check steps at least twice.
    void frames(int count, float delta = 0.25f)
    {
        for (int i = 0; i < count; ++i) scheduler->update(delta);
    }

    Scheduler* scheduler = Director::getInstance()->getScheduler();
    Journal journal;
};

struct PriorityCase {
    const char* name;
    std::vector<int> priorities;
    // Node indexes in the order their updates run.
    std::vector<int> order;
    friend void PrintTo(const PriorityCase& c, std::ostream* os) { *os << c.name; }
};

class NodeSchedulingPriorityTest : public NodeSchedulingTest, public ::testing::WithParamInterface<PriorityCase> {};

TEST_P(NodeSchedulingPriorityTest, UpdatesRunByPriorityThenRegistrationOnlyWhileRunning)
{
    Node* scene = Node::create();
    std::vector<std::string> expected;
    for (size_t i = 0; i < GetParam().priorities.size(); ++i) {
        ProbeNode* node = ProbeNode::create(&journal, std::to_string(i));
        scene->addChild(node);
        const int priority = GetParam().priorities[i];
        // Priority 0 goes through scheduleUpdate, so a case can mix the default with explicit
        // priorities. For {3, -2, 0} the updates run as node 1 (-2), node 2 (0), node 0 (3).
        if (priority == 0) {
            node->scheduleUpdate();
        } else {
            node->scheduleUpdateWithPriority(priority);
        }
    }
    for (int index : GetParam().order) expected.push_back(std::to_string(index) + " update");

    frames(2);
    EXPECT_TRUE(journal.empty()) << "scheduled paused while not running";
    scene->onEnter();
    // One frame is enough, since a per-frame update has no clock to start. The 0.5 differs from
    // the 0.25 of the paused frames, so lastDelta must come from this one.
    frames(1, 0.5f);
    EXPECT_EQ(expected, journal);
    auto* first = static_cast<ProbeNode*>(scene->getChildren().at(0));
    EXPECT_FLOAT_EQ(0.5f, first->lastDelta) << "update gets the frame time";
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeSchedulingPriorityTest,
                         ::testing::Values(PriorityCase{"mixedSigns", {3, -2, 0}, {1, 2, 0}},
                                           PriorityCase{"allDefault", {0, 0, 0}, {0, 1, 2}},
                                           PriorityCase{"equalPositive", {1, 1, -1}, {2, 0, 1}},
                                           PriorityCase{"descending", {9, 4, -4, -9}, {3, 2, 1, 0}}),
                         [](const ::testing::TestParamInfo<PriorityCase>& info) { return std::string(info.param.name); });

TEST_F(NodeSchedulingTest, TimersAndUpdateFollowTheSceneThroughExitAndEnter)
{
    Node* scene = Node::create();
    ProbeNode* node = ProbeNode::create(&journal, "n");
    scene->addChild(node);
    node->schedule(scheduleSelector(&ProbeNode::tick));
    node->scheduleUpdate();

    frames(3);
    EXPECT_TRUE(journal.empty()) << "registered paused before the scene runs";

    scene->onEnter();
    // Three frames give three updates but only two certain ticks, as the timer may spend its first
    // running frame on starting its clock.
    frames(3);
    const int ticks = countOf(journal, "n tick");
    const int updates = countOf(journal, "n update");
    EXPECT_EQ(3, updates);
    EXPECT_GE(ticks, 2) << "every frame once the clock started";
    EXPECT_FLOAT_EQ(0.25f, node->lastDelta);

    scene->onExit();
    frames(3);
    EXPECT_EQ(ticks, countOf(journal, "n tick")) << "paused with the scene";
    EXPECT_EQ(updates, countOf(journal, "n update"));

    scene->onEnter();
    // Two frames bring exactly two more ticks; a timer registered anew would spend the first on
    // its clock and bring only one.
    frames(2);
    EXPECT_EQ(ticks + 2, countOf(journal, "n tick")) << "resumed with the scene, the timer kept";
    EXPECT_EQ(updates + 2, countOf(journal, "n update"));
}

TEST_F(NodeSchedulingTest, SchedulingOnARunningNodeStartsAtOnce)
{
    ProbeNode* node = ProbeNode::create(&journal, "n");
    node->onEnter();
    node->schedule(scheduleSelector(&ProbeNode::tick));
    node->scheduleUpdate();
    frames(2);
    EXPECT_EQ(2, countOf(journal, "n update"));
    EXPECT_EQ(1, countOf(journal, "n tick")) << "the first frame starts the timer's clock";
}

// One operation on a node's callbacks and what must survive it. The three flags say whether a kind
// of callback still fires afterwards: the per-frame update, the member-function timer, and the
// keyed function registered straight on the scheduler.
struct UnscheduleCase {
    const char* name;
    std::function<void(ProbeNode*)> operation;
    bool updateKeeps;
    bool tickKeeps;
    bool keyedKeeps;
    friend void PrintTo(const UnscheduleCase& c, std::ostream* os) { *os << c.name; }
};

class NodeSchedulingUnscheduleTest : public NodeSchedulingTest,
                                     public ::testing::WithParamInterface<UnscheduleCase> {};

TEST_P(NodeSchedulingUnscheduleTest, RemovesWhatTheOperationNames)
{
    const UnscheduleCase& c = GetParam();
    ProbeNode* node = ProbeNode::create(&journal, "n");
    ProbeNode* bystander = ProbeNode::create(&journal, "other");
    node->onEnter();
    bystander->onEnter();
    node->schedule(scheduleSelector(&ProbeNode::tick));
    node->scheduleUpdate();
    bystander->schedule(scheduleSelector(&ProbeNode::tick));
    int keyed = 0;
    // Registered on the scheduler itself with the node as target, at interval 0 and not paused, so
    // unscheduleAllCallbacks and a change of scheduler must reach it too.
    scheduler->schedule([&keyed](float) { ++keyed; }, node, 0.0f, false, "keyed");
    // A warm-up that starts the timers' clocks. After it each frame brings one tick, so two frames
    // later a surviving callback counts exactly 2 and a removed one 0.
    frames(2);
    ASSERT_EQ(1, countOf(journal, "n tick"));
    ASSERT_EQ(1, keyed);

    journal.clear();
    keyed = 0;
    c.operation(node);
    frames(2);
    EXPECT_EQ(c.updateKeeps ? 2 : 0, countOf(journal, "n update"));
    EXPECT_EQ(c.tickKeeps ? 2 : 0, countOf(journal, "n tick"));
    EXPECT_EQ(c.keyedKeeps ? 2 : 0, keyed);
    EXPECT_EQ(2, countOf(journal, "other tick")) << "another node's timer is untouched";
}

// unscheduleUpdate takes off only the per-frame update. A different scheduler takes off
// everything, the keyed timer included, while setting the current one again must leave all of it
// running.
INSTANTIATE_TEST_SUITE_P(
    Cases, NodeSchedulingUnscheduleTest,
    ::testing::Values(UnscheduleCase{"unscheduleUpdate", [](ProbeNode* n) { n->unscheduleUpdate(); }, false, true, true},
                      UnscheduleCase{"unscheduleAllCallbacks", [](ProbeNode* n) { n->unscheduleAllCallbacks(); }, false,
                                     false, false},
                      UnscheduleCase{"setSchedulerDropsTimers",
                                     [](ProbeNode* n) {
                                         auto* other = new Scheduler();
                                         n->setScheduler(other);
                                         EXPECT_EQ(other, n->getScheduler());
                                         other->release();
                                     },
                                     false, false, false},
                      UnscheduleCase{"setSchedulerSameKeepsTimers",
                                     [](ProbeNode* n) { n->setScheduler(n->getScheduler()); }, true, true, true}),
    [](const ::testing::TestParamInfo<UnscheduleCase>& info) { return std::string(info.param.name); });

TEST_F(NodeSchedulingTest, ATimerMayUnscheduleEverythingFromItsOwnTick)
{
    ProbeNode* node = ProbeNode::create(&journal, "n");
    node->onEnter();
    node->schedule(scheduleSelector(&ProbeNode::tick));
    node->scheduleUpdate();
    node->onTick = [node] { node->unscheduleAllCallbacks(); };
    // Frame 1 runs the update and starts the clock, frame 2 runs the update and then the tick that
    // removes both, and frames 3 and 4 run nothing: two updates, one tick.
    frames(4);
    EXPECT_EQ(1, countOf(journal, "n tick"));
    EXPECT_EQ(2, countOf(journal, "n update")) << "updates run before timers, so the tick's frame still had one";
}

TEST_F(NodeSchedulingTest, ASetSchedulerTakesNewRegistrations)
{
    ProbeNode* node = ProbeNode::create(&journal, "n");
    node->onEnter();
    auto* other = new Scheduler();
    node->setScheduler(other);
    node->scheduleUpdate();
    frames(2);
    EXPECT_EQ(0, countOf(journal, "n update")) << "nothing on the director's scheduler";
    // frames() reaches only the director's scheduler, so this single call accounts for the one
    // update in the journal.
    other->update(0.25f);
    EXPECT_EQ(1, countOf(journal, "n update"));
    node->setScheduler(scheduler); // takes the node's update off `other` before it goes
    other->release();
}

} // namespace

} // namespace engine
