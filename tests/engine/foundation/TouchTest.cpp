/*
 * Checks how a touch keeps its start, previous and current positions over repeated setTouchInfo
 * calls, and how those view points turn into GL points. The plain tests stay in view space and
 * need no director. The fixture tests first give the shared director a fake view and known
 * matrices, because the GL getters depend on that global state. The matrices count when a getter
 * is called, not when the touch is set: the model-view test loads its shift after setting the
 * touch and still sees it applied.
 */
#include "engine/foundation/Touch.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Mat4.h"
#include "engine/platform/GLView.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {

namespace {

class FakeGLView : public GLView {
public:
    explicit FakeGLView(const Size& designSize) { _designResolutionSize = designSize; }
    // As a real view: ending drops the reference the director handed over.
    void end() override { release(); }
    void swapBuffers() override {}
};

struct Move {
    float x;
    float y;
    float force;
    float maxForce;
};

// The tolerance absorbs float rounding from the matrix conversion, for which exact Vec2 equality
// would be too strict.
void expectVec2Near(const Vec2& actual, const Vec2& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 0.01f);
    EXPECT_NEAR(actual.y, expected.y, 0.01f);
}

} // namespace

TEST(TouchTest, NewTouchIsBlank)
{
    Touch touch;
    EXPECT_EQ(touch.getId(), 0);
    EXPECT_EQ(touch.getLocationInView(), Vec2(0, 0));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(0, 0));
    EXPECT_EQ(touch.getCurrentForce(), 0.0f);
    EXPECT_EQ(touch.getMaxForce(), 0.0f);
    EXPECT_EQ(touch.getReferenceCount(), 1u);
}

TEST(TouchTest, FirstPositionIsStartPreviousAndCurrent)
{
    Touch touch;
    touch.setTouchInfo(3, 120.0f, 40.0f, 0.5f, 6.0f);

    EXPECT_EQ(touch.getId(), 3);
    EXPECT_EQ(touch.getLocationInView(), Vec2(120, 40));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(120, 40));
    EXPECT_EQ(touch.getCurrentForce(), 0.5f);
    EXPECT_EQ(touch.getMaxForce(), 6.0f);
}

TEST(TouchTest, PositionWithoutForceClearsTheForces)
{
    Touch touch;
    touch.setTouchInfo(0, 1, 2, 0.8f, 6.0f);
    touch.setTouchInfo(0, 3, 4);
    EXPECT_EQ(touch.getCurrentForce(), 0.0f);
    EXPECT_EQ(touch.getMaxForce(), 0.0f);
}

class TouchGLSpaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        director = Director::getInstance();
        auto* view = new FakeGLView(kWin);
        director->setOpenGLView(view);
        // The director holds its own reference by now, so this drops the one that came from new.
        view->release();
        // A plain 2D projection, so view points map to (x, height - y).
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, kWin.width, 0, kWin.height, -1024, 1024, &projection);
        director->loadMatrix(MatrixStackType::PROJECTION, projection);
        // The director is shared between cases, so a translation loaded by an earlier case would
        // shift the results without this reset.
        director->loadIdentityMatrix(MatrixStackType::MODELVIEW);
    }

    const Size kWin = Size(1024, 768);
    Director* director = nullptr;
};

TEST_F(TouchGLSpaceTest, HistoryFollowsSeveralMoves)
{
    // The repeated (15, 25) makes previous and current coincide in mid-sequence; the fourth move
    // brings a negative x and zero forces.
    const std::vector<Move> moves = {
        {10, 20, 0.1f, 6.0f}, {15, 25, 0.2f, 6.0f}, {15, 25, 0.3f, 6.0f}, {-4, 300, 0.0f, 0.0f}, {0, 0, 1.5f, 6.0f},
    };
    Touch touch;
    // Seeded with the first position, because the first setTouchInfo makes previous equal to
    // current.
    Vec2 previous(moves[0].x, moves[0].y);
    for (const Move& move : moves) {
        SCOPED_TRACE(testing::Message() << "move to " << move.x << "," << move.y);
        touch.setTouchInfo(7, move.x, move.y, move.force, move.maxForce);
        EXPECT_EQ(touch.getLocationInView(), Vec2(move.x, move.y));
        EXPECT_EQ(touch.getPreviousLocationInView(), previous);
        EXPECT_EQ(touch.getCurrentForce(), move.force);
        EXPECT_EQ(touch.getMaxForce(), move.maxForce);
        // The start stays at the first position, in GL space (x, height - y).
        expectVec2Near(touch.getStartLocation(), Vec2(moves[0].x, kWin.height - moves[0].y));
        previous = Vec2(move.x, move.y);
    }
}

TEST_F(TouchGLSpaceTest, LocationsAreConvertedThroughTheDirector)
{
    Touch touch;
    touch.setTouchInfo(1, 100, 50);
    touch.setTouchInfo(1, 200, 150);
    touch.setTouchInfo(1, 300, 700);

    // With a height of 768 the y values flip to 768 - 50 = 718, 768 - 150 = 618 and 768 - 700 =
    // 68.
    expectVec2Near(touch.getStartLocation(), Vec2(100, 718));
    expectVec2Near(touch.getPreviousLocation(), Vec2(200, 618));
    expectVec2Near(touch.getLocation(), Vec2(300, 68));
    expectVec2Near(touch.getLocation(), director->convertToGL(touch.getLocationInView()));
}

TEST_F(TouchGLSpaceTest, NewTouchHasPreviousEqualToCurrentLocation)
{
    Touch touch;
    touch.setTouchInfo(2, 512, 384);
    EXPECT_EQ(touch.getPreviousLocation(), touch.getLocation());
    EXPECT_EQ(touch.getStartLocation(), touch.getLocation());
    expectVec2Near(touch.getLocation(), Vec2(512, 384));
}

TEST_F(TouchGLSpaceTest, ConversionFollowsTheModelView)
{
    Touch touch;
    touch.setTouchInfo(0, 0, 0);
    Mat4 shift;
    Mat4::createTranslation(100, 50, 0, &shift);
    director->loadMatrix(MatrixStackType::MODELVIEW, shift);
    // View point (0, 0) is (0, 768) under the projection alone; undoing the shift of (100, 50)
    // gives (-100, 718).
    expectVec2Near(touch.getLocation(), Vec2(-100, 718));
}

} // namespace engine
