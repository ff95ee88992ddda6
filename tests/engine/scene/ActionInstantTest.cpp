/*
 * Checks the actions that do their work in a single step: changing visibility, calling a function
 * and removing a node from its parent. Two tables cover the visibility results and the classes
 * that clone and reverse give. Some tests step an action by hand, while others run it, alone or in
 * a sequence, through the manager that the node itself uses. That manager is not created here, so
 * each test's actions must be removed before the next test begins.
 */
#include "engine/scene/ActionInstant.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

namespace engine {

namespace {

// Drops the references held by the current autorelease pool. An object from create() that nothing
// else holds dies here, so pointers to it must not be used afterwards.
void drainPool()
{
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// A node that notes its destruction.
class WatchedNode : public Node {
public:
    static WatchedNode* create(bool* gone)
    {
        auto* node = new WatchedNode(gone);
        node->init();
        node->autorelease();
        return node;
    }
    // Writes through the caller's pointer, so the flag must outlive the node.
    ~WatchedNode() override { *_gone = true; }

private:
    explicit WatchedNode(bool* gone) : _gone(gone) {}

    bool* _gone;
};

// Runs actions through the action manager the nodes themselves use, so removal with clean-up reaches it.
class ActionInstantTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        node = Node::create();
        node->retain();
        // Borrowed from the node, not owned, which is why tear-down empties it but does not
        // release it.
        manager = node->getActionManager();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        // Runs first so that the manager lets go of actions and targets before the node and the
        // pool give up their references.
        manager->removeAllActions();
        node->release();
        drainPool();
    }
    void run(Action* action, Node* target) { manager->addAction(action, target, false); }

    Node* node = nullptr;
    ActionManager* manager = nullptr;
};

struct VisibilityCase {
    const char* name;
    bool visibleBefore;
    // A factory and not a finished action: the table is built during static initialisation, and an
    // autoreleased action stored in it would not survive the first clearing of the pool.
    std::function<ActionInstant*()> make;
    bool visibleAfter;
};

std::ostream& operator<<(std::ostream& out, const VisibilityCase& c)
{
    return out << c.name;
}

// Each action is tried from both starting states, so a Show or Hide that merely toggled would fail
// one of its two rows.
const VisibilityCase kVisibilityCases[] = {
    {"ShowHidden", false, [] { return Show::create(); }, true},
    {"ShowVisible", true, [] { return Show::create(); }, true},
    {"HideVisible", true, [] { return Hide::create(); }, false},
    {"HideHidden", false, [] { return Hide::create(); }, false},
    {"ToggleVisible", true, [] { return ToggleVisibility::create(); }, false},
    {"ToggleHidden", false, [] { return ToggleVisibility::create(); }, true},
};

// The class expected from clone() and from reverse(), compared by dynamic type.
struct TwinCase {
    const char* name;
    std::function<ActionInstant*()> make;
    const std::type_info* cloneType;
    const std::type_info* reverseType;
};

std::ostream& operator<<(std::ostream& out, const TwinCase& c)
{
    return out << c.name;
}

// Show and Hide reverse into each other; the other three reverse into their own class.
const TwinCase kTwinCases[] = {
    {"Show", [] { return Show::create(); }, &typeid(Show), &typeid(Hide)},
    {"Hide", [] { return Hide::create(); }, &typeid(Hide), &typeid(Show)},
    {"ToggleVisibility", [] { return ToggleVisibility::create(); }, &typeid(ToggleVisibility),
     &typeid(ToggleVisibility)},
    {"RemoveSelf", [] { return RemoveSelf::create(true); }, &typeid(RemoveSelf), &typeid(RemoveSelf)},
    {"CallFunc", [] { return CallFunc::create([] {}); }, &typeid(CallFunc), &typeid(CallFunc)},
};

} // namespace

class ActionInstantVisibilityTest : public ActionInstantTest, public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(ActionInstantVisibilityTest, OneStepSetsTheVisibility)
{
    node->setVisible(GetParam().visibleBefore);
    ActionInstant* action = GetParam().make();
    ASSERT_NE(action, nullptr);
    EXPECT_FLOAT_EQ(action->getDuration(), 0.0f);
    action->startWithTarget(node);
    // Starting alone must not finish the action; the work belongs to the step.
    EXPECT_FALSE(action->isDone());
    action->step(123.0f); // dt is ignored
    EXPECT_TRUE(action->isDone());
    EXPECT_EQ(node->isVisible(), GetParam().visibleAfter);
    action->startWithTarget(node); // a restart clears the done flag
    EXPECT_FALSE(action->isDone());
}

INSTANTIATE_TEST_SUITE_P(All, ActionInstantVisibilityTest, ::testing::ValuesIn(kVisibilityCases),
                         [](const ::testing::TestParamInfo<VisibilityCase>& info) {
                             // The row's name becomes part of the test's name, so it must be
                             // unique and hold only letters and digits.
                             return std::string(info.param.name);
                         });

class ActionInstantTwinTest : public ActionInstantTest, public ::testing::WithParamInterface<TwinCase> {};

TEST_P(ActionInstantTwinTest, CloneAndReverseAreNewActionsOfTheExpectedKind)
{
    ActionInstant* action = GetParam().make();
    FiniteTimeAction* copy = action->clone();
    FiniteTimeAction* backwards = action->reverse();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(backwards, nullptr);
    EXPECT_NE(copy, action);
    // Rules out answering the action itself, which the type check below would accept wherever the
    // reverse has the same class.
    EXPECT_NE(backwards, action);
    EXPECT_EQ(typeid(*copy), *GetParam().cloneType);
    EXPECT_EQ(typeid(*backwards), *GetParam().reverseType);
}

INSTANTIATE_TEST_SUITE_P(All, ActionInstantTwinTest, ::testing::ValuesIn(kTwinCases),
                         [](const ::testing::TestParamInfo<TwinCase>& info) { return std::string(info.param.name); });

TEST_F(ActionInstantTest, ToggleTwiceInASequenceLeavesTheVisibility)
{
    node->setVisible(true);
    // The sequence lasts 1 second in all, since both toggles have no duration; the closing nullptr
    // ends the argument list.
    run(Sequence::create(ToggleVisibility::create(), DelayTime::create(1), ToggleVisibility::create(), nullptr),
        node);
    // A zero update is enough to run the first toggle, as it takes no time.
    manager->update(0);
    EXPECT_FALSE(node->isVisible());
    // This single update finishes the delay and must also run the toggle behind it.
    manager->update(1);
    EXPECT_TRUE(node->isVisible());
}

TEST_F(ActionInstantTest, CallFuncCallsItsFunctionOnceAndItsCopiesCallTheSame)
{
    int calls = 0;
    CallFunc* call = CallFunc::create([&calls] { ++calls; });
    call->startWithTarget(node);
    call->step(0.5f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(call->isDone());
    CallFunc* copy = call->clone();
    CallFunc* backwards = call->reverse();
    copy->execute();
    backwards->execute();
    // One call from the step and one from each execute(). All three reach the same counter because
    // the lambda captures it by reference.
    EXPECT_EQ(calls, 3);
}

TEST_F(ActionInstantTest, CallFuncWithAnEmptyFunctionDoesNothing)
{
    // Calling an empty std::function throws std::bad_function_call, so both the step and execute()
    // have to check for it first.
    CallFunc* call = CallFunc::create(std::function<void()>());
    ASSERT_NE(call, nullptr);
    call->startWithTarget(node);
    call->step(0);
    EXPECT_TRUE(call->isDone());
    CallFunc* copy = call->clone();
    ASSERT_NE(copy, nullptr);
    copy->execute();
}

TEST_F(ActionInstantTest, CallFuncAfterADelayRunsOnceInTheStepThatReachesIt)
{
    int calls = 0;
    run(Sequence::create(DelayTime::create(1), CallFunc::create([&calls] { ++calls; }), nullptr), node);
    manager->update(0);
    // Stops just short of the delay's end; the next 0.1 brings the total to 1 and the call is due
    // in that same update.
    manager->update(0.9f);
    EXPECT_EQ(calls, 0);
    manager->update(0.1f);
    EXPECT_EQ(calls, 1);
    // The finished sequence has left the manager, so more time must not call the function again.
    manager->update(0.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(ActionInstantTest, CallFuncThatStopsItsOwnTargetFinishesItsCall)
{
    bool finished = false;
    // Starts at -1 so that a 0 afterwards proves the lambda set it.
    ssize_t leftDuringCall = -1;
    run(Sequence::create(CallFunc::create([this, &finished, &leftDuringCall] {
                             // Removes the very sequence that is running this lambda. The lines
                             // after it still use the captures, so the action must stay alive
                             // until the call returns.
                             node->stopAllActions();
                             leftDuringCall = manager->getNumberOfRunningActionsInTarget(node);
                             finished = true;
                         }),
                         DelayTime::create(1), nullptr),
        node);
    // A second, unrelated action shows that the stop clears everything on the node, not just the
    // sequence.
    run(DelayTime::create(1), node);
    manager->update(0);
    EXPECT_TRUE(finished);
    EXPECT_EQ(leftDuringCall, 0);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    // A further update checks that the manager keeps working after being changed in the middle of
    // its own update.
    manager->update(0.5f);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

TEST_F(ActionInstantTest, RemoveSelfWithCleanupAtTheEndOfASequenceReleasesTheNode)
{
    bool gone = false;
    Node* child = WatchedNode::create(&gone);
    node->addChild(child);
    run(Sequence::create(DelayTime::create(1), RemoveSelf::create(true), nullptr), child);
    // With the pool's references gone, the flag can only be set if both remaining holders let go.
    drainPool(); // the child is held by its parent and by the manager
    manager->update(0);
    manager->update(1);
    EXPECT_EQ(node->getChildrenCount(), 0);
    // Checked without draining the pool again, so the node must die within the update itself.
    EXPECT_TRUE(gone);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

TEST_F(ActionInstantTest, RemoveSelfWithoutCleanupLeavesTheOtherActionsRunning)
{
    for (bool cleanup : {true, false}) {
        Node* child = Node::create();
        // Keeps the child alive after its removal, so its parent and its action count can still be
        // read.
        child->retain();
        node->addChild(child);
        run(RemoveSelf::create(cleanup), child);
        run(MoveBy::create(5, Vec2(1, 0)), child);
        manager->update(0);
        EXPECT_EQ(child->getParent(), nullptr) << cleanup;
        // With clean-up the move goes too, leaving 0; without it only the finished RemoveSelf
        // goes, leaving 1.
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(child), cleanup ? 0 : 1) << cleanup;
        // Without clean-up the five-second move is still running and would carry over into the
        // next round.
        manager->removeAllActionsFromTarget(child);
        child->release();
    }
}

TEST_F(ActionInstantTest, RemoveSelfWithoutAParentJustFinishes)
{
    // The fixture's node was never added to a parent, so there is nothing to remove it from.
    RemoveSelf* remove = RemoveSelf::create(true);
    remove->startWithTarget(node);
    remove->step(0);
    EXPECT_TRUE(remove->isDone());
    EXPECT_EQ(node->getParent(), nullptr);
}

TEST_F(ActionInstantTest, InstantsWithoutATargetOnlyFinish)
{
    const std::vector<ActionInstant*> actions = {Show::create(), Hide::create(), ToggleVisibility::create(),
                                                 RemoveSelf::create(true)};
    for (ActionInstant* action : actions) {
        // With a null target the step has no node to change, but it must still mark the action
        // done, or a sequence would wait on it.
        action->startWithTarget(nullptr);
        action->step(0);
        EXPECT_TRUE(action->isDone());
    }
}

} // namespace engine
