#include "engine/platform/linux/ENDirectorCaller.h"

#include "engine/foundation/InputClock.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/scene/Scene.h"
#include "tests/support/GLTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

TEST(ENDirectorCallerIntervalTest, TruncatesSecondsTimesSixtyToAtLeastOne)
{
    struct Case {
        double seconds;
        int interval;
    };
    const Case cases[] = {
        {static_cast<double>(1.0f / 60.0f), 1}, // the float widens to 0.016666668: 1.0000000521 refreshes
        {1.0 / 30.0, 2},
        {0.25, 15},
        {0.0333, 1}, // a little below 2/60
        {1.0, 60},
        {0.5 / 60.0, 1}, // faster than the display: one refresh
        {0.0, 1},
        {-1.0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ENDirectorCaller::intervalForSeconds(c.seconds), c.interval) << c.seconds;
        ENDirectorCaller* caller = ENDirectorCaller::sharedDirectorCaller();
        caller->stopMainLoop();
        caller->setAnimationInterval(c.seconds);
        EXPECT_EQ(caller->getInterval(), c.interval) << c.seconds;
        EXPECT_TRUE(caller->isRunning()) << "setting the interval starts a stopped driver";
    }
}

TEST(ENDirectorCallerLoopTest, StartStopAndDestroy)
{
    ENDirectorCaller* caller = ENDirectorCaller::sharedDirectorCaller();
    EXPECT_EQ(ENDirectorCaller::sharedDirectorCaller(), caller);
    caller->startMainLoop();
    caller->startMainLoop();
    EXPECT_TRUE(caller->isRunning());
    caller->stopMainLoop();
    EXPECT_FALSE(caller->isRunning());
    caller->setInterval(15);
    ENDirectorCaller::destroy();
    EXPECT_EQ(ENDirectorCaller::sharedDirectorCaller()->getInterval(), 1) << "a fresh driver after destroy";
}

// A window whose visibility the test controls: hidden, it shows again after a number of event pumps.
class FakeWindow : public GLSurface {
public:
    explicit FakeWindow(bool* closed) : _closed(closed) {}
    ~FakeWindow() override { *_closed = true; }

    bool visible = true;
    bool vsync = false;
    int pumpsUntilShown = 0;
    int pumps = 0;

    bool makeCurrent() override { return true; }
    bool isCurrent() const override { return true; }
    void swapBuffers() override {}
    int getWidth() const override { return 64; }
    int getHeight() const override { return 64; }
    float getContentScaleFactor() const override { return 1.0f; }
    bool isVisible() const override { return visible; }
    bool shouldClose() const override { return false; }
    bool hasVSync() const override { return vsync; }
    void pollEvents(GLViewImpl& /*view*/) override
    {
        ++pumps;
        if (!visible && --pumpsUntilShown <= 0) visible = true;
    }
    void setTextInputActive(bool /*active*/) override {}
    std::vector<uint8_t> readPixels() override { return {}; }

private:
    bool* _closed;
};

class FakeWindowView : public GLViewImpl {
public:
    static FakeWindowView* create(std::unique_ptr<FakeWindow> window)
    {
        auto* view = new (std::nothrow) FakeWindowView();
        if (view == nullptr || !view->initWithSurface(std::move(window))) {
            delete view;
            return nullptr;
        }
        view->autorelease();
        return view;
    }
};

// A director with a view over a fake window and a running scene; every frame's time step is recorded.
class ENDirectorCallerTest : public bqtest::GLTest {
protected:
    void SetUp() override
    {
        bqtest::GLTest::SetUp();
        auto owned = std::make_unique<FakeWindow>(&ended);
        window = owned.get();
        FakeWindowView* view = FakeWindowView::create(std::move(owned));
        ASSERT_NE(view, nullptr);
        Director* director = Director::getInstance();
        director->setOpenGLView(view);
        director->runWithScene(Scene::create());
        director->getScheduler()->schedulePerFrame(
            [this](float dt) {
                steps.push_back(dt);
                if (onFrame) onFrame();
            },
            this, 0, false);
        caller()->setClock([this] { return clock; });
    }

    void TearDown() override
    {
        ENDirectorCaller::destroy();
        bqtest::GLTest::TearDown();
    }

    static ENDirectorCaller* caller() { return ENDirectorCaller::sharedDirectorCaller(); }
    int frames() const { return static_cast<int>(steps.size()); }

    double clock = 0.0;
    std::vector<float> steps;
    // Runs in every frame's update, after the step is recorded.
    std::function<void()> onFrame;
    // Set when the view ends and closes its window.
    bool ended = false;
    FakeWindow* window = nullptr;
};

TEST_F(ENDirectorCallerTest, EachTickRunsOneFrameWithTheTimeSinceThePreviousTick)
{
    caller()->doCaller(10.0); // the first frame after the start of the animation has a zero step
    caller()->doCaller(10.0 + 1.0 / 60.0);
    caller()->doCaller(10.0 + 3.0 / 60.0);
    ASSERT_EQ(frames(), 3);
    EXPECT_FLOAT_EQ(steps[1], kFrame);
    EXPECT_FLOAT_EQ(steps[2], 2 * kFrame);
    EXPECT_DOUBLE_EQ(caller()->getLastDisplayTime(), 10.0 + 3.0 / 60.0);
}

TEST_F(ENDirectorCallerTest, InactiveTicksRunNothingAndActivationStepsAboutOneFrame)
{
    struct Case {
        int interval;
        float firstStep;
    };
    const Case cases[] = {{1, 2 * kFrame}, {2, 3 * kFrame}};
    for (const Case& c : cases) {
        caller()->setInterval(c.interval);
        caller()->appDidBecomeActive();
        caller()->doCaller(10.0);
        caller()->doCaller(10.0 + 1.0 / 60.0);
        const int before = frames();

        caller()->appDidBecomeInactive();
        for (double t = 11.0; t < 40.0; t += 1.0) caller()->doCaller(t);
        EXPECT_EQ(frames(), before) << "no frame while inactive";
        EXPECT_DOUBLE_EQ(caller()->getLastDisplayTime(), 10.0 + 1.0 / 60.0) << "no bookkeeping while inactive";

        // Active again at 50 s; the next refresh comes one frame later.
        clock = 50.0;
        caller()->appDidBecomeActive();
        EXPECT_DOUBLE_EQ(caller()->getLastDisplayTime(), 50.0 - c.interval / 60.0);
        caller()->doCaller(50.0 + 1.0 / 60.0);
        ASSERT_EQ(frames(), before + 1);
        EXPECT_NEAR(steps.back(), c.firstStep, 1e-5) << "interval " << c.interval;
    }
}

TEST_F(ENDirectorCallerTest, HeadlessLoopStepsOneFramePerTickAndTheLimitEndsTheDirector)
{
    caller()->setFixedTimeStep(true);
    caller()->setTickLimit(5);
    caller()->startMainLoop();
    caller()->runLoop();
    ASSERT_EQ(frames(), 5);
    for (int i = 1; i < 5; ++i) EXPECT_FLOAT_EQ(steps[i], kFrame) << i;
    EXPECT_TRUE(ended);
}

TEST_F(ENDirectorCallerTest, HeadlessLoopTimesTouchInputOnItsVirtualClock)
{
    EXPECT_FALSE(engine::InputClock::isSet());
    caller()->setFixedTimeStep(true);
    std::vector<long long> stamps;
    onFrame = [&stamps] { stamps.push_back(engine::InputClock::nowMilliseconds()); };
    caller()->setTickLimit(4);
    caller()->startMainLoop();
    caller()->runLoop();
    // One refresh apart, whatever the wall clock did meanwhile.
    ASSERT_EQ(stamps.size(), 4u);
    for (size_t i = 0; i < stamps.size(); ++i) EXPECT_EQ(stamps[i], std::llround(double(i) * 1000.0 / 60.0)) << i;

    // Leaving the fixed step gives the wall clock back.
    caller()->setFixedTimeStep(false);
    EXPECT_FALSE(engine::InputClock::isSet());
}

TEST_F(ENDirectorCallerTest, HeadlessLoopStepsTheIntervalAndStopsWhenAFrameStopsIt)
{
    caller()->setFixedTimeStep(true);
    caller()->setAnimationInterval(1.0 / 30.0);
    onFrame = [this] {
        if (frames() == 4) caller()->stopMainLoop();
    };
    caller()->runLoop();
    ASSERT_EQ(frames(), 4);
    for (int i = 1; i < 4; ++i) EXPECT_FLOAT_EQ(steps[i], 2 * kFrame) << i;
    EXPECT_FALSE(ended) << "stopping the loop leaves the director alone";
}

TEST_F(ENDirectorCallerTest, LoopRunsNoFrameWhileTheWindowIsHidden)
{
    // The third frame minimises the window; it shows again at the third pump after that.
    onFrame = [this] {
        if (frames() == 3) {
            window->visible = false;
            window->pumpsUntilShown = 3;
        }
    };

    caller()->setFixedTimeStep(true);
    caller()->setTickLimit(12);
    caller()->startMainLoop();
    caller()->runLoop();

    // Ticks 0-2 draw; tick 3 sees the window hidden; ticks 4 and 5 pump while hidden; at tick 6 the
    // third pump shows it and frames resume for ticks 6-11.
    ASSERT_EQ(frames(), 9);
    EXPECT_FLOAT_EQ(steps[3], kFrame) << "the first step after showing is one frame, not the hidden time";
    EXPECT_FLOAT_EQ(steps[4], kFrame);
}

// Quitting from the game ends the director in a frame; the next frame purges it, ending and freeing its view. A
// loop that asked that view after the frame whether it waits for the refresh read freed memory: AddressSanitizer
// fails this case on such a loop.
TEST_F(ENDirectorCallerTest, LoopStopsAtTheFrameThatPurgesTheDirectorWithoutTouchingItsView)
{
    // The refresh paced by the swap: the loop's wait asks the view, as a window's loop does.
    window->vsync = true;
    onFrame = [this] {
        if (frames() == 3) Director::getInstance()->end();
    };
    caller()->startMainLoop();
    caller()->runLoop();
    EXPECT_EQ(frames(), 3);
    EXPECT_TRUE(ended) << "the purge ended the view";
}

} // namespace
} // namespace engine
