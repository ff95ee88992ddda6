/*
 * Checks how components live on a node: adding and removing them by name, the callbacks they
 * receive, the per-frame update, and what happens when an update removes components or the node
 * itself. Probe components and a counting node write to one shared journal, and comparing it with
 * an expected list asserts the order of callbacks and destructions. Frames are produced by calling
 * the director's scheduler by hand. Several tests clear the autorelease pool first, so that the
 * container or the scene holds the last reference and destruction can be observed.
 */
#include "engine/scene/Component.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "engine/scene/ComponentContainer.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace engine {

namespace {

using Journal = std::vector<std::string>;

// Writes every notification, with whether its owner is set, to a journal; hooks run inside update.
class ProbeComponent : public Component {
public:
    // The component keeps a bare pointer to the journal and writes through it even while being
    // destroyed, so the journal has to outlive the component.
    static ProbeComponent* create(Journal* journal, const std::string& name)
    {
        ProbeComponent* component = createAndInit<ProbeComponent>();
        component->_journal = journal;
        component->setName(name);
        return component;
    }
    ~ProbeComponent() override { note("gone"); }

    // Whatever the hook causes is journalled between "update" and "updated". The second note still
    // uses the members, so a component removed by its own hook must stay alive until this returns.
    void update(float delta) override
    {
        lastDelta = delta;
        note("update");
        if (onUpdate) onUpdate();
        note("updated");
    }
    void onEnter() override { note("enter"); }
    void onExit() override { note("exit"); }
    void onAdd() override { note("add"); }
    void onRemove() override { note("remove"); }

    float lastDelta = 0.0f;
    std::function<void()> onUpdate;

private:
    void note(const std::string& what)
    {
        // With the name a, note("add") writes "a add owned" while an owner is set and "a add"
        // otherwise, so each entry also records whether the component was attached at that moment.
        _journal->push_back(getName() + " " + what + (getOwner() != nullptr ? " owned" : ""));
    }

    Journal* _journal = nullptr;
};

// Counts its per-frame updates and notes its destruction.
class CountingNode : public Node {
public:
    static CountingNode* create(Journal* journal)
    {
        CountingNode* node = createAndInit<CountingNode>();
        node->_journal = journal;
        return node;
    }
    // A derived destructor runs before the base one, so "node gone" precedes the entries
    // components write while Node itself is torn down.
    ~CountingNode() override { _journal->push_back("node gone"); }

    void update(float delta) override
    {
        ++updates;
        // The base update passes the frame on to the components. Without this call the counter
        // would rise but no probe would be updated.
        Node::update(delta);
    }

    int updates = 0;

private:
    Journal* _journal = nullptr;
};

// Only whole entries match: "p update" counts neither "p update owned" nor "p updated".
int countOf(const Journal& journal, const std::string& entry)
{
    int count = 0;
    for (const std::string& line : journal) count += line == entry ? 1 : 0;
    return count;
}

class ComponentTest : public ::testing::Test {
protected:
    // Emptying the pool here destroys leftover probes and nodes while the journal they write to
    // still exists.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Each round is one scheduler step with the given delta. No real time passes.
    void frames(int count, float delta = 0.25f)
    {
        for (int i = 0; i < count; ++i) Director::getInstance()->getScheduler()->update(delta);
    }

    Journal journal;
};

TEST_F(ComponentTest, ABaseComponentStartsEnabledUnnamedAndDetached)
{
    Component* component = Component::create();
    ASSERT_NE(nullptr, component);
    EXPECT_TRUE(component->isEnabled());
    EXPECT_EQ("", component->getName());
    EXPECT_EQ(nullptr, component->getOwner());
    EXPECT_TRUE(component->serialize(nullptr));
    component->setEnabled(false);
    EXPECT_FALSE(component->isEnabled());
}

TEST_F(ComponentTest, AddGetAndRemoveByName)
{
    CountingNode* node = CountingNode::create(&journal);
    ProbeComponent* a = ProbeComponent::create(&journal, "a");
    ProbeComponent* b = ProbeComponent::create(&journal, "b");
    // Shares its name with the first probe, to show that a name can be held by one component at a
    // time.
    ProbeComponent* otherA = ProbeComponent::create(&journal, "a");

    EXPECT_TRUE(node->addComponent(a));
    EXPECT_TRUE(node->addComponent(b));
    EXPECT_FALSE(node->addComponent(otherA)) << "the name is taken";
    EXPECT_FALSE(node->addComponent(nullptr));
    EXPECT_EQ(a, node->getComponent("a")) << "the first stays";
    EXPECT_EQ(node, a->getOwner());
    EXPECT_EQ(nullptr, otherA->getOwner());
    EXPECT_EQ(b, node->getComponent("b"));
    EXPECT_EQ(nullptr, node->getComponent("c"));
    // The refused probe leaves no entry, so a failed add does not call onAdd.
    EXPECT_EQ((Journal{"a add owned", "b add owned"}), journal) << "onAdd runs with the owner set";

    journal.clear();
    EXPECT_TRUE(node->removeComponent("a"));
    EXPECT_FALSE(node->removeComponent("a"));
    EXPECT_EQ(nullptr, node->getComponent("a"));
    EXPECT_EQ(nullptr, a->getOwner());
    EXPECT_TRUE(node->removeComponent(b));
    // This probe was never added, so removal by pointer answers false and no onRemove follows.
    EXPECT_FALSE(node->removeComponent(otherA));
    // The cast selects the overload that takes a component pointer rather than a name.
    EXPECT_FALSE(node->removeComponent(static_cast<Component*>(nullptr)));
    EXPECT_EQ((Journal{"a remove owned", "b remove owned"}), journal) << "onRemove runs before the owner is cleared";
}

TEST_F(ComponentTest, ANodeWithoutComponentsAnswersEmpty)
{
    CountingNode* node = CountingNode::create(&journal);
    EXPECT_EQ(nullptr, node->getComponent("a"));
    EXPECT_FALSE(node->removeComponent("a"));
    node->removeAllComponents();
    node->onEnter();
    // The node is running, but it is the adding of a component that schedules its update, so both
    // frames pass it by.
    frames(2);
    EXPECT_EQ(0, node->updates) << "no component, no per-frame update";
}

TEST_F(ComponentTest, RemovingTheLastReferenceDestroysItAfterOnRemove)
{
    CountingNode* node = CountingNode::create(&journal);
    // The node needs a reference of its own to survive the pool being cleared. The component
    // deliberately gets none.
    node->retain();
    node->addComponent(ProbeComponent::create(&journal, "x"));
    PoolManager::getInstance()->getCurrentPool()->clear(); // the container holds the only reference
    journal.clear();
    EXPECT_TRUE(node->removeComponent("x"));
    // The second entry lacks " owned": the owner is already cleared when the destructor runs.
    EXPECT_EQ((Journal{"x remove owned", "x gone"}), journal);
    node->release();
}

TEST_F(ComponentTest, UpdatesAndLifeCycleFollowTheRunningNode)
{
    Node* scene = Node::create();
    CountingNode* node = CountingNode::create(&journal);
    scene->addChild(node);
    ProbeComponent* a = ProbeComponent::create(&journal, "a");
    a->setEnabled(false);
    node->addComponent(a);
    journal.clear();

    frames(2);
    EXPECT_TRUE(journal.empty()) << "the update is scheduled paused while the node is not running";

    // Entering the scene enters the child node as well. The component hears of it before its first
    // update, and the paused update starts to run.
    scene->onEnter();
    frames(2, 0.5f);
    EXPECT_EQ((Journal{"a enter owned", "a update owned", "a updated owned", "a update owned", "a updated owned"}),
              journal)
        << "a disabled component is updated too";
    EXPECT_FLOAT_EQ(0.5f, a->lastDelta);

    journal.clear();
    // Leaving pauses the update again, so the two frames that follow add nothing after the exit
    // entry.
    scene->onExit();
    frames(2);
    EXPECT_EQ((Journal{"a exit owned"}), journal);
}

// One way of preparing the node before removeAllComponents, with the effect expected on its
// scheduled update.
struct RemoveAllCase {
    const char* name;
    // Run on the node after its first component was added.
    std::function<void(Node*, Journal*)> prepare;
    // True where removeAllComponents finds an empty container and leaves the schedule alone. Two
    // frames then give 2 updates, otherwise 0.
    bool updateStaysScheduled;
    // GoogleTest finds this by argument lookup and prints the case's name instead of its raw
    // bytes.
    friend void PrintTo(const RemoveAllCase& c, std::ostream* os) { *os << c.name; }
};

class ComponentRemoveAllTest : public ComponentTest, public ::testing::WithParamInterface<RemoveAllCase> {};

TEST_P(ComponentRemoveAllTest, UnschedulesTheUpdateOnlyWhenSomethingWasRemoved)
{
    CountingNode* node = CountingNode::create(&journal);
    // The node is already running, so the update scheduled by the first component is live at once
    // and not paused.
    node->onEnter();
    ProbeComponent* a = ProbeComponent::create(&journal, "a");
    node->addComponent(a);
    GetParam().prepare(node, &journal);
    node->removeAllComponents();
    EXPECT_EQ(nullptr, node->getComponent("a"));
    EXPECT_EQ(nullptr, a->getOwner());
    frames(2);
    EXPECT_EQ(GetParam().updateStaysScheduled ? 2 : 0, node->updates);
}

// In the first case, removing the only component by name empties the container but keeps the
// update scheduled. removeAllComponents then has nothing to remove, and the update goes on.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComponentRemoveAllTest,
    ::testing::Values(RemoveAllCase{"emptyContainer", [](Node* n, Journal*) { n->removeComponent("a"); }, true},
                      RemoveAllCase{"oneComponent", [](Node*, Journal*) {}, false},
                      RemoveAllCase{"twoComponents",
                                    [](Node* n, Journal* j) { n->addComponent(ProbeComponent::create(j, "b")); },
                                    false},
                      RemoveAllCase{"refusedDuplicateStillSchedules",
                                    [](Node* n, Journal* j) {
                                        // Cancels the schedule made by the first add, so updates
                                        // counted later can come only from the refused one.
                                        // Removing "a" afterwards leaves the container empty for
                                        // removeAllComponents.
                                        n->unscheduleUpdate();
                                        EXPECT_FALSE(n->addComponent(ProbeComponent::create(j, "a")));
                                        n->removeComponent("a");
                                    },
                                    true}),
    [](const ::testing::TestParamInfo<RemoveAllCase>& info) { return std::string(info.param.name); });

TEST_F(ComponentTest, ComponentsRemovedDuringUpdateAreSkippedAndFreedAfterwards)
{
    CountingNode* node = CountingNode::create(&journal);
    // Keeps the node alive when the pool is cleared below. The hooks hold it only as a bare
    // pointer.
    node->retain();
    node->onEnter();
    // The map's order is unspecified, so p and q each remove the other: whichever runs first wins.
    ProbeComponent* p = ProbeComponent::create(&journal, "p");
    p->onUpdate = [node] { node->removeComponent("q"); };
    ProbeComponent* q = ProbeComponent::create(&journal, "q");
    q->onUpdate = [node] { node->removeComponent("p"); };
    ProbeComponent* self = ProbeComponent::create(&journal, "self");
    self->onUpdate = [node] { node->removeComponent("self"); };
    for (ProbeComponent* component : {p, q, self}) node->addComponent(component);
    node->addComponent(ProbeComponent::create(&journal, "bystander"));
    PoolManager::getInstance()->getCurrentPool()->clear(); // the container holds the components' only references
    journal.clear();

    frames(1);
    // Counts an update with or without an owner, so one that wrongly reached a detached component
    // would be noticed too.
    const int pUpdates = countOf(journal, "p update owned") + countOf(journal, "p update");
    const int qUpdates = countOf(journal, "q update owned") + countOf(journal, "q update");
    EXPECT_EQ(1, pUpdates + qUpdates) << "the one removed first is not updated";
    EXPECT_EQ(1, countOf(journal, "p gone") + countOf(journal, "q gone"));
    EXPECT_EQ(1, countOf(journal, "bystander update owned"));
    // Gives the index of an entry's first occurrence, or the journal's size if it is missing.
    const auto at = [this](const std::string& entry) {
        return std::find(journal.begin(), journal.end(), entry) - journal.begin();
    };
    EXPECT_LT(at("self updated"), at("self gone")) << "kept alive until its update returned";
    // A missing "self gone" would sit at the journal's size and still pass the comparison above,
    // so its presence is checked separately.
    EXPECT_LT(at("self gone"), static_cast<std::ptrdiff_t>(journal.size()));

    // The one that was updated removed the other, so it is the one still attached.
    const std::string survivor = pUpdates == 1 ? "p" : "q";
    journal.clear();
    frames(1);
    EXPECT_EQ(1, countOf(journal, survivor + " update owned"));
    EXPECT_EQ(1, countOf(journal, "bystander update owned"));
    // Two components write "update" and "updated" each, which makes 4. The survivor's hook finds
    // its partner already gone and adds no entry.
    EXPECT_EQ(4u, journal.size()) << "only the survivor and the bystander are left";
    node->release();
}

TEST_F(ComponentTest, RemovingAllComponentsDuringUpdateStopsTheNodesUpdate)
{
    CountingNode* node = CountingNode::create(&journal);
    node->onEnter();
    ProbeComponent* a = ProbeComponent::create(&journal, "a");
    a->onUpdate = [node] { node->removeAllComponents(); };
    node->addComponent(a);
    node->addComponent(ProbeComponent::create(&journal, "b"));
    // The first frame's hook unschedules the update while it is running, so the other two frames
    // do nothing. Whether b is updated in that first frame depends on the map's order and is not
    // checked.
    frames(3);
    EXPECT_EQ(1, node->updates);
    EXPECT_EQ(nullptr, node->getComponent("a"));
    EXPECT_EQ(nullptr, node->getComponent("b"));
}

TEST_F(ComponentTest, TheOwnerSurvivesAComponentThatRemovesItFromTheScene)
{
    Node* scene = Node::create();
    CountingNode* node = CountingNode::create(&journal);
    scene->addChild(node);
    scene->onEnter();
    ProbeComponent* a = ProbeComponent::create(&journal, "a");
    a->onUpdate = [node] { node->removeFromParent(); };
    node->addComponent(a);
    // Without this reference, clearing the pool would destroy the scene together with the node.
    scene->retain();
    PoolManager::getInstance()->getCurrentPool()->clear(); // the scene holds the node's only reference
    journal.clear();

    frames(1);
    // The exit entry falls between "update" and "updated" because removal from the parent exits
    // the running node at once, inside the hook.
    EXPECT_EQ((Journal{"a update owned", "a exit owned", "a updated owned", "node gone", "a remove owned", "a gone"}),
              journal)
        << "the node goes only after the component's update returned";
    EXPECT_EQ(0, scene->getChildrenCount());
    scene->release();
}

TEST_F(ComponentTest, DestroyingTheNodeDetachesItsComponents)
{
    CountingNode* node = CountingNode::create(&journal);
    ProbeComponent* kept = ProbeComponent::create(&journal, "kept");
    node->addComponent(kept);
    // The extra reference lets the component outlive its node, so its cleared owner can be
    // inspected. "kept gone" therefore does not appear in the comparison.
    kept->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ((Journal{"kept add owned", "node gone", "kept remove owned"}), journal);
    EXPECT_EQ(nullptr, kept->getOwner());
    kept->release();
}

TEST_F(ComponentTest, TheContainerRefusesNullAndReportsEmptiness)
{
    Node* owner = Node::create();
    // Used without a node's own add and remove functions. As a local it is destroyed before
    // TearDown clears the pool, while its owner still exists.
    ComponentContainer container(owner);
    EXPECT_TRUE(container.isEmpty());
    EXPECT_FALSE(container.add(nullptr));
    EXPECT_FALSE(container.remove(static_cast<Component*>(nullptr)));
    ProbeComponent* a = ProbeComponent::create(&journal, "a");
    EXPECT_TRUE(container.add(a));
    EXPECT_FALSE(container.isEmpty());
    EXPECT_EQ(owner, a->getOwner());
    EXPECT_EQ(a, container.get("a"));
    EXPECT_TRUE(container.remove(a));
    EXPECT_TRUE(container.isEmpty());
}

} // namespace

} // namespace engine
