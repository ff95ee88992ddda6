/*
 * Checks an arrow that runs along a list of points, fading in when started and out when stopped.
 * Each test places it at one point of a short track, starts it and steps it, then compares
 * position, target point, opacity and visibility. At 45 points a second it covers 0.75 in a frame,
 * so the expected places and targets can be counted in frames. The fades take 0.1 s, or six
 * frames, and a stopped arrow goes back to its own start only when its fade-out is over or it is
 * started again.
 */
#include "game/objects/BQCOPathArrow.h"

#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Ten points 7 apart going right (the arrow covers one in a little more than nine steps at 45 points per
// second), then a last leg going up.
std::vector<Vec2> track()
{
    std::vector<Vec2> points;
    for (int i = 0; i < 10; ++i) points.emplace_back(100.0f + 7.0f * i, 200.0f);
    points.emplace_back(163.0f, 207.0f);
    return points;
}

class BQCOPathArrowGLTest : public bqtest::ObjectBench {
protected:
    BQCOPathArrow* arrowFrom(int start)
    {
        // The start has to be a valid index into the track, 0 to 10, because the vector is read
        // without a range check.
        auto* arrow = dynamic_cast<BQCOPathArrow*>(
            place(ValueMap{{"key", Value("path_arrow")}, {"layer", Value("decals")}}, track()[start]));
        EXPECT_NE(arrow, nullptr);
        if (arrow == nullptr) return nullptr;
        arrow->setPositions(track());
        arrow->setStartNode(start);
        // Path 0 is also the path on which the illegal segment is registered further down.
        arrow->setPathIndex(0);
        return arrow;
    }

    // Frames in which the arrow takes its own fixed step, as its controller gives it.
    void run(BQCOPathArrow* arrow, int frames)
    {
        for (int f = 0; f < frames; ++f) {
            // The scene's frame comes first and the arrow's own step second, so both the fade and
            // the movement advance by one frame per turn.
            stepFrames(1);
            arrow->fixedUpdate(kFrame);
        }
    }
};

TEST_F(BQCOPathArrowGLTest, ItWaitsHiddenUntilStartedThenFadesInAndFollowsItsPoints)
{
    BQCOPathArrow* arrow = arrowFrom(2);
    ASSERT_NE(arrow, nullptr);
    EXPECT_FALSE(arrow->isVisible());
    EXPECT_EQ(arrow->getOpacity(), 0);
    EXPECT_FLOAT_EQ(arrow->getSpeed(), 45.0f);
    run(arrow, 20);
    EXPECT_EQ(arrow->getPosition(), track()[2]) << "not moving before its start";

    arrow->startMoving();
    EXPECT_TRUE(arrow->isMoving());
    EXPECT_TRUE(arrow->isVisible());
    run(arrow, 8);
    EXPECT_EQ(arrow->getOpacity(), BQCOPathArrow::kVisibleOpacity) << "after 0.1 s";
    EXPECT_NEAR(arrow->getPositionX(), track()[2].x + 8 * 0.75f, 1e-3f) << "45 points per second";
    EXPECT_NEAR(arrow->getRotation(), 180.0f, 1e-3f) << "its frame points left: heading right turns it round";
    // Seventeen steps make 12.75 points: past point 3, which is 7 away, and short of point 4 at
    // 14.
    run(arrow, 9);
    EXPECT_EQ(arrow->getTargetIndex(), 4);

    // Along the last leg, up: 180 - 90 degrees.
    for (int f = 0; f < 100 && arrow->getTargetIndex() != 10; ++f) run(arrow, 1);
    ASSERT_EQ(arrow->getTargetIndex(), 10);
    run(arrow, 1);
    EXPECT_NEAR(arrow->getRotation(), 90.0f, 5.0f);
}

TEST_F(BQCOPathArrowGLTest, StoppedMidRunItFadesHidesAndRestartsFromItsOwnStart)
{
    BQCOPathArrow* arrow = arrowFrom(4);
    ASSERT_NE(arrow, nullptr);
    arrow->startMoving();
    // Thirty steps are about 22 points, which puts the arrow beyond point 6, 14 from its start.
    run(arrow, 30);
    ASSERT_GT(arrow->getPositionX(), track()[6].x);

    arrow->stopMoving();
    run(arrow, 3);
    EXPECT_TRUE(arrow->isVisible()) << "fading";
    EXPECT_LT(arrow->getOpacity(), BQCOPathArrow::kVisibleOpacity);
    // Nine frames in all exceed the six of the fade, so by now the arrow is hidden, back at point
    // 4 and heading for point 5.
    run(arrow, 6);
    EXPECT_FALSE(arrow->isVisible());
    EXPECT_FALSE(arrow->isMoving());
    EXPECT_EQ(arrow->getPosition(), track()[4]);
    EXPECT_EQ(arrow->getTargetIndex(), 5);
    run(arrow, 20);
    EXPECT_EQ(arrow->getPosition(), track()[4]) << "still";

    arrow->startMoving();
    run(arrow, 1);
    EXPECT_NEAR(arrow->getPositionX(), track()[4].x + 0.75f, 1e-3f);
    EXPECT_TRUE(arrow->isVisible());
}

TEST_F(BQCOPathArrowGLTest, StartedAgainWhileFadingOutItStillStartsFromItsOwnStart)
{
    BQCOPathArrow* arrow = arrowFrom(4);
    ASSERT_NE(arrow, nullptr);
    arrow->startMoving();
    run(arrow, 30);
    arrow->stopMoving();
    // Two frames leave the fade-out unfinished, so its ending is still to come when the arrow is
    // started again.
    run(arrow, 2);
    arrow->startMoving();
    EXPECT_EQ(arrow->getPosition(), track()[4]);
    // Twenty frames go well past the moment when the old fade-out would have ended and hidden the
    // arrow.
    run(arrow, 20);
    EXPECT_TRUE(arrow->isVisible());
    EXPECT_TRUE(arrow->isMoving()) << "the old fade-out no longer stops it";
    EXPECT_EQ(arrow->getOpacity(), BQCOPathArrow::kVisibleOpacity);
}

TEST_F(BQCOPathArrowGLTest, PastTheLastPointItContinuesFromTheFirstPointOfThePath)
{
    BQCOPathArrow* arrow = arrowFrom(8);
    ASSERT_NE(arrow, nullptr);
    arrow->startMoving();
    int target = arrow->getTargetIndex();
    int frames = 0;
    // From point 8 there are 14 points left to the end, about 19 frames, so 200 is ample and only
    // keeps a failure from looping for ever.
    while (target != 1 && frames < 200) {
        run(arrow, 1);
        ++frames;
        target = arrow->getTargetIndex();
    }
    ASSERT_EQ(target, 1) << "it wrapped";
    EXPECT_EQ(arrow->getPosition(), track()[0]) << "from the path's first point, not its own start";
    // Twelve steps make 9 points, more than the 7 to point 1, so the arrow is already heading for
    // point 2.
    run(arrow, 12);
    EXPECT_EQ(arrow->getTargetIndex(), 2);
    EXPECT_EQ(arrow->getStartIndex(), 8);
}

TEST_F(BQCOPathArrowGLTest, OverAnIllegalSegmentItIsInvisibleButKeepsMoving)
{
    entities()->getPathSegmentController().addSegment(
        ValueMap{{"path", Value(0)}, {"start", Value(3)}, {"end", Value(5)}, {"is_ilegal", Value(true)}});
    BQCOPathArrow* arrow = arrowFrom(0);
    ASSERT_NE(arrow, nullptr);
    arrow->startMoving();
    float x = arrow->getPositionX();
    std::vector<int> hiddenTargets;
    // Seventy steps are at most 52.5 points, and the level part of the track is 63 long, so x has
    // to grow in every frame.
    for (int f = 0; f < 70; ++f) {
        run(arrow, 1);
        EXPECT_GT(arrow->getPositionX(), x) << "frame " << f;
        x = arrow->getPositionX();
        // A target is noted once, when it first appears while the arrow is hidden, which turns
        // many hidden frames into a short list.
        if (!arrow->isVisible() && (hiddenTargets.empty() || hiddenTargets.back() != arrow->getTargetIndex())) {
            hiddenTargets.push_back(arrow->getTargetIndex());
        }
        const int target = arrow->getTargetIndex();
        // What counts is the point the arrow is heading for: it is already hidden on the way from
        // point 2 to point 3, and visible again once it heads for point 6.
        EXPECT_EQ(arrow->isVisible(), target < 3 || target > 5) << "heading for " << target;
    }
    EXPECT_EQ(hiddenTargets, (std::vector<int>{3, 4, 5}));
}

TEST_F(BQCOPathArrowGLTest, WithoutTwoPointsItDoesNotStart)
{
    // No position is given here, and the arrow stands at (200, 150); setting its single point does
    // not move it to (10, 10).
    auto* arrow = dynamic_cast<BQCOPathArrow*>(place(ValueMap{{"key", Value("path_arrow")}, {"layer", Value("decals")}}));
    ASSERT_NE(arrow, nullptr);
    arrow->setPositions({Vec2(10, 10)});
    bqtest::CaptureStdout capture;
    arrow->startMoving();
    EXPECT_NE(capture.finish().find("1 positions, an arrow needs two"), std::string::npos);
    EXPECT_FALSE(arrow->isMoving());
    EXPECT_FALSE(arrow->isVisible());
    run(arrow, 5);
    EXPECT_EQ(arrow->getPosition(), Vec2(200, 150));
}

} // namespace
