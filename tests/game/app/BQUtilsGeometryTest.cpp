/*
 * Checks the BQUtils geometry by tables of points with known answers: range ellipses and bands,
 * points and line crossings on an ellipse, clamping into a rectangle, interpolation, anchor
 * offsets, bezier movement and touch rectangles. A range stands for an ellipse whose width is the
 * range and whose height is 0.7 of it, both cut to whole numbers, and many rows sit right on or
 * beside such an edge. The pure calculations need no GL; the movement test steps the director's
 * action manager by hand, and the sprite test has a fixture with its own headless context.
 */
#include "game/app/BQUtils.h"

#include "engine/foundation/Director.h"
#include "engine/scene/ActionManager.h"
#include "engine/platform/linux/HeadlessGLContext.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "tests/game/support/GameTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using engine::Rect;
using engine::Vec2;

namespace {

// All ellipses below are centred here, away from the origin, so a function that forgets to add or
// subtract the centre fails.
const Vec2 kCentre(500.0f, 300.0f);

class BQUtilsGeometryTest : public bqtest::GameTest {};

// One point tested against a band. The band leaves out its inner boundary and includes its outer
// one, so neighbouring bands such as 0 to 100 and 100 to 200 share no point. The text is printed
// when the row fails.
struct RangeCase {
    const char* what;
    Vec2 point;
    float minRange;
    float maxRange;
    bool inside;
};

// Range 100 is the ellipse 100 x 70 (half-axes 50 and 35); range 200 is 200 x 140.
const RangeCase kRangeCases[] = {
    {"range 0 holds not even its centre", kCentre, 0.0f, 0.0f, false},
    {"centre of a real range", kCentre, 0.0f, 100.0f, true},
    {"right end of the width", Vec2(550.0f, 300.0f), 0.0f, 100.0f, true},
    {"just past the width", Vec2(550.5f, 300.0f), 0.0f, 100.0f, false},
    {"top end of the height", Vec2(500.0f, 335.0f), 0.0f, 100.0f, true},
    {"just past the height", Vec2(500.0f, 335.5f), 0.0f, 100.0f, false},
    {"100.9 is cut to 100 before the test", Vec2(550.4f, 300.0f), 0.0f, 100.9f, false},
    {"the height is cut too: 199.9 gives 199 x 139", Vec2(500.0f, 369.6f), 0.0f, 199.9f, false},
    {"a negative minimum has no inner ellipse", kCentre, -5.0f, 100.0f, true},
    {"on the inner boundary is out of the band", Vec2(550.0f, 300.0f), 100.0f, 200.0f, false},
    {"inside the inner ellipse is out of the band", Vec2(510.0f, 300.0f), 100.0f, 200.0f, false},
    {"just outside the inner ellipse is in the band", Vec2(551.0f, 300.0f), 100.0f, 200.0f, true},
    {"on the outer boundary is in the band", Vec2(600.0f, 300.0f), 100.0f, 200.0f, true},
    {"past the outer boundary", Vec2(601.0f, 300.0f), 100.0f, 200.0f, false},
};

TEST_F(BQUtilsGeometryTest, RangeBandAndEllipseCases)
{
    for (const RangeCase& c : kRangeCases) {
        EXPECT_EQ(BQUtils::isInRangeBand(c.point, kCentre, c.minRange, c.maxRange), c.inside) << c.what;
        // The band test is symmetric in point and centre.
        EXPECT_EQ(BQUtils::isInRangeBand(kCentre, c.point, c.minRange, c.maxRange), c.inside) << c.what;
    }
}

TEST_F(BQUtilsGeometryTest, RangeZeroAndOddHeights)
{
    EXPECT_FALSE(BQUtils::isInRange(kCentre, 0, kCentre));
    // A height or a width of 0 leaves nothing inside, not even the centre, just as range 0 does.
    // The size has to be checked first, because the ellipse formula would divide by it.
    EXPECT_FALSE(BQUtils::isInEllipse(kCentre, 0, 100, kCentre));
    EXPECT_FALSE(BQUtils::isInEllipse(kCentre, 70, 0, kCentre));
    // Range 101: width 101, height int(70.7) = 70, so y 335 is the edge and x 550.5 still inside.
    EXPECT_TRUE(BQUtils::isInRange(Vec2(550.5f, 300.0f), 101, kCentre));
    // Exactly on the edge, since half of 70 is 35, and the edge belongs to the range.
    EXPECT_TRUE(BQUtils::isInRange(Vec2(500.0f, 335.0f), 101, kCentre));
    EXPECT_FALSE(BQUtils::isInRange(Vec2(500.0f, 335.4f), 101, kCentre));
}

// Angles start straight below the centre and turn towards the right: the point is the centre plus
// (50 sin a, -35 cos a). At 90 degrees that gives (550, 300), and 360 lands on the same point as
// 0.
TEST_F(BQUtilsGeometryTest, PointsOnTheEllipseAtTheFourQuarters)
{
    struct Case {
        int angle;
        Vec2 expected;
    };
    const Case cases[] = {
        {0, Vec2(500.0f, 265.0f)},   // straight below
        {90, Vec2(550.0f, 300.0f)},  // right
        {180, Vec2(500.0f, 335.0f)}, // above
        {270, Vec2(450.0f, 300.0f)}, // left
        {360, Vec2(500.0f, 265.0f)},
    };
    for (const Case& c : cases) {
        // The height comes before the width in this call. Swapping them would put the point for 90
        // degrees at 535 instead of 550.
        const Vec2 point = BQUtils::getPointOnEllipse(c.angle, 70, 100, kCentre);
        EXPECT_NEAR(point.x, c.expected.x, 1e-3) << c.angle;
        EXPECT_NEAR(point.y, c.expected.y, 1e-3) << c.angle;
        // Range 100 stands for the same 100 x 70 ellipse, so both functions must agree at all
        // these angles.
        const Vec2 onRange = BQUtils::getPointOnRangeEllipse(c.angle, 100, kCentre);
        EXPECT_NEAR(onRange.x, point.x, 1e-4) << c.angle;
        EXPECT_NEAR(onRange.y, point.y, 1e-4) << c.angle;
    }
}

// The order of the expected points counts, because they are compared by index. An empty list means
// that the line misses the ellipse.
struct CrossingCase {
    const char* what;
    Vec2 p1;
    Vec2 p2;
    std::vector<Vec2> expected;
};

// Vertical lines have no slope and need a path of their own. At x 530 the offset is 30 of a
// half-width of 50, so the height is 35 * sqrt(1 - 0.36) = 28, giving 328 and 272. That row's two
// points lie far below the ellipse, which shows that the whole line is meant and not the segment.
// The upper point comes first for vertical lines, the right one for horizontal lines.
TEST_F(BQUtilsGeometryTest, LineCrossingsIncludingVerticalLines)
{
    // Ellipse 100 x 70 around the centre: half-axes 50 and 35.
    const CrossingCase cases[] = {
        {"vertical through the centre", Vec2(500.0f, 0.0f), Vec2(500.0f, 900.0f),
         {Vec2(500.0f, 335.0f), Vec2(500.0f, 265.0f)}},
        {"vertical off the centre", Vec2(530.0f, 10.0f), Vec2(530.0f, 20.0f),
         {Vec2(530.0f, 328.0f), Vec2(530.0f, 272.0f)}},
        {"vertical tangent gives its point twice", Vec2(450.0f, 0.0f), Vec2(450.0f, 1.0f),
         {Vec2(450.0f, 300.0f), Vec2(450.0f, 300.0f)}},
        {"vertical miss", Vec2(560.0f, 0.0f), Vec2(560.0f, 1.0f), {}},
        {"horizontal through the centre", Vec2(0.0f, 300.0f), Vec2(900.0f, 300.0f),
         {Vec2(550.0f, 300.0f), Vec2(450.0f, 300.0f)}},
        {"horizontal miss", Vec2(0.0f, 400.0f), Vec2(900.0f, 400.0f), {}},
    };
    for (const CrossingCase& c : cases) {
        const std::vector<Vec2> points = BQUtils::getLineEllipseIntersections(c.p1, c.p2, 70.0f, 100.0f, kCentre);
        // Fatal, because the loop below indexes the expected list by the size of the result.
        ASSERT_EQ(points.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x, c.expected[i].x, 1e-3) << c.what << " point " << i;
            EXPECT_NEAR(points[i].y, c.expected[i].y, 1e-3) << c.what << " point " << i;
        }
    }
}

// Results keep 40 from the edges, so the screen allows x from 40 to 984 and y from 40 to 728. A
// point above the rectangle is handled first, with its x held in that span; the left side comes
// next, with y held the same way. For the moved rectangle the margin counts from its own edge: 100
// + 40 = 140.
TEST_F(BQUtilsGeometryTest, ClampInsideRectRowsInOrder)
{
    struct Case {
        const char* what;
        Rect rect;
        Vec2 point;
        Vec2 expected;
    };
    const Rect screen(0.0f, 0.0f, 1024.0f, 768.0f);
    const Case cases[] = {
        {"above, left of the rect", screen, Vec2(-10.0f, 800.0f), Vec2(40.0f, 728.0f)},
        {"above, left of 40", screen, Vec2(20.0f, 800.0f), Vec2(40.0f, 728.0f)},
        {"above, in the middle", screen, Vec2(500.0f, 800.0f), Vec2(500.0f, 728.0f)},
        {"above, exactly minX goes right", screen, Vec2(0.0f, 800.0f), Vec2(984.0f, 728.0f)},
        {"above, near the right edge", screen, Vec2(1000.0f, 800.0f), Vec2(984.0f, 728.0f)},
        {"left, low", screen, Vec2(-5.0f, 20.0f), Vec2(40.0f, 40.0f)},
        {"left, middle height", screen, Vec2(-5.0f, 300.0f), Vec2(40.0f, 300.0f)},
        {"left, near the top", screen, Vec2(-5.0f, 750.0f), Vec2(40.0f, 728.0f)},
        {"right, low", screen, Vec2(1100.0f, 20.0f), Vec2(984.0f, 40.0f)},
        {"right, middle height", screen, Vec2(1100.0f, 300.0f), Vec2(984.0f, 300.0f)},
        {"right, near the top", screen, Vec2(1100.0f, 750.0f), Vec2(984.0f, 728.0f)},
        {"a point inside lands on the right edge", screen, Vec2(500.0f, 300.0f), Vec2(984.0f, 300.0f)},
        {"below, left of the rect", screen, Vec2(-5.0f, -5.0f), Vec2(40.0f, 40.0f)},
        {"below, left of 40", screen, Vec2(20.0f, -5.0f), Vec2(40.0f, 40.0f)},
        {"exactly minY counts as below", screen, Vec2(500.0f, 0.0f), Vec2(500.0f, 40.0f)},
        {"below, past the right edge", screen, Vec2(1024.0f, -5.0f), Vec2(984.0f, 40.0f)},
        {"a moved rect keeps its own edges", Rect(100.0f, 100.0f, 800.0f, 600.0f), Vec2(50.0f, 400.0f),
         Vec2(140.0f, 400.0f)},
    };
    for (const Case& c : cases) {
        // Takes the point first and the rectangle second, the reverse of the columns in the table.
        const Vec2 result = BQUtils::clampInsideRect(c.point, c.rect);
        // Exact comparison works because the coordinates are whole numbers, which floats of this
        // size hold exactly.
        EXPECT_EQ(result, c.expected) << c.what << ": got (" << result.x << ", " << result.y << ")";
    }
}

// The arguments are the input interval, the output interval and the input: 15 is halfway from 10
// to 20, so the result is halfway from 1 to 3. Inputs outside the interval give the nearer end
// value and are not extrapolated.
TEST_F(BQUtilsGeometryTest, InterpolateClampsOutsideItsInterval)
{
    EXPECT_FLOAT_EQ(BQUtils::interpolate(10.0f, 20.0f, 1.0f, 3.0f, 5.0f), 1.0f);
    EXPECT_FLOAT_EQ(BQUtils::interpolate(10.0f, 20.0f, 1.0f, 3.0f, 25.0f), 3.0f);
    EXPECT_FLOAT_EQ(BQUtils::interpolate(10.0f, 20.0f, 1.0f, 3.0f, 15.0f), 2.0f);
    EXPECT_TRUE(BQUtils::haveSameSign(-2.0f, -3.0f));
    // Zero is accepted beside a negative number, as a test for a product of at least 0 would do.
    EXPECT_TRUE(BQUtils::haveSameSign(0.0f, -3.0f));
    EXPECT_FALSE(BQUtils::haveSameSign(2.0f, -3.0f));
}

// Anchor (0.25, 0.5) of a 200 x 100 node lies at (50, 50). The offset helper adds that to the
// point, 10 + 50 = 60 and -5 + 50 = 45, while the relative position subtracts it, 10 - 50 = -40
// and -5 - 50 = -55.
TEST_F(BQUtilsGeometryTest, AnchorHelpersUseAnchorTimesContentSize)
{
    engine::Node* node = engine::Node::create();
    node->setContentSize(engine::Size(200.0f, 100.0f));
    node->setAnchorPoint(Vec2(0.25f, 0.5f));
    EXPECT_EQ(BQUtils::getAnchorPointInPoints(node), Vec2(50.0f, 50.0f));
    EXPECT_EQ(BQUtils::getOffsetFromAnchor(node, Vec2(10.0f, -5.0f)), Vec2(60.0f, 45.0f));
    EXPECT_EQ(BQUtils::getPositionRelativeToAnchor(node, Vec2(10.0f, -5.0f)), Vec2(-40.0f, -55.0f));
}

// Steps the node's actions in small steps for the given time.
void runActions(float seconds)
{
    // The director's shared manager drives the actions of all nodes, so both nodes of the test
    // below move forward together.
    engine::ActionManager* actions = engine::Director::getInstance()->getActionManager();
    const float step = 0.001f;
    // Stopping half a step early keeps the rounding of the summed t from adding a step: 0.25 s
    // gives 250 updates, not 251.
    for (float t = 0.0f; t < seconds - step / 2; t += step) actions->update(step);
}

TEST_F(BQUtilsGeometryTest, LemniscateLoopsBackToItsStartAndTheEntryDriftsByTwiceItsOffset)
{
    // Running nodes, so their actions are not created paused.
    engine::Node* loop = engine::Node::create();
    // The nodes have no parent, so this reference keeps them alive until the release at the end.
    loop->retain();
    loop->onEnter();
    loop->setPosition(Vec2(100.0f, 100.0f));
    // The 0.5 s is the time for one curve. A figure has two, so the node is back at its start
    // after 1 s, which the steps below add up to: 0.001 + 0.25 + 0.749.
    BQUtils::addBezierMovementLemniscate(0.5f, false, Vec2(), Vec2(30.0f, 20.0f), loop);

    engine::Node* entering = engine::Node::create();
    entering->retain();
    entering->onEnter();
    entering->setPosition(Vec2(100.0f, 100.0f));
    // The entry offset counts twice: 100 + 2 * 7 = 114 and 100 - 2 * 3 = 94 are the coordinates
    // checked at the end.
    BQUtils::addBezierMovementLemniscate(0.5f, true, Vec2(7.0f, -3.0f), Vec2(30.0f, 20.0f), entering);

    runActions(0.001f);    // the instant call starts the loop
    runActions(0.25f);     // halfway through the first curve the node is away from its start
    EXPECT_GT(loop->getPosition().distance(Vec2(100.0f, 100.0f)), 1.0f);
    runActions(0.749f);    // one whole figure: back at the start
    EXPECT_NEAR(loop->getPosition().x, 100.0f, 1.0f);
    EXPECT_NEAR(loop->getPosition().y, 100.0f, 1.0f);
    runActions(1.0f);      // and again after a second figure
    EXPECT_NEAR(loop->getPosition().x, 100.0f, 1.0f);
    EXPECT_NEAR(loop->getPosition().y, 100.0f, 1.0f);
    // The entering node has drifted by twice the entry offset and loops around that point.
    EXPECT_NEAR(entering->getPosition().x, 114.0f, 1.0f);
    EXPECT_NEAR(entering->getPosition().y, 94.0f, 1.0f);

    loop->onExit();
    entering->onExit();
    // The manager outlives this test, so looping actions left in it would go on in whichever test
    // steps it next. They are removed before the nodes give up their references.
    engine::Director::getInstance()->getActionManager()->removeAllActions();
    loop->release();
    entering->release();
}

// Sprites need a GL context for their shader state.
class BQUtilsGeometryGLTest : public bqtest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // A failed assertion in SetUp keeps the test body from running, so no sprite is made
        // without a context. Nothing is drawn, so 8 x 8 pixels are enough.
        ASSERT_TRUE(_gl.init(8, 8)) << _gl.lastError();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the game state goes while the context still exists, so that GL
        // objects it holds can be deleted.
        GameTest::TearDown();
        _gl.destroy();
    }

private:
    engine::HeadlessGLContext _gl;
};

// The insets are left 5, right 6, top 7 and bottom 8. The quad starts at (0, 0), so the origin
// moves to (-5, -8) and the size grows to 40 + 5 + 6 = 51 by 20 + 7 + 8 = 35.
TEST_F(BQUtilsGeometryGLTest, TouchRectIsTheSpritesQuadGrownByTheInsets)
{
    engine::Sprite* sprite = engine::Sprite::create();
    ASSERT_NE(sprite, nullptr);
    sprite->setTextureRect(Rect(0.0f, 0.0f, 40.0f, 20.0f));
    const Rect touch = BQUtils::getTouchRect(sprite, 5.0f, 6.0f, 7.0f, 8.0f);
    EXPECT_FLOAT_EQ(touch.origin.x, -5.0f);
    EXPECT_FLOAT_EQ(touch.origin.y, -8.0f);
    EXPECT_FLOAT_EQ(touch.size.width, 51.0f);
    EXPECT_FLOAT_EQ(touch.size.height, 35.0f);
}

} // namespace
