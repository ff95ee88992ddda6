/*
 * Tests how the visible path controller makes, keeps, shows and hides the arrows that travel along
 * a level's paths. The fixture appends paths with known nodes to the bench level, then the tests
 * drive the controller, directly or through the entities layer, and read back the arrows'
 * positions, states and parent. Arrows pass through a fixed order: optionally prepared off the
 * layer, then created on the decals layer, hidden and still, then shown and moved by the frames,
 * then hidden again. Refusals are checked through the captured standard output.
 */
#include "game/gameplay/BQVisiblePathController.h"

#include "engine/scene/Node.h"

#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"
#include "game/objects/BQCOPathArrow.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using engine::Vec2;

namespace {

// The bench level's own path is path 0; the test adds paths of its own lengths after it. Their centre lines run
// up and to the right in steps of (7, 3).
class BQVisiblePathControllerGLTest : public bqtest::SkillBench {
protected:
    // The path index moves a node only in y, by 100 a path, so two paths of equal length differ by
    // a constant shift. The formula also works past the last node: node(1, 8) is (156, 124) even
    // for a path of 8 nodes, which is how the point beyond the end is predicted.
    static Vec2 node(int path, int index) { return Vec2(100.0f + 7.0f * index, 100.0f * path + 3.0f * index); }

    // A path of that many centre-line nodes; answers its index.
    int addPath(int nodes)
    {
        // Read before the path is added: the new path goes to the end, so the old count is its
        // index.
        const int index = entities()->getPathCount();
        BQPath::Subpaths subpaths;
        for (int s = 0; s < 3; ++s) {
            auto list = std::make_shared<BQPath::Nodes>();
            // Subpath 0 has no offset and is the centre line that node() describes. The other two
            // lie 10 and 20 points above it, so an arrow following either of them would fail the
            // position checks.
            for (int n = 0; n < nodes; ++n) list->push_back(node(index, n) + Vec2(0.0f, 10.0f * s));
            subpaths.push_back(list);
        }
        // A path of fewer than two nodes is one the path builder refuses: the level is handed it as it is.
        entities()->addPath(std::make_shared<BQPath>(subpaths));
        return index;
    }

    BQVisiblePathController& controller() { return entities()->getVisiblePathController(); }

    std::vector<Vec2> positionsOf(int path)
    {
        // A copy, so that positions taken before some frames can be compared with those after
        // them.
        std::vector<Vec2> positions;
        for (BQCOPathArrow* arrow : controller().getArrows(path)) positions.push_back(arrow->getPosition());
        return positions;
    }
};

TEST_F(BQVisiblePathControllerGLTest, ArrowsStandEveryFourNodesAndTravelToTheNextMultipleOfFour)
{
    struct Case {
        int nodes;
        std::vector<int> starts;
        // Steps of the last leg beyond the last node.
        int extraSteps;
    };
    // With 9 nodes the last index is 8, already a multiple of four, yet the last leg goes 4 full
    // steps on to 12. With 8 nodes it goes from 7 to 8, with 2 nodes from 1 to 4, with 37 nodes
    // from 36 to 40.
    for (const Case& c : {Case{8, {0, 4}, 1}, Case{9, {0, 4, 8}, 4}, Case{2, {0}, 3}, Case{37, {0, 4, 8, 12, 16, 20, 24, 28, 32, 36}, 4}}) {
        SCOPED_TRACE(c.nodes);
        const int path = addPath(c.nodes);
        controller().createArrows(path);
        const engine::Vector<BQCOPathArrow*> arrows = controller().getArrows(path);
        // Stops the test on a wrong count, as the loop below picks the arrows by the index of the
        // expected starts.
        ASSERT_EQ(arrows.size(), c.starts.size());
        for (std::size_t i = 0; i < c.starts.size(); ++i) {
            BQCOPathArrow* arrow = arrows.at(i);
            EXPECT_EQ(arrow->getStartIndex(), c.starts[i]);
            // The target is one entry ahead of the start. The arrow at node 8 of a 9-node path
            // therefore targets entry 9, which is the extra point at the end of its positions.
            EXPECT_EQ(arrow->getTargetIndex(), c.starts[i] + 1);
            EXPECT_EQ(arrow->getPosition(), node(path, c.starts[i]));
            EXPECT_EQ(arrow->getPathIndex(), path);
            EXPECT_EQ(arrow->getParent(), scene()->getDecalsLayer());
            EXPECT_EQ(arrow->getLocalZOrder(), 1);
            EXPECT_FALSE(arrow->isVisible());
            EXPECT_FALSE(arrow->isMoving());
            const std::vector<Vec2>& positions = arrow->getPositions();
            // One entry for each node and one for the point past the end: every arrow carries the
            // whole route, not just the part from its own start.
            ASSERT_EQ(positions.size(), static_cast<std::size_t>(c.nodes + 1));
            for (int n = 0; n < c.nodes; ++n) EXPECT_EQ(positions[n], node(path, n)) << n;
            // Where node (nodes - 1 + extraSteps) would stand: a multiple of four.
            EXPECT_EQ((c.nodes - 1 + c.extraSteps) % 4, 0);
            EXPECT_EQ(positions.back(), node(path, c.nodes - 1 + c.extraSteps));
        }
    }
}

TEST_F(BQVisiblePathControllerGLTest, CreatingTwiceMakesOneSet)
{
    const int path = addPath(9);
    controller().createArrows(path);
    const engine::Vector<BQCOPathArrow*> first = controller().getArrows(path);
    // Counted after the first call, so the second may add nothing. The pointers are compared as
    // well, because a set replaced by one of the same size would leave the count unchanged.
    const std::size_t decals = scene()->getDecalsLayer()->getChildrenCount();
    controller().createArrows(path);
    EXPECT_EQ(scene()->getDecalsLayer()->getChildrenCount(), decals);
    const engine::Vector<BQCOPathArrow*> second = controller().getArrows(path);
    ASSERT_EQ(second.size(), first.size());
    for (ssize_t i = 0; i < first.size(); ++i) EXPECT_EQ(second.at(i), first.at(i));
}

TEST_F(BQVisiblePathControllerGLTest, APathOfFewerThanTwoNodesGetsNoArrowsAndCannotBeShown)
{
    for (int nodes : {1, 0}) {
        SCOPED_TRACE(nodes);
        const int path = addPath(nodes);
        bqtest::CaptureStdout capture;
        controller().createArrows(path);
        // The second call must not repeat the message about the node count, although the first
        // left no arrows behind.
        controller().createArrows(path);
        controller().showArrows(path);
        // Runs a frame to show that the refused path was not left behind as the one for update to
        // move.
        controller().update(kFrame);
        const std::string log = capture.finish();
        EXPECT_TRUE(controller().getArrows(path).empty());
        EXPECT_EQ(controller().getShownPath(), -1);
        EXPECT_NE(log.find("no arrows"), std::string::npos) << log;
        const std::string created = "path " + std::to_string(path) + " has " + std::to_string(nodes);
        const std::size_t at = log.find(created);
        EXPECT_NE(at, std::string::npos) << log;
        // Searches from just past the first hit. Without a hit, npos + 1 wraps to 0 and this check
        // passes too, so it is the check above that catches a missing message.
        EXPECT_EQ(log.find(created, at + 1), std::string::npos) << "logged once\n" << log;
    }
}

TEST_F(BQVisiblePathControllerGLTest, ShowingAPathThatWasNeverSetUpDoesNothing)
{
    // Nine nodes are enough for arrows, so the refusal comes from the createArrows call that was
    // left out and not from the path's length.
    const int path = addPath(9);
    bqtest::CaptureStdout capture;
    controller().showArrows(path);
    EXPECT_NE(capture.finish().find("path " + std::to_string(path) + " has no arrows"), std::string::npos);
    EXPECT_EQ(controller().getShownPath(), -1);
    EXPECT_FALSE(controller().hasArrows(path));
}

TEST_F(BQVisiblePathControllerGLTest, ArrowsPreparedAtTheLoadArePlacedLaterWithoutMakingAnyAndAsIfMadeThen)
{
    const int prepared = addPath(9);
    const int plain = addPath(9);
    const int tooShort = addPath(1);
    const std::size_t decals = scene()->getDecalsLayer()->getChildrenCount();
    bqtest::CaptureStdout quiet;
    entities()->preparePathArrows();
    EXPECT_EQ(quiet.finish().find("ERROR"), std::string::npos) << "a path without arrows is for createArrows to tell";
    EXPECT_TRUE(controller().hasPreparedArrows(prepared));
    EXPECT_FALSE(controller().hasPreparedArrows(tooShort));
    EXPECT_FALSE(controller().hasArrows(prepared)) << "prepared is not created: no flag has asked for them";
    EXPECT_EQ(scene()->getDecalsLayer()->getChildrenCount(), decals) << "kept off the layer until placed";

    // Every object made from now on has a later serial number than this one.
    const unsigned int madeBefore = engine::Node::create()->getObjectId();
    controller().createArrows(prepared);
    EXPECT_FALSE(controller().hasPreparedArrows(prepared));
    const engine::Vector<BQCOPathArrow*> arrows = controller().getArrows(prepared);
    // Nine nodes give starts 0, 4 and 8, hence 3 arrows, and this one call puts all of them on the
    // layer.
    ASSERT_EQ(arrows.size(), 3);
    EXPECT_EQ(scene()->getDecalsLayer()->getChildrenCount(), decals + 3);
    for (BQCOPathArrow* arrow : arrows) EXPECT_LT(arrow->getObjectId(), madeBefore) << "placed, not made";

    // The same as the arrows of a path made on the spot, but for the path they follow.
    controller().createArrows(plain);
    const engine::Vector<BQCOPathArrow*> made = controller().getArrows(plain);
    ASSERT_EQ(made.size(), arrows.size());
    // The plain path comes right after the prepared one, so the shift is (0, 100). Adding it lets
    // arrows on two different paths be compared by position.
    const Vec2 shift = node(plain, 0) - node(prepared, 0);
    for (ssize_t i = 0; i < arrows.size(); ++i) {
        BQCOPathArrow* arrow = arrows.at(i);
        BQCOPathArrow* other = made.at(i);
        EXPECT_EQ(arrow->getParent(), other->getParent());
        EXPECT_EQ(arrow->getLocalZOrder(), other->getLocalZOrder());
        EXPECT_EQ(arrow->getStartIndex(), other->getStartIndex());
        EXPECT_EQ(arrow->getPathIndex(), prepared);
        EXPECT_EQ(arrow->getPosition() + shift, other->getPosition());
        EXPECT_EQ(arrow->getPositions().size(), other->getPositions().size());
        EXPECT_EQ(arrow->isVisible(), other->isVisible());
        EXPECT_EQ(arrow->getOpacity(), other->getOpacity());
    }
    // Placed once: a second call neither places nor makes.
    controller().createArrows(prepared);
    // Three arrows for each of the two created paths, 3 + 3.
    EXPECT_EQ(scene()->getDecalsLayer()->getChildrenCount(), decals + 6);

    bqtest::CaptureStdout told;
    controller().createArrows(tooShort);
    EXPECT_NE(told.finish().find("path " + std::to_string(tooShort) + " has 1"), std::string::npos);
}

TEST_F(BQVisiblePathControllerGLTest, OnlyTheShownPathsArrowsMove)
{
    const int a = addPath(9);
    const int b = addPath(8);
    controller().createArrows(a);
    controller().createArrows(b);
    const std::vector<Vec2> startA = positionsOf(a);
    const std::vector<Vec2> startB = positionsOf(b);

    controller().hideArrows();
    EXPECT_EQ(controller().getShownPath(), -1) << "hiding with nothing shown does nothing";
    stepFrames(10);
    EXPECT_EQ(positionsOf(a), startA) << "created arrows wait";

    controller().showArrows(a);
    EXPECT_EQ(controller().getShownPath(), a);
    stepFrames(10);
    const std::vector<Vec2> movedA = positionsOf(a);
    // The centre line runs to the right, so progress shows as a larger x. Ten frames are few
    // enough that no arrow has started over.
    for (std::size_t i = 0; i < movedA.size(); ++i) {
        EXPECT_GT(movedA[i].x, startA[i].x) << i;
        EXPECT_TRUE(controller().getArrows(a).at(i)->isVisible());
    }

    // Path b shows while a still does: a's arrows stand where they are, visible; hiding then hides b alone.
    controller().showArrows(b);
    EXPECT_EQ(controller().getShownPath(), b);
    stepFrames(10);
    EXPECT_EQ(positionsOf(a), movedA);
    for (BQCOPathArrow* arrow : controller().getArrows(a)) EXPECT_TRUE(arrow->isVisible());
    // Two lists differ as soon as one arrow has moved, so this asks for less than the check on
    // each arrow of path a above.
    EXPECT_NE(positionsOf(b), startB);

    controller().hideArrows();
    EXPECT_EQ(controller().getShownPath(), -1);
    stepFrames(10);
    for (BQCOPathArrow* arrow : controller().getArrows(b)) {
        EXPECT_FALSE(arrow->isVisible());
        EXPECT_FALSE(arrow->isMoving());
    }
    EXPECT_EQ(positionsOf(b), startB) << "back on their start nodes";
    // Hiding acts on the shown path alone. Path a was replaced by b without being hidden, so its
    // arrows stay visible and in place.
    for (BQCOPathArrow* arrow : controller().getArrows(a)) EXPECT_TRUE(arrow->isVisible());
    EXPECT_EQ(positionsOf(a), movedA);
}

} // namespace
