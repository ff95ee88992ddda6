/*
 * Checks that a ProtectedNode keeps a second list of children apart from the ordinary one, yet
 * draws them, passes life-cycle calls to them and shares its display state with them. Nodes that
 * record their calls write into one log held by the fixture, so the order of calls across a whole
 * tree can be compared as a list of strings. Tests drive the nodes by calling visit, onEnter and
 * onExit directly, without a scene or a renderer. Nodes are reference counted and autoreleased, so
 * the pool is emptied while the log still exists.
 */
#include "engine/scene/ProtectedNode.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Mat4.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace engine {

namespace {

using Log = std::vector<std::string>;

// A node that logs "<name>.<call>" for its draw and life-cycle calls.
template <typename Base>
class Recording : public Base {
public:
    // The reference from new is handed to the autorelease pool. A caller that needs the node after
    // the pool is cleared must retain it or add it to a parent that outlives the clearing.
    static Recording* make(Log* log, const std::string& name)
    {
        auto* node = new Recording();
        node->_log = log;
        node->_name = name;
        node->autorelease();
        return node;
    }

    // Neither uses the renderer nor calls the base class, which lets the tests visit a tree with a
    // null renderer.
    void draw(Renderer*, const Mat4&, std::uint32_t) override { write("draw"); }
    void onEnter() override
    {
        // Logged before the base call, because the base call is what reaches the children; a
        // parent's entry thus comes before theirs. The other overrides below follow the same
        // order.
        write("enter");
        Base::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        write("enterDone");
        Base::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        write("exitStart");
        Base::onExitTransitionDidStart();
    }
    void onExit() override
    {
        write("exit");
        Base::onExit();
    }
    void cleanup() override
    {
        write("cleanup");
        Base::cleanup();
    }

private:
    void write(const std::string& call) { _log->push_back(_name + "." + call); }

    // Not owned. It points at the fixture's log, which must outlive the node because even
    // destruction can write a cleanup entry.
    Log* _log = nullptr;
    std::string _name;
};

using RecordingNode = Recording<Node>;
using RecordingProtectedNode = Recording<ProtectedNode>;

class ProtectedNodeTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so nodes that die here can still write to
    // the log.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Swapping returns the entries and leaves the log empty, so the next check sees only later
    // calls. Some tests call it just to discard entries from their setup.
    Log taken()
    {
        Log result;
        result.swap(log);
        return result;
    }

    Log drawOrder(Node* node)
    {
        // Entries left over from the setup must not be mixed with the draw calls.
        log.clear();
        node->visit(nullptr, Mat4::IDENTITY, 0);
        return taken();
    }

    Log log;
};

// Z = 0 counts as not negative in both lists, so p0 and n0 are drawn after the node itself. The
// protected children lie closest around the node: normal children below zero come before them and
// the remaining normal ones after them.
TEST_F(ProtectedNodeTest, VisitDrawsNegativeNormalNegativeProtectedSelfProtectedThenNormal)
{
    auto* node = RecordingProtectedNode::make(&log, "P");
    // Added in an order that differs from the drawing order, so the sorts matter.
    node->addChild(RecordingNode::make(&log, "n1"), 1);
    node->addProtectedChild(RecordingNode::make(&log, "p0"), 0);
    node->addChild(RecordingNode::make(&log, "n-1"), -1);
    node->addProtectedChild(RecordingNode::make(&log, "p1"), 1);
    node->addChild(RecordingNode::make(&log, "n0"), 0);
    node->addProtectedChild(RecordingNode::make(&log, "p-1"), -1);
    node->addProtectedChild(RecordingNode::make(&log, "p-2"), -2);

    EXPECT_EQ(drawOrder(node), (Log{"n-1.draw", "p-2.draw", "p-1.draw", "P.draw", "p0.draw", "p1.draw", "n0.draw",
                                    "n1.draw"}));
}

TEST_F(ProtectedNodeTest, ReorderProtectedChildMovesItBehindSiblingsOfEqualZ)
{
    auto* node = ProtectedNode::create();
    auto* a = RecordingNode::make(&log, "a");
    auto* b = RecordingNode::make(&log, "b");
    auto* c = RecordingNode::make(&log, "c");
    node->addProtectedChild(a, 0);
    node->addProtectedChild(b, 0);
    node->addProtectedChild(c, 5);
    EXPECT_EQ(drawOrder(node), (Log{"a.draw", "b.draw", "c.draw"}));

    // The z value stays 0, but reordering also renews the child's place among equals, so a now
    // comes after b.
    node->reorderProtectedChild(a, 0);
    EXPECT_EQ(drawOrder(node), (Log{"b.draw", "a.draw", "c.draw"}));
    node->reorderProtectedChild(c, -3);
    EXPECT_EQ(c->getLocalZOrder(), -3);
    EXPECT_EQ(drawOrder(node), (Log{"c.draw", "b.draw", "a.draw"}));
}

TEST_F(ProtectedNodeTest, ProtectedChildrenAreInvisibleToTheUserChildOperations)
{
    auto* node = ProtectedNode::create();
    Node* normal = Node::create();
    Node* guarded = Node::create();
    node->addChild(normal, 0, 1);
    node->addProtectedChild(guarded, 0, 2);

    // The count, the list and the tag search of the ordinary children must all miss the protected
    // child, and the protected tag search must miss the normal one. Both still have the same node
    // as parent.
    EXPECT_EQ(node->getChildrenCount(), 1);
    EXPECT_EQ(node->getChildren().at(0), normal);
    EXPECT_EQ(node->getChildByTag(2), nullptr);
    EXPECT_EQ(node->getProtectedChildByTag(2), guarded);
    EXPECT_EQ(node->getProtectedChildByTag(1), nullptr);
    EXPECT_EQ(guarded->getParent(), node);

    node->removeAllChildren();
    EXPECT_EQ(node->getProtectedChildren().size(), 1);
    EXPECT_EQ(guarded->getParent(), node);
}

// The form without z and tag keeps the 3 and 7 already set on the child, the form with z replaces
// only that, and the full form replaces both.
TEST_F(ProtectedNodeTest, AddFormsKeepOrSetZAndTag)
{
    auto* node = ProtectedNode::create();
    Node* own = Node::create();
    own->setLocalZOrder(3);
    own->setTag(7);
    Node* zOnly = Node::create();
    zOnly->setTag(8);
    Node* full = Node::create();

    node->addProtectedChild(own);
    node->addProtectedChild(zOnly, -4);
    node->addProtectedChild(full, 2, 9);

    EXPECT_EQ(own->getLocalZOrder(), 3);
    EXPECT_EQ(own->getTag(), 7);
    EXPECT_EQ(zOnly->getLocalZOrder(), -4);
    EXPECT_EQ(zOnly->getTag(), 8);
    EXPECT_EQ(full->getLocalZOrder(), 2);
    EXPECT_EQ(full->getTag(), 9);
}

TEST_F(ProtectedNodeTest, NullOrParentedChildIsRefused)
{
    auto* node = ProtectedNode::create();
    auto* other = ProtectedNode::create();
    Node* child = Node::create();
    // Gives the child a parent first. The second add below must then fail without moving the child
    // or touching its link to that parent.
    other->addProtectedChild(child);

    node->addProtectedChild(nullptr);
    node->addProtectedChild(child);

    EXPECT_TRUE(node->getProtectedChildren().empty());
    EXPECT_EQ(child->getParent(), other);
}

TEST_F(ProtectedNodeTest, LifeCycleReachesProtectedChildrenAfterNormalOnes)
{
    Node* root = Node::create();
    auto* node = RecordingProtectedNode::make(&log, "P");
    node->addChild(RecordingNode::make(&log, "n"));
    auto* guarded = RecordingNode::make(&log, "p");
    node->addProtectedChild(guarded);
    bool ownerRunningAtEntry = false;
    // Runs while the child is entering, so it captures whether the owner was already marked as
    // running at that moment. Checking after onEnter has returned could not show this.
    guarded->setOnEnterCallback([&] { ownerRunningAtEntry = node->isRunning(); });
    root->addChild(node);

    root->onEnter();
    root->onEnterTransitionDidFinish();
    EXPECT_EQ(taken(), (Log{"P.enter", "n.enter", "p.enter", "P.enterDone", "n.enterDone", "p.enterDone"}));
    EXPECT_TRUE(ownerRunningAtEntry);
    EXPECT_TRUE(guarded->isRunning());

    // Removing the node from its running parent: normal children exit first, then the protected ones.
    node->retain();
    root->removeChild(node, true);
    // One phase finishes for the whole branch before the next starts: first exitStart, then exit,
    // then cleanup. Within a phase the order is the node, its normal child, its protected child.
    EXPECT_EQ(taken(), (Log{"P.exitStart", "n.exitStart", "p.exitStart", "P.exit", "n.exit", "p.exit", "P.cleanup",
                            "n.cleanup", "p.cleanup"}));
    EXPECT_FALSE(guarded->isRunning());
    node->release();
}

TEST_F(ProtectedNodeTest, AddingToARunningNodeEntersTheChild)
{
    auto* node = ProtectedNode::create();
    node->onEnter();
    // With the owner's transition finished before the add, the new child has to catch up on both
    // calls, enter and enterDone.
    node->onEnterTransitionDidFinish();
    node->addProtectedChild(RecordingNode::make(&log, "p"));
    EXPECT_EQ(taken(), (Log{"p.enter", "p.enterDone"}));
    node->onExit();
}

// One combination of the running and cleanup switches with the calls expected from it. The name
// also becomes part of the test's name, so it has to be unique and may hold only letters, digits
// and underscores.
struct RemoveCase {
    const char* name;
    bool running;
    bool cleanup;
    Log calls;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as the struct. Failures then show the case name instead of raw bytes.
void PrintTo(const RemoveCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProtectedNodeRemoveTest : public ProtectedNodeTest, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(ProtectedNodeRemoveTest, RemovalExitsWhenRunningCleansUpWhenAskedAndReleases)
{
    const RemoveCase& c = GetParam();
    auto* node = ProtectedNode::create();
    auto* child = RecordingNode::make(&log, "p");
    // Keeps the child alive after removal, so its parent, log and reference count can still be
    // read. The count goes from 1 to 2 here, to 3 when it is added, and must be back at 2 after
    // the removal.
    child->retain();
    node->addProtectedChild(child, 0, 3);
    if (c.running) node->onEnter();
    // Drops the enter entry that a running owner causes, leaving only the calls made by the
    // removal.
    taken();

    node->removeProtectedChildByTag(3, c.cleanup);

    EXPECT_EQ(taken(), c.calls);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_TRUE(node->getProtectedChildren().empty());
    EXPECT_EQ(child->getReferenceCount(), 2u) << "one from the pool, one from the test";
    if (c.running) node->onExit();
    child->release();
}

// The two switches act independently: running alone decides whether exitStart and exit appear, and
// the cleanup argument alone decides whether cleanup does. With both off, the log stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProtectedNodeRemoveTest,
    ::testing::Values(RemoveCase{"RunningWithCleanup", true, true, {"p.exitStart", "p.exit", "p.cleanup"}},
                      RemoveCase{"RunningWithoutCleanup", true, false, {"p.exitStart", "p.exit"}},
                      RemoveCase{"StoppedWithCleanup", false, true, {"p.cleanup"}},
                      RemoveCase{"StoppedWithoutCleanup", false, false, {}}),
    [](const ::testing::TestParamInfo<RemoveCase>& info) { return std::string(info.param.name); });

TEST_F(ProtectedNodeTest, RemovingAStrangerOrAMissingTagDoesNothing)
{
    auto* node = ProtectedNode::create();
    Node* child = Node::create();
    node->addProtectedChild(child, 0, 1);
    Node* stranger = Node::create();

    // The stranger has no parent and no child carries tag 99. Both calls must return quietly and
    // leave the one real child attached.
    node->removeProtectedChild(stranger);
    node->removeProtectedChildByTag(99);

    EXPECT_EQ(node->getProtectedChildren().size(), 1);
    EXPECT_EQ(child->getParent(), node);
}

TEST_F(ProtectedNodeTest, RemoveAllDetachesEveryProtectedChild)
{
    auto* node = ProtectedNode::create();
    auto* first = RecordingNode::make(&log, "a");
    auto* second = RecordingNode::make(&log, "b");
    node->addProtectedChild(first);
    node->addProtectedChild(second);
    node->onEnter();
    taken();

    node->removeAllProtectedChildrenWithCleanup(false);

    // Here one child completes both exit calls before the next begins, unlike the exit of a whole
    // branch, where exitStart reaches all nodes first.
    EXPECT_EQ(taken(), (Log{"a.exitStart", "a.exit", "b.exitStart", "b.exit"}));
    EXPECT_TRUE(node->getProtectedChildren().empty());
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(second->getParent(), nullptr);
    node->onExit();
}

TEST_F(ProtectedNodeTest, DestructionCleansUpDetachesAndReleasesProtectedChildren)
{
    ProtectedNode* owner = ProtectedNode::create();
    owner->retain();
    auto* child = RecordingNode::make(&log, "p");
    child->retain();
    owner->addProtectedChild(child);
    // Takes away the pool's references. The owner is left with the test's single one, so the
    // release below destroys it at once; the child drops from three to two, held by the test and
    // the owner.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(owner->getReferenceCount(), 1u);
    taken();

    owner->release();

    // The owner never entered, so its destruction must trigger cleanup without any exit call.
    EXPECT_EQ(taken(), Log{"p.cleanup"});
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getReferenceCount(), 1u);
    child->release();
}

// The opacities are those displayed by the two children after the parent is set to 128. 255 means
// the parent's value did not reach the child.
struct CascadeCase {
    const char* name;
    bool cascade;
    std::uint8_t normalOpacity;
    std::uint8_t protectedOpacity;
};

void PrintTo(const CascadeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProtectedNodeCascadeTest : public ProtectedNodeTest, public ::testing::WithParamInterface<CascadeCase> {};

// The cascade switches govern only the normal child, which keeps 255 and white when they are off.
// The protected child takes 128 and the new colour in both cases.
TEST_P(ProtectedNodeCascadeTest, ProtectedChildrenAlwaysTakeTheDisplayedOpacityAndColour)
{
    const CascadeCase& c = GetParam();
    auto* node = ProtectedNode::create();
    Node* normal = Node::create();
    Node* guarded = Node::create();
    node->addChild(normal);
    node->addProtectedChild(guarded);
    node->setCascadeOpacityEnabled(c.cascade);
    node->setCascadeColorEnabled(c.cascade);

    node->setOpacity(128);
    node->setColor(RGBByteColor(128, 255, 0));

    EXPECT_EQ(normal->getDisplayedOpacity(), c.normalOpacity);
    EXPECT_EQ(guarded->getDisplayedOpacity(), c.protectedOpacity);
    EXPECT_EQ(guarded->getDisplayedColor(), RGBByteColor(128, 255, 0));
    EXPECT_EQ(normal->getDisplayedColor(), c.cascade ? RGBByteColor(128, 255, 0) : RGBByteColor::WHITE);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProtectedNodeCascadeTest,
                         ::testing::Values(CascadeCase{"CascadeOff", false, 255, 128},
                                           CascadeCase{"CascadeOn", true, 128, 128}),
                         [](const ::testing::TestParamInfo<CascadeCase>& info) { return std::string(info.param.name); });

TEST_F(ProtectedNodeTest, DisablingCascadeRestoresEveryChildsOwnValues)
{
    auto* node = ProtectedNode::create();
    Node* normal = Node::create();
    Node* guarded = Node::create();
    node->addChild(normal);
    node->addProtectedChild(guarded);
    node->setCascadeOpacityEnabled(true);
    node->setCascadeColorEnabled(true);
    node->setOpacity(100);
    node->setColor(RGBByteColor(0, 0, 0));

    // Switching cascading off puts both kinds of children back to their own 255 and white,
    // although a protected child would receive the parent's values from a later setOpacity or
    // setColor call. The node keeps its own 100.
    node->setCascadeOpacityEnabled(false);
    node->setCascadeColorEnabled(false);

    EXPECT_EQ(normal->getDisplayedOpacity(), 255);
    EXPECT_EQ(guarded->getDisplayedOpacity(), 255);
    EXPECT_EQ(normal->getDisplayedColor(), RGBByteColor::WHITE);
    EXPECT_EQ(guarded->getDisplayedColor(), RGBByteColor::WHITE);
    EXPECT_EQ(node->getDisplayedOpacity(), 100);
}

TEST_F(ProtectedNodeTest, AddingToACascadingNodeAppliesItsDisplayedValues)
{
    auto* node = ProtectedNode::create();
    node->setCascadeOpacityEnabled(true);
    // Set before the child exists in the tree, so the value can only reach it through the add. The
    // child's own opacity is 255, which leaves 51 unscaled.
    node->setOpacity(51);
    Node* guarded = Node::create();

    node->addProtectedChild(guarded);

    EXPECT_EQ(guarded->getDisplayedOpacity(), 51);
}

TEST_F(ProtectedNodeTest, ProtectedChildrenFollowTheGlobalZOrder)
{
    auto* node = ProtectedNode::create();
    node->setGlobalZOrder(5);
    Node* guarded = Node::create();
    Node* normal = Node::create();
    // Adding copies the owner's global z of 5 to the protected child at once, and later changes
    // follow. The normal child stays at 0 throughout.
    node->addProtectedChild(guarded);
    node->addChild(normal);
    EXPECT_EQ(guarded->getGlobalZOrder(), 5.0f);

    node->setGlobalZOrder(7);

    EXPECT_EQ(guarded->getGlobalZOrder(), 7.0f);
    EXPECT_EQ(normal->getGlobalZOrder(), 0.0f);
}

TEST_F(ProtectedNodeTest, CameraMaskReachesProtectedChildrenOnlyWhenAppliedToChildren)
{
    auto* node = ProtectedNode::create();
    Node* guarded = Node::create();
    node->addProtectedChild(guarded);

    // Without the flag the child keeps its initial mask of 1; only the second call, with the flag
    // set, passes the mask on.
    node->setCameraMask(4, false);
    EXPECT_EQ(guarded->getCameraMask(), 1);
    node->setCameraMask(8, true);
    EXPECT_EQ(guarded->getCameraMask(), 8);
}

TEST_F(ProtectedNodeTest, HiddenNodeDrawsNothing)
{
    auto* node = RecordingProtectedNode::make(&log, "P");
    node->addProtectedChild(RecordingNode::make(&log, "p"));
    // Hiding the owner stops the visit before either list is drawn, so the protected child's own
    // visibility does not matter.
    node->setVisible(false);
    EXPECT_TRUE(drawOrder(node).empty());
}

} // namespace
} // namespace engine
