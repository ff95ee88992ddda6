/*
 * Drives an action manager through update() and checks which actions step, in what order, and when
 * actions and their target nodes are released. Probe actions and nodes append lines to a journal
 * owned by the fixture, and the tests compare that journal, or the step lines filtered from it,
 * with expected lists. Probes start with a reference held by the autorelease pool, so destruction
 * lines show the manager's own releases once drainPool() has dropped it. Hooks on a probe action
 * call back into the manager from inside a step or stop, which exercises removing, adding and
 * pausing in the middle of an update.
 */
#include "engine/scene/ActionManager.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Scheduler.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace engine {

namespace {

using Journal = std::vector<std::string>;

// An interval action that writes its steps, stop and destruction to a journal and can run a hook
// inside its step, before the base step touches the action again.
class ProbeAction : public ActionInterval {
public:
    // The pool owns the returned action until the next drain. To live longer it must be retained,
    // as addAction does for a valid target.
    static ProbeAction* create(Journal* journal, std::string name, float duration)
    {
        auto* action = new ProbeAction(journal, std::move(name));
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }
    // The journal must still exist here, so the fixture lets go of its probes in TearDown, before
    // its own members are destroyed.
    ~ProbeAction() override { _journal->push_back(_name + " gone"); }

    // Brackets the hook and the base step with two lines, so whatever the hook destroys appears
    // between them: "a step", "b gone", "a stepped". The name is read again after the hook, so the
    // action has to stay alive through its whole step even when the hook removes it.
    void step(float dt) override
    {
        _journal->push_back(_name + " step");
        if (onStep) onStep(this);
        ActionInterval::step(dt);
        _journal->push_back(_name + " stepped");
    }
    void stop() override
    {
        _journal->push_back(_name + " stop");
        // Runs before the base stop clears the target, so a hook still sees the action in its
        // started state.
        if (onStop) onStop(this);
        ActionInterval::stop();
    }
    const std::string& name() const { return _name; }

    // Empty unless a test sets it, and then skipped. It runs again on every later step, so a hook
    // meant to act once needs its own flag.
    std::function<void(ProbeAction*)> onStep;
    std::function<void(ProbeAction*)> onStop;

private:
    ProbeAction(Journal* journal, std::string name) : _journal(journal), _name(std::move(name)) {}

    // Borrowed from the fixture; it must outlive the action, whose destructor still writes to it.
    Journal* _journal;
    std::string _name;
};

// A node that notes its destruction.
class ProbeNode : public Node {
public:
    // Leaves the node with a single reference, held by the pool. A drain destroys it unless the
    // fixture or the manager has retained it.
    static ProbeNode* create(Journal* journal, std::string name)
    {
        auto* node = new ProbeNode(journal, std::move(name));
        node->init();
        node->autorelease();
        return node;
    }
    ~ProbeNode() override { _journal->push_back(_name + " node gone"); }

private:
    ProbeNode(Journal* journal, std::string name) : _journal(journal), _name(std::move(name)) {}

    Journal* _journal;
    std::string _name;
};

// Drops the references left by autorelease, so that later reference counts show just the lasting
// owners and a removed probe is destroyed at once rather than at the end of the test.
void drainPool()
{
    PoolManager::getInstance()->getCurrentPool()->clear();
}

class ActionManagerTest : public ::testing::Test {
protected:
    // The fixture owns the one reference that comes with new and gives it back in TearDown.
    void SetUp() override { manager = new ActionManager(); }
    // Releases the manager, then the held nodes, then the pooled objects, all while the journal is
    // still alive to take their "gone" lines. The manager is null here when a test has already
    // released it.
    void TearDown() override
    {
        if (manager != nullptr) manager->release();
        held.clear();
        drainPool();
    }

    // A node the test holds (one reference) once the pool is drained.
    ProbeNode* node(const std::string& name)
    {
        ProbeNode* created = ProbeNode::create(&journal, name);
        held.pushBack(created);
        return created;
    }
    // The default of 10 seconds is far longer than the 0.1 second updates used here, so an action
    // ends by itself only if a test passes a shorter duration.
    ProbeAction* action(const std::string& name, float duration = 10.0f)
    {
        return ProbeAction::create(&journal, name, duration);
    }
    // Returns a borrowed pointer. After a drain the manager holds the last reference, so the
    // pointer dangles once the action is removed or finished.
    ProbeAction* run(const std::string& name, Node* target, bool paused = false, float duration = 10.0f)
    {
        ProbeAction* created = action(name, duration);
        manager->addAction(created, target, paused);
        return created;
    }
    // Journal lines with the given ending, without it, in order.
    std::vector<std::string> linesEndingWith(const std::string& ending) const
    {
        std::vector<std::string> found;
        for (const std::string& line : journal) {
            // Compares the tail of the line and needs at least one character before it. For "a
            // step" and " step" the comparison starts at 6 - 5 = 1 and leaves "a". "a stepped" has
            // a different tail, so one step is not counted twice.
            if (line.size() > ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0) {
                found.push_back(line.substr(0, line.size() - ending.size()));
            }
        }
        return found;
    }
    std::vector<std::string> steps() const { return linesEndingWith(" step"); }
    // Steps of one update, with the journal emptied first.
    std::vector<std::string> stepsOfOneUpdate(float dt = 0.1f)
    {
        // Drops lines from the set-up and earlier updates. The lines of this update stay in the
        // journal afterwards, so a test can go on to look for " gone" or " stop" in them.
        journal.clear();
        manager->update(dt);
        return steps();
    }

    Journal journal;
    ActionManager* manager = nullptr;
    // Retains its nodes, which adds one to each count a test expects until the vector is cleared
    // or the node erased.
    Vector<Node*> held;
};

using Names = std::vector<std::string>;

} // namespace

// Each call passes one valid argument and one null. The action must stay without a target, and the
// target must not gain a third reference from an entry made for nothing.
TEST_F(ActionManagerTest, NullActionOrTargetIsIgnored)
{
    Node* target = node("n");
    ProbeAction* a = action("a");
    manager->addAction(nullptr, target, false);
    manager->addAction(a, nullptr, false);
    EXPECT_EQ(a->getTarget(), nullptr);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    EXPECT_EQ(target->getReferenceCount(), 2u); // held + pool
    EXPECT_TRUE(stepsOfOneUpdate().empty());
}

TEST_F(ActionManagerTest, AddedActionIsStartedAndRetainedWithItsTarget)
{
    Node* target = node("n");
    ProbeAction* a = run("a", target);
    drainPool();
    EXPECT_EQ(a->getTarget(), target);
    EXPECT_EQ(a->getOriginalTarget(), target);
    // The pool's reference is gone, so the one left is the manager's. The target has two: the
    // fixture's and that of the manager's entry.
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(target->getReferenceCount(), 2u);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(target), 1);
    EXPECT_EQ(stepsOfOneUpdate(), Names{"a"});
}

TEST_F(ActionManagerTest, FinishedActionIsStoppedThenReleasedAndItsEntryDropped)
{
    Node* target = node("n");
    run("a", target, false, 0.5f);
    drainPool();
    // The first step of an interval discards its dt, so it takes two updates of 0.5 to finish a
    // duration of 0.5: elapsed time is 0 after the first and 0.5 after the second.
    manager->update(0.5f);
    manager->update(0.5f);
    EXPECT_EQ(journal, (Names{"a step", "a stepped", "a step", "a stepped", "a stop", "a gone"}));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    EXPECT_EQ(target->getReferenceCount(), 1u);
}

TEST_F(ActionManagerTest, ActionRemovedByItsOwnStopIsReleasedOnce)
{
    Node* target = node("n");
    ProbeAction* a = run("a", target, false, 0.0f);
    // The manager is about to drop the finished action itself when this hook removes it first. A
    // second release would show up as a broken count or another "a gone". With zero duration the
    // action finishes in its first step, so one update is enough.
    a->onStop = [this](ProbeAction* self) { manager->removeAction(self); };
    drainPool();
    manager->update(0.1f);
    EXPECT_EQ(journal, (Names{"a step", "a stepped", "a stop", "a gone"}));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    EXPECT_EQ(target->getReferenceCount(), 1u);
}

TEST_F(ActionManagerTest, StepsFollowTheFilingOrderOfTargetsThenOfActions)
{
    Node* n1 = node("n1");
    Node* n2 = node("n2");
    Node* n3 = node("n3");
    run("a", n2);
    run("b", n1);
    run("c", n2);
    run("d", n3);
    // Targets take their place when their first action is added: n2, then n1, then n3. The later
    // "c" joins the existing entry of n2 and so steps right after "a", before "b".
    EXPECT_EQ(stepsOfOneUpdate(), (Names{"a", "c", "b", "d"}));
    // A target that lost its entry is filed again at the end.
    manager->removeAllActionsFromTarget(n1);
    // Removing its last action dropped the entry of n1, so this call creates a new one behind n3,
    // and "e" steps after "d".
    run("e", n1);
    EXPECT_EQ(stepsOfOneUpdate(), (Names{"a", "c", "d", "e"}));
}

TEST_F(ActionManagerTest, PausedTargetKeepsItsActionsWithoutSteppingThem)
{
    Node* target = node("n");
    // The paused argument counts when the target gets its entry. For a target already filed, as
    // with "b" below, pauseTarget and resumeTarget are what change the state.
    ProbeAction* a = run("a", target, true);
    EXPECT_EQ(a->getTarget(), target); // started although paused
    EXPECT_TRUE(stepsOfOneUpdate().empty());
    run("b", target, false); // the entry stays paused
    EXPECT_TRUE(stepsOfOneUpdate().empty());
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(target), 2);
    manager->resumeTarget(target);
    EXPECT_EQ(stepsOfOneUpdate(), (Names{"a", "b"}));
    manager->pauseTarget(target);
    EXPECT_TRUE(stepsOfOneUpdate().empty());
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(target), 2);
}

TEST_F(ActionManagerTest, PausingATargetDuringItsTurnFinishesThatPass)
{
    Node* target = node("n");
    ProbeAction* a = run("a", target);
    run("b", target);
    // The pause is looked at before a target's turn, not between its actions. "b" therefore still
    // steps in the update where "a" pauses their target, and neither steps in the next one.
    a->onStep = [this](ProbeAction* self) { manager->pauseTarget(self->getTarget()); };
    EXPECT_EQ(stepsOfOneUpdate(), (Names{"a", "b"}));
    EXPECT_TRUE(stepsOfOneUpdate().empty());
}

TEST_F(ActionManagerTest, PauseAllReturnsOnlyRunningTargetsAndResumeRestoresExactlyThem)
{
    Node* n1 = node("n1");
    Node* n2 = node("n2");
    Node* n3 = node("n3");
    run("a", n1, true);
    run("b", n2);
    run("c", n3);
    // n1 was paused before the call, so it is not in the result. Resuming the returned list leaves
    // it paused, which is why "a" is absent from the steps at the end.
    Vector<Node*> paused = manager->pauseAllRunningActions();
    ASSERT_EQ(paused.size(), 2);
    EXPECT_EQ(paused.at(0), n2);
    EXPECT_EQ(paused.at(1), n3);
    EXPECT_TRUE(stepsOfOneUpdate().empty());
    manager->resumeTargets(paused);
    EXPECT_EQ(stepsOfOneUpdate(), (Names{"b", "c"}));
}

TEST_F(ActionManagerTest, CountsAreOfActionsAndTagsNotOfTargets)
{
    Node* n1 = node("n1");
    Node* n2 = node("n2");
    Node* unknown = node("unknown");
    run("a", n1)->setTag(7);
    run("b", n1)->setTag(7);
    ProbeAction* c = run("c", n1);
    c->setTag(8);
    ProbeAction* d = run("d", n2);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 4);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n1), 3);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(unknown), 0);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(nullptr), 0);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTargetByTag(n1, 7), 2);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTargetByTag(n1, 9), 0);
    // -1 is the tag of an action that was never given one, so it matches "d" like any other tag
    // value.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTargetByTag(n2, -1), 1);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTargetByTag(unknown, -1), 0);
    EXPECT_EQ(manager->getActionByTag(8, n1), c);
    EXPECT_EQ(manager->getActionByTag(-1, n2), d);
    EXPECT_EQ(manager->getActionByTag(9, n1), nullptr);
    EXPECT_EQ(manager->getActionByTag(7, unknown), nullptr);
    // Nothing stops the same action from being filed twice.
    manager->addAction(d, n2, false);
    // The second filing of "d" counts as a further action: 1 becomes 2 for n2, and the total goes
    // from 4 to 5.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n2), 2);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 5);
}

// One row of the removal table. tags[i] and flags[i] belong to the i-th of the actions a, b, c and
// d, so both lists need four entries. remaining names the survivors in stepping order.
struct RemovalCase {
    const char* name;
    std::vector<int> tags;
    std::vector<unsigned int> flags;
    std::function<void(ActionManager*, Node*)> remove;
    Names remaining;
};

// Lets GoogleTest print the case name in its messages instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const RemovalCase& c)
{
    return out << c.name;
}

class ActionManagerRemovalTest : public ActionManagerTest, public ::testing::WithParamInterface<RemovalCase> {};

// Files four actions on one target, runs the removal of the case, then checks the count, the steps
// of one update and the references on the target.
TEST_P(ActionManagerRemovalTest, RemovesTheMatchingActionsWithoutStoppingThem)
{
    const RemovalCase& c = GetParam();
    Node* target = node("n");
    const Names names{"a", "b", "c", "d"};
    for (size_t i = 0; i < names.size(); ++i) {
        ProbeAction* created = run(names[i], target);
        created->setTag(c.tags[i]);
        created->setFlags(c.flags[i]);
    }
    drainPool();
    // Starts the journal afresh, so the check for " stop" covers what the removal call writes.
    journal.clear();
    c.remove(manager, target);
    EXPECT_TRUE(linesEndingWith(" stop").empty());
    EXPECT_EQ(static_cast<size_t>(manager->getNumberOfRunningActionsInTarget(target)), c.remaining.size());
    EXPECT_EQ(stepsOfOneUpdate(), c.remaining);
    // An emptied entry is dropped and releases the target.
    EXPECT_EQ(target->getReferenceCount(), c.remaining.empty() ? 1u : 2u);
}

// With tags 7, 7, 8, 7, "a" and "b" match side by side; a loop that moved on after erasing "a"
// would pass over "b". Flags match when they share a bit with the mask: mask 1 hits flags 1 and 3
// but not 2 or 0, mask 3 hits 1, 2 and 3 but not 4, and mask 0 shares no bit with any value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionManagerRemovalTest,
    ::testing::Values(
        RemovalCase{"ByTagRemovesOnlyTheFirst", {7, 7, 8, 7}, {0, 0, 0, 0},
                    [](ActionManager* m, Node* n) { m->removeActionByTag(7, n); }, {"b", "c", "d"}},
        RemovalCase{"AllByTagRemovesNeighbours", {7, 7, 8, 7}, {0, 0, 0, 0},
                    [](ActionManager* m, Node* n) { m->removeAllActionsByTag(7, n); }, {"c"}},
        RemovalCase{"AllByTagMatchesUntagged", {-1, 3, -1, -1}, {0, 0, 0, 0},
                    [](ActionManager* m, Node* n) { m->removeAllActionsByTag(-1, n); }, {"b"}},
        RemovalCase{"AllByTagCanEmptyTheTarget", {5, 5, 5, 5}, {0, 0, 0, 0},
                    [](ActionManager* m, Node* n) { m->removeAllActionsByTag(5, n); }, {}},
        RemovalCase{"UnknownTagRemovesNothing", {1, 2, 3, 4}, {0, 0, 0, 0},
                    [](ActionManager* m, Node* n) { m->removeAllActionsByTag(9, n); }, {"a", "b", "c", "d"}},
        RemovalCase{"FlagsSharingABit", {0, 0, 0, 0}, {1, 2, 3, 0},
                    [](ActionManager* m, Node* n) { m->removeActionsByFlags(1, n); }, {"b", "d"}},
        RemovalCase{"FlagsSharingAnyOfTwoBits", {0, 0, 0, 0}, {1, 2, 3, 4},
                    [](ActionManager* m, Node* n) { m->removeActionsByFlags(3, n); }, {"d"}},
        RemovalCase{"ZeroFlagsRemoveNothing", {0, 0, 0, 0}, {0, 1, 2, 3},
                    [](ActionManager* m, Node* n) { m->removeActionsByFlags(0, n); }, {"a", "b", "c", "d"}},
        RemovalCase{"AllFromTarget", {0, 0, 0, 0}, {0, 0, 0, 0},
                    [](ActionManager* m, Node* n) { m->removeAllActionsFromTarget(n); }, {}},
        RemovalCase{"NullTargetRemovesNothing", {7, 7, 7, 7}, {1, 1, 1, 1},
                    [](ActionManager* m, Node*) {
                        // All four actions carry tag 7 and flag 1, so they would match if the
                        // target were valid. The null target alone is what keeps them.
                        m->removeActionByTag(7, nullptr);
                        m->removeAllActionsByTag(7, nullptr);
                        m->removeActionsByFlags(1, nullptr);
                        m->removeAllActionsFromTarget(nullptr);
                        m->removeAction(nullptr);
                    },
                    {"a", "b", "c", "d"}}),
    [](const ::testing::TestParamInfo<RemovalCase>& info) { return info.param.name; });

TEST_F(ActionManagerTest, RemovalsMatchTheOriginalTargetButLookupsDoNot)
{
    Node* n1 = node("n1");
    Node* n2 = node("n2");
    ProbeAction* a = run("a", n1);
    a->setTag(4);
    a->setFlags(1);
    // The action stays filed under n1 while its original target now says n2. The three removals
    // under n1 then pass it over, although tag and flags match, whereas the lookups below go by
    // the entry and still find it.
    a->setOriginalTarget(n2);
    manager->removeActionByTag(4, n1);
    manager->removeAllActionsByTag(4, n1);
    manager->removeActionsByFlags(1, n1);
    manager->removeAction(a); // looked up under n2, which has no entry
    EXPECT_EQ(manager->getActionByTag(4, n1), a);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTargetByTag(n1, 4), 1);
    // A stopped action is still found under its original target.
    a->setOriginalTarget(n1);
    // Stopping clears the current target. The removal still works because it finds the entry
    // through the original target, which stop leaves in place.
    a->stop();
    manager->removeAction(a);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n1), 0);
}

// One row of the table for removals made inside a step. remover is the action whose hook removes
// the victims. firstPass lists the steps of that same update and secondPass those of the next,
// both without the "z" that the test appends.
struct StepRemovalCase {
    const char* name;
    std::string remover;
    Names victims;
    Names firstPass;
    Names secondPass;
};

std::ostream& operator<<(std::ostream& out, const StepRemovalCase& c)
{
    return out << c.name;
}

class ActionManagerStepRemovalTest : public ActionManagerTest,
                                     public ::testing::WithParamInterface<StepRemovalCase> {};

// The hook changes the list while the manager is walking through it. The second target with its
// action "z" shows that the walk also goes on to later targets.
TEST_P(ActionManagerStepRemovalTest, RemovingDuringAStepSkipsNoOtherAction)
{
    const StepRemovalCase& c = GetParam();
    Node* target = node("n");
    Node* later = node("later");
    std::vector<ProbeAction*> actions;
    for (const char* name : {"a", "b", "c"}) actions.push_back(run(name, target));
    run("z", later);
    drainPool();
    // The hook stays on the remover, which may step again in the second update. Without this flag
    // it would then read the names of victims that are already destroyed.
    bool fired = false;
    for (ProbeAction* remover : actions) {
        if (remover->name() != c.remover) continue;
        // Captures the flag and the case by reference, which works because both updates run inside
        // this test. The list of actions is copied into the hook.
        remover->onStep = [this, &fired, &c, actions](ProbeAction*) {
            if (fired) return;
            fired = true;
            // Chosen before removing: a removed action may be gone at once.
            std::vector<ProbeAction*> doomed;
            for (ProbeAction* victim : actions) {
                if (std::find(c.victims.begin(), c.victims.end(), victim->name()) != c.victims.end()) {
                    doomed.push_back(victim);
                }
            }
            for (ProbeAction* victim : doomed) manager->removeAction(victim);
        };
    }
    Names first = c.firstPass;
    first.push_back("z");
    EXPECT_EQ(stepsOfOneUpdate(), first);
    // Still reads the journal of the first update. After the drain the manager held the last
    // reference to each action, so each victim must have been destroyed by then, including a
    // remover that removed itself.
    Names removed = linesEndingWith(" gone");
    EXPECT_EQ(removed.size(), c.victims.size());
    Names second = c.secondPass;
    second.push_back("z");
    EXPECT_EQ(stepsOfOneUpdate(), second);
}

// Removing "a" while "b" runs moves "c" from index 2 to 1, yet "c" must still step in that pass.
// Removing "c" before its turn means it does not step at all, so that pass is just "a", "b". When
// the last action removes all three, the next pass has nothing left but "z".
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionManagerStepRemovalTest,
    ::testing::Values(StepRemovalCase{"BeforeTheCurrent", "b", {"a"}, {"a", "b", "c"}, {"b", "c"}},
                      StepRemovalCase{"TheCurrentItself", "b", {"b"}, {"a", "b", "c"}, {"a", "c"}},
                      StepRemovalCase{"AfterTheCurrent", "b", {"c"}, {"a", "b"}, {"a", "b"}},
                      StepRemovalCase{"FirstRemovesItself", "a", {"a"}, {"a", "b", "c"}, {"b", "c"}},
                      StepRemovalCase{"LastRemovesAll", "c", {"a", "b", "c"}, {"a", "b", "c"}, {}}),
    [](const ::testing::TestParamInfo<StepRemovalCase>& info) { return info.param.name; });

TEST_F(ActionManagerTest, StepThatStopsAllActionsFinishesSafely)
{
    Node* n1 = node("n1");
    Node* n2 = node("n2");
    Node* n3 = node("n3");
    ProbeAction* a = run("a", n1);
    run("b", n1);
    run("c", n2);
    run("d", n3);
    // The manager holds the only references to the nodes and the actions.
    held.clear();
    drainPool();
    journal.clear();
    // Everything except the running action and its target is destroyed inside this call, so those
    // lines fall between "a step" and "a stepped". "a" and n1 follow once the step has returned.
    a->onStep = [this](ProbeAction* self) {
        manager->removeAllActions();
        // The running action and its target outlive the removal until the turn ends.
        EXPECT_EQ(self->getTarget()->getReferenceCount(), 1u);
        EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    };
    manager->update(0.1f);
    EXPECT_EQ(journal, (Names{"a step", "b gone", "c gone", "n2 node gone", "d gone", "n3 node gone", "a stepped",
                              "a gone", "n1 node gone"}));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    EXPECT_TRUE(stepsOfOneUpdate().empty());
    // The manager is still usable and files a new target normally.
    Node* fresh = node("fresh");
    run("e", fresh);
    EXPECT_EQ(stepsOfOneUpdate(), Names{"e"});
}

TEST_F(ActionManagerTest, StepThatStopsItsOwnTargetLetsOtherTargetsRun)
{
    Node* n1 = node("n1");
    Node* n2 = node("n2");
    ProbeAction* a = run("a", n1);
    run("b", n1);
    run("c", n2);
    drainPool();
    journal.clear();
    // "b" is destroyed before its turn and so does not step. "a" is kept until its step has
    // returned, and then n2 gets its turn as usual.
    a->onStep = [this](ProbeAction* self) { manager->removeAllActionsFromTarget(self->getTarget()); };
    manager->update(0.1f);
    EXPECT_EQ(journal, (Names{"a step", "b gone", "a stepped", "a gone", "c step", "c stepped"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(n1), 0);
    EXPECT_EQ(n1->getReferenceCount(), 1u);
}

TEST_F(ActionManagerTest, TargetDroppedByEverythingElseDuringItsStepLivesUntilItsTurnEnds)
{
    Node* target = node("n");
    ProbeAction* a = run("a", target);
    drainPool();
    journal.clear();
    a->onStep = [this](ProbeAction* self) {
        Node* own = self->getTarget();
        manager->removeAllActionsFromTarget(own);
        // With the entry and the fixture's reference both gone, the single reference counted below
        // is the one that keeps the node alive for the rest of its turn. The action is released
        // before the node.
        held.eraseObject(own); // like a node leaving its parent with clean-up
        EXPECT_EQ(own->getReferenceCount(), 1u);
    };
    manager->update(0.1f);
    EXPECT_EQ(journal, (Names{"a step", "a stepped", "a gone", "n node gone"}));
}

TEST_F(ActionManagerTest, TargetHeldOnlyByTheManagerIsReleasedAtTheEndOfItsTurn)
{
    Node* running = node("running");
    Node* paused = node("paused");
    run("a", running);
    run("b", paused, true);
    // Leaves the manager's entries as the last owners of both nodes once the pool is drained. The
    // update then drops such a node with its actions, even though the actions have not finished.
    held.clear();
    drainPool();
    journal.clear();
    manager->update(0.1f);
    // Released without being stopped, paused or not.
    EXPECT_EQ(journal, (Names{"a step", "a stepped", "a gone", "running node gone", "b gone", "paused node gone"}));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

TEST_F(ActionManagerTest, ActionsAddedDuringAStepRunNowUnlessTheirTargetWasPassed)
{
    Node* n1 = node("n1");
    Node* n2 = node("n2");
    Node* n3 = node("n3");
    ProbeAction* a = run("a", n1);
    ProbeAction* b = run("b", n2);
    bool aFired = false;
    bool bFired = false;
    // First update: "x" joins the target being processed and steps next, and "y" on n3 comes after
    // n2. "z" is added to n1 when its turn is over, so it waits for the second update and steps
    // there after "x".
    a->onStep = [&, n1, n3](ProbeAction*) {
        // Without this flag every update would add another "x" and "y", and the expected list for
        // the second update would not hold.
        if (aFired) return;
        aFired = true;
        run("x", n1); // the target being processed
        run("y", n3); // a new target, filed at the end
    };
    b->onStep = [&, n1](ProbeAction*) {
        if (bFired) return;
        bFired = true;
        run("z", n1); // a target already passed
    };
    EXPECT_EQ(stepsOfOneUpdate(), (Names{"a", "x", "b", "y"}));
    EXPECT_EQ(stepsOfOneUpdate(), (Names{"a", "x", "z", "b", "y"}));
}

TEST_F(ActionManagerTest, ActionRunAfterStoppingAllOfItsTargetRunsInTheSamePass)
{
    Node* target = node("n");
    // Puts "a" in second place. When its hook empties the target and adds "x", the new action is
    // the first in the list, so continuing from the old position would pass over it.
    run("p", target);
    ProbeAction* a = run("a", target);
    bool fired = false;
    a->onStep = [&](ProbeAction* self) {
        if (fired) return;
        fired = true;
        Node* own = self->getTarget();
        manager->removeAllActionsFromTarget(own);
        run("x", own);
    };
    EXPECT_EQ(stepsOfOneUpdate(), (Names{"p", "a", "x"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(target), 1);
    EXPECT_EQ(stepsOfOneUpdate(), Names{"x"});
}

TEST_F(ActionManagerTest, SchedulerRunsTheManagerBeforeOtherUpdatesAtTheLowestPriority)
{
    auto* scheduler = new Scheduler();
    int other = 0;
    // Registered first and with a low priority, yet it must run second: the manager's INT_MIN is
    // lower than -1000, and lower values go first. The text ends in " step" so that steps() picks
    // it up as "other".
    scheduler->schedulePerFrame([this](float) { journal.push_back("other step"); }, &other, -1000, false);
    scheduler->scheduleUpdate(manager, INT_MIN, false);
    run("a", node("n"));
    journal.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(steps(), (Names{"a", "other"}));
    scheduler->release();
}

TEST_F(ActionManagerTest, DestroyingTheManagerReleasesEverythingWithoutStopping)
{
    Node* n1 = node("n1");
    Node* n2 = node("n2");
    run("a", n1);
    run("b", n2);
    drainPool();
    journal.clear();
    // Drops the last reference. The actions are destroyed without a " stop" line, while the nodes
    // live on with the fixture's reference.
    manager->release();
    // Keeps TearDown from releasing the manager a second time.
    manager = nullptr;
    EXPECT_EQ(journal, (Names{"a gone", "b gone"}));
    EXPECT_EQ(n1->getReferenceCount(), 1u);
    EXPECT_EQ(n2->getReferenceCount(), 1u);
}

TEST_F(ActionManagerTest, ManyTargetsComingAndGoingKeepTheirOrder)
{
    std::vector<Node*> nodes;
    for (int i = 0; i < 8; ++i) {
        nodes.push_back(node("n" + std::to_string(i)));
        run("a" + std::to_string(i), nodes.back());
    }
    // Leaves the targets 1, 3, 5. Filing 0 and 2 again gives 1, 3, 5, 0, 2, and dropping 3 gives
    // 1, 5, 0, 2, which is the order of the steps expected below. Removal must not reorder the
    // targets that stay.
    for (size_t i : {0, 2, 4, 6, 7}) manager->removeAllActionsFromTarget(nodes[i]);
    run("b0", nodes[0]);
    run("b2", nodes[2]);
    manager->removeAllActionsFromTarget(nodes[3]);
    EXPECT_EQ(stepsOfOneUpdate(), (Names{"a1", "a5", "b0", "b2"}));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 4);
}

} // namespace engine
