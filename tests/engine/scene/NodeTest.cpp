#include "engine/scene/Node.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"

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
        parentRunningAtEnter = getParent() != nullptr && getParent()->isRunning();
        Node::onEnter();
    }
    void onExit() override
    {
        parentRunningAtExit = getParent() != nullptr && getParent()->isRunning();
        Node::onExit();
    }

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

    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(1u, second->getReferenceCount()) << "the destroyed node gave its reference back";
    first->release();
    second->release();
}

TEST_F(NodeTest, DestroyedParentLeavesItsSurvivingChildrenWithoutParent)
{
    Node* parent = Node::create();
    Node* child = Node::create();
    child->retain();
    parent->addChild(child);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(nullptr, child->getParent());
    child->release();
}

} // namespace

} // namespace engine
