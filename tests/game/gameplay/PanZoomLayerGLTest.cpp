/*
 * Drives a level's camera with simulated touches and direct calls and checks where it ends up.
 * Touches go in through the GL view, in view points with y growing downwards, and reach the camera
 * as drags, pinches and flings; positions and scales are then read back from the camera. With pan
 * bounds set, positions are clamped so that the level covers the window, which leaves one possible
 * place at scale 1 and some room at 1.3. Tests of pure finger movement first call unbound to take
 * the bounds away. Eased moves and zooms need frames to run, while flings are stepped by calling
 * update.
 */
#include "game/gameplay/PanZoomLayer.h"

#include "engine/foundation/Director.h"
#include "engine/platform/GLView.h"
#include "game/gameplay/BQGameplayScene.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using engine::Rect;
using engine::Vec2;

namespace {

// The level is centred on the camera's origin and as large as the 1024 x 768 window. At scale s
// the x position may run from 1024 - 512s to 512s and y from 768 - 384s to 384s: just (512, 384)
// at 1, and 358.4 to 665.6 by 268.8 to 499.2 at 1.3.
const Rect kLevelBounds(-512, -384, 1024, 768);

// The level's camera, driven by touches through the window's GL view (view points: y grows downwards).
class PanZoomLayerGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        bqtest::LevelGLTest::SetUp();
        camera = runGameplayScene(1)->getCamera();
    }

    // The camera without bounds, at rest at a known place.
    void unbound()
    {
        // The bounds go first: with them in place, scale 1 would hold the camera at (512, 384) and
        // the position asked for next would be lost. An empty rectangle means no bounds.
        camera->setPanBounds(Rect::ZERO);
        camera->setPositionClamped(Vec2(100, 100));
    }

    static engine::GLView* view() { return engine::Director::getInstance()->getOpenGLView(); }

    enum class Phase { Down, Move, Up };

    // Fingers 1, 2, ... at the view points.
    static void touch(Phase phase, const std::vector<Vec2>& points)
    {
        std::vector<intptr_t> ids;
        std::vector<float> xs, ys;
        for (size_t i = 0; i < points.size(); ++i) {
            // A finger's id is its place in the list plus 1, so a gesture must name its fingers in
            // the same order for down, move and up; otherwise the view would see them swap places.
            ids.push_back(static_cast<intptr_t>(i + 1));
            xs.push_back(points[i].x);
            ys.push_back(points[i].y);
        }
        const int count = static_cast<int>(points.size());
        if (phase == Phase::Down) view()->handleTouchesBegin(count, ids.data(), xs.data(), ys.data());
        if (phase == Phase::Move) view()->handleTouchesMove(count, ids.data(), xs.data(), ys.data());
        if (phase == Phase::Up) view()->handleTouchesEnd(count, ids.data(), xs.data(), ys.data());
    }
    static void down(const std::vector<Vec2>& points) { touch(Phase::Down, points); }
    static void move(const std::vector<Vec2>& points) { touch(Phase::Move, points); }
    static void up(const std::vector<Vec2>& points) { touch(Phase::Up, points); }

    PanZoomLayer* camera = nullptr;
};

// The threshold is measured from where the finger went down, but the camera follows each step from
// the last touch position. So 529 then 530 crosses 30 points and moves the camera by 1, while a
// single step to 530 moves it by the full 30. In the last case the finger never gets 30 away from
// 500, so it moves nothing, even on its 29-point step back.
TEST_F(PanZoomLayerGLTest, ADragFollowsTheFingerOnlyFromThirtyPointsOn)
{
    struct Case {
        std::vector<float> xs; // where the finger moves, from 500
        float moved;
    } const cases[] = {
        {{529}, 0}, {{529, 530}, 1}, {{530}, 30}, {{530, 560}, 60}, {{510, 529, 500}, 0},
    };
    for (const Case& c : cases) {
        unbound();
        down({{500, 400}});
        for (float x : c.xs) move({{x, 400}});
        up({{c.xs.back(), 400}});
        EXPECT_NEAR(camera->getPositionX(), 100 + c.moved, 1e-3f) << c.xs.size() << " moves to " << c.xs.back();
        EXPECT_NEAR(camera->getPositionY(), 100, 1e-3f);
    }
}

TEST_F(PanZoomLayerGLTest, AtScaleOneTheLevelBoundsPinTheCamera)
{
    EXPECT_EQ(camera->getPanBounds().equals(kLevelBounds), true);
    // Points on both sides of the allowed position and the position itself all give (512, 384),
    // because lower and upper limit coincide at scale 1.
    for (const Vec2& p : {Vec2(0, 0), Vec2(2000, -50), Vec2(512, 384), Vec2(-300, 900)}) {
        camera->setPositionClamped(p);
        EXPECT_EQ(camera->getPosition(), Vec2(512, 384));
    }
    down({{500, 400}});
    move({{300, 200}});
    up({{300, 200}});
    EXPECT_EQ(camera->getPosition(), Vec2(512, 384));
    camera->moveBy(Vec2(-100, 0), 0.2f);
    // 20 frames are 0.33 s, longer than the 0.2 s action, so the check comes after the move has
    // ended.
    bqtest::runFrames(20, 1.0f / 60);
    EXPECT_EQ(camera->getPosition(), Vec2(512, 384)) << "move actions are clamped too";
}

TEST_F(PanZoomLayerGLTest, AtScaleOnePointThreeTheCameraStaysInsideTheLevel)
{
    camera->setScale(1.3f);
    struct Case {
        Vec2 asked;
        // The first two cases are cut to the lower and upper limits on both axes. The third lies
        // inside and stays as asked, and the fourth is a corner of the allowed range, which shows
        // that the limits themselves are allowed.
        Vec2 clamped;
    } const cases[] = {
        {{0, 0}, {358.4f, 268.8f}},
        {{2000, 2000}, {665.6f, 499.2f}},
        {{500, 400}, {500, 400}},
        {{358.4f, 499.2f}, {358.4f, 499.2f}},
    };
    for (const Case& c : cases) {
        camera->setPositionClamped(c.asked);
        EXPECT_NEAR(camera->getPositionX(), c.clamped.x, 1e-3f) << c.asked.x;
        EXPECT_NEAR(camera->getPositionY(), c.clamped.y, 1e-3f) << c.asked.y;
    }
    camera->moveTo(Vec2(2000, 400), 0.3f);
    bqtest::runFrames(30, 1.0f / 60);
    EXPECT_NEAR(camera->getPositionX(), 665.6f, 1e-3f) << "an eased move stops at the bound";
}

TEST_F(PanZoomLayerGLTest, PinchAndScaleActionsKeepToTheScaleLimits)
{
    // The fingers go from 200 to 800 points apart, which would mean scale 4; the level camera
    // stops at 1.3.
    down({{400, 384}, {600, 384}});
    move({{100, 384}, {900, 384}});
    up({{100, 384}, {900, 384}});
    EXPECT_FLOAT_EQ(camera->getScaleX(), 1.3f) << "four times the distance stops at the maximum";
    EXPECT_FLOAT_EQ(camera->getScaleY(), 1.3f);
    // Ends at the lower limit, 1.0. There the bounds leave a single position, so the camera must
    // be back at (512, 384) wherever the pinch had left it.
    camera->zoomTo(true, 0.05f, 0.2f);
    bqtest::runFrames(20, 1.0f / 60);
    EXPECT_FLOAT_EQ(camera->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(camera->getScaleY(), 1.0f);
    EXPECT_EQ(camera->getPosition(), Vec2(512, 384)) << "each scale re-clamps the position";
}

// The map point between the fingers stays under them while the pinch zooms.
TEST_F(PanZoomLayerGLTest, APinchZoomsAboutThePointBetweenTheFingers)
{
    // Half the distance between the fingers before and after; the scale is their ratio, such as
    // 100 / 200 = 0.5.
    struct Case {
        float from;
        float to;
        float scale;
    } const cases[] = {{200, 100, 0.5f}, {100, 150, 1.5f}, {100, 110, 1.1f}};
    for (const Case& c : cases) {
        unbound();
        // The limits are widened because the level's own, 1.0 and 1.3, would cut off the 0.5 and
        // 1.5 cases. The bounds are gone too, as a clamp after zooming would shift the point away
        // from the fingers.
        camera->setMinScale(0.1f);
        camera->setMaxScale(8.0f);
        camera->setScale(1.0f);
        const Vec2 middle(500, 768 - 384);
        // The map point has to be taken before the pinch. Converted back afterwards with the new
        // scale and position, it must land on the same window point. The y is 768 - 384 because
        // the touches count y from the top.
        const Vec2 under = camera->convertToNodeSpace(middle);
        down({{500 - c.from, 384}, {500 + c.from, 384}});
        move({{500 - c.to, 384}, {500 + c.to, 384}});
        up({{500 - c.to, 384}, {500 + c.to, 384}});
        EXPECT_NEAR(camera->getScaleX(), c.scale, 1e-4f);
        const Vec2 now = camera->convertToWorldSpace(under);
        EXPECT_NEAR(now.x, middle.x, 1e-3f) << c.scale;
        EXPECT_NEAR(now.y, middle.y, 1e-3f) << c.scale;
    }
}

TEST_F(PanZoomLayerGLTest, TwoFingersThatStartedOnOnePointDoNotZoom)
{
    unbound();
    // The starting distance is 0, so the ratio of distances has no usable value and the scale must
    // stay as it is. The fingers then part evenly, leaving the midpoint at 500.
    down({{500, 384}, {500, 384}});
    move({{450, 384}, {550, 384}});
    up({{450, 384}, {550, 384}});
    EXPECT_FLOAT_EQ(camera->getScaleX(), 1.0f);
    EXPECT_NEAR(camera->getPositionX(), 100, 1e-3f) << "the midpoint did not move either";
    EXPECT_NEAR(camera->getPositionY(), 100, 1e-3f);
}

TEST_F(PanZoomLayerGLTest, AFlingDecaysEachFrameAndStopsBelowTheThreshold)
{
    unbound();
    down({{500, 400}});
    move({{560, 400}});
    move({{620, 400}});
    up({{620, 400}});
    double speed = camera->getFlingSpeed();
    // The speed is 8 times the last step's share of the window width: 8 * 60 / 1024 = 0.46875.
    // Counting both steps would give twice that.
    ASSERT_NEAR(speed, 8.0 * 60.0 / 1024.0, 1e-5) << "two steps in one direction: the direction restarts each time";
    camera->update(0.02f);
    EXPECT_EQ(camera->getFlingSpeed(), speed) << "a frame slower than 1/55 s does nothing";
    EXPECT_NEAR(camera->getPositionX(), 220, 1e-3f);

    // The speed shrinks by this factor, about 0.9655, in each frame of 1/60 s. From 0.46875 it
    // takes about 136 frames to drop below 0.004, well inside the 100 to 200 checked at the end.
    const double factor = 0.99 * (1.0 - 0.99 * 0.025);
    int frames = 0;
    float x = camera->getPositionX();
    // Each pass compares the speed before and after one update, so the frame that stops is judged
    // by the speed it started with. The limit of 1000 frames ends the loop if the fling never
    // does.
    while (camera->getFlingSpeed() != 0.0 && frames < 1000) {
        camera->update(1.0f / 60);
        ++frames;
        const double now = camera->getFlingSpeed();
        if (now == 0.0) {
            EXPECT_LT(speed, 0.004) << "it stops only below 0.004";
            EXPECT_EQ(camera->getPositionX(), x) << "the stopping frame does not move";
            break;
        }
        EXPECT_NEAR(now / speed, factor, 1e-6);
        EXPECT_GE(speed, 0.004);
        EXPECT_GT(camera->getPositionX(), x);
        speed = now;
        x = camera->getPositionX();
    }
    EXPECT_EQ(camera->getFlingSpeed(), 0.0);
    EXPECT_GT(frames, 100);
    EXPECT_LT(frames, 200);
}

// Steps at 179 and -179 degrees run in almost the same direction: the fling restarts from the last step.
TEST_F(PanZoomLayerGLTest, DirectionsAcrossTheHalfTurnCountAsTheSame)
{
    unbound();
    // View y shrinks by 1.75 and then grows by 1.75, which with y upwards gives steps at about 179
    // and -179 degrees. A plain difference would be 358 degrees instead of 2. The expected
    // direction is the second step alone, as fractions of the window; the y parts of both steps
    // together would cancel out.
    down({{600, 400}});
    move({{500, 398.25f}});
    move({{400, 400}});
    EXPECT_NEAR(camera->getFlingDirection().x, -100.0f / 1024, 1e-6f);
    EXPECT_NEAR(camera->getFlingDirection().y, -1.75f / 768, 1e-6f);
    up({{400, 400}});
}

TEST_F(PanZoomLayerGLTest, CameraPlacementAndItsOffset)
{
    camera->setScale(1.3f);
    struct Case {
        Vec2 point;
        bool top;
        bool bottom;
        Vec2 placed;
    } const cases[] = {
        {{600, 20}, false, false, {600, 404}},
        {{600, 20}, true, false, {600, 268.8f}},
        {{600, 20}, false, true, {600, 499.2f}},
        {{600, 20}, true, true, {600, 268.8f}},
        {{100, -300}, false, false, {358.4f, 268.8f}},
    };
    for (const Case& c : cases) {
        camera->placeCamera(c.point, c.top, c.bottom);
        EXPECT_NEAR(camera->getPositionX(), c.placed.x, 1e-3f);
        EXPECT_NEAR(camera->getPositionY(), c.placed.y, 1e-3f) << c.top << c.bottom;
    }
    camera->placeCamera(Vec2(600, 20), false, false);
    // The offset is the point itself, (600, 20), not the position (600, 404) it led to.
    EXPECT_NEAR(camera->getCameraOffset().x, 600, 1e-3f);
    EXPECT_NEAR(camera->getCameraOffset().y, 20, 1e-3f);

    unbound();
    camera->placeCamera(Vec2(600, 20), true, false);
    EXPECT_EQ(camera->getPosition(), Vec2(100, 100)) << "no placement without bounds";
    EXPECT_EQ(camera->getCameraOffset(), Vec2(0, 0));
}

TEST_F(PanZoomLayerGLTest, NamedCameraPositionsAtScaleOnePointThree)
{
    camera->setScale(1.3f);
    struct Case {
        const char* horizontal;
        const char* vertical;
        Vec2 expected;
    } const cases[] = {
        {"center", "middle", {153.6f, 499.2f}},
        {"right", "top", {358.4f, -115.2f}},
        {"left", "bottom", {665.6f, 499.2f}},
        {"s16-a-center", "middle", {-819.2f, 499.2f}},
        {"s16-a-right", "middle", {-972.8f, 499.2f}},
        {"s16-a-left", "middle", {-665.6f, 499.2f}},
        {"s16-b-center", "nowhere", {153.6f, 0}},
        {"s16-b-right", "middle", {358.4f, 499.2f}},
        {"s16-b-left", "middle", {665.6f, 499.2f}},
        {"Center", "top", {0, -115.2f}},
    };
    for (const Case& c : cases) {
        // A new capture for every case, so the line found below can only come from this call.
        bqtest::CaptureStdout capture;
        const Vec2 p = camera->getPosShowing(c.horizontal, c.vertical);
        const std::string out = capture.finish();
        EXPECT_NEAR(p.x, c.expected.x, 1e-2f) << c.horizontal;
        EXPECT_NEAR(p.y, c.expected.y, 1e-2f) << c.vertical;
        EXPECT_NE(out.find(std::string("getPosShowing(") + c.horizontal + "," + c.vertical + ") = "),
                  std::string::npos)
            << out;
    }
}

} // namespace
