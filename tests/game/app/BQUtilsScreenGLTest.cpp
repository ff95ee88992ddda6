/*
 * Checks the screen helpers of BQUtils: aspect ratio and scales, physical size, safe-area
 * anchoring and device-model tests. Each test installs a view with a chosen frame and safe area in
 * the director, and some also set a device name in the environment; the helpers then read both. A
 * later call to useFrame replaces the view, so one test can walk through several screens.
 */
#include "game/app/BQUtils.h"

#include "engine/foundation/Director.h"
#include "engine/platform/Device.h"
#include "engine/platform/linux/HeadlessGLContext.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {

// A view whose frame and safe area the test chooses.
class ScreenView : public bqtest::RecordingGLView {
public:
    ScreenView(const Size& frame, const Rect& safeArea) : RecordingGLView(frame), _safeArea(safeArea) {}
    // A default Rect has zero width and stands for "no safe area chosen", in which case the whole
    // visible area is answered.
    Rect getSafeAreaRect() const override { return _safeArea.size.width > 0 ? _safeArea : getVisibleRect(); }

private:
    Rect _safeArea;
};

class BQUtilsScreenGLTest : public bqtest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The tiny surface has no bearing on the results, because the sizes the helpers see come
        // from the view and not from the GL context.
        ASSERT_TRUE(_gl.init(8, 8)) << _gl.lastError();
    }

    void TearDown() override
    {
        // The device name is cleared here as well as in the tests, so a test that ends early
        // cannot pass it on. The context goes last, which leaves it alive while the base class
        // tears down.
        unsetenv("BQ_DEVICE_NAME");
        GameTest::TearDown();
        _gl.destroy();
    }

    // A frame of that size showing the 1024 x 768 design area (policy: the whole design area shows).
    void useFrame(float width, float height, const Rect& safeArea = Rect())
    {
        auto* view = new ScreenView(Size(width, height), safeArea);
        view->setDesignResolutionSize(1024.0f, 768.0f, engine::ResolutionPolicy::FIT_ALL);
        engine::Director::getInstance()->setOpenGLView(view);
        // The director keeps the view in use, so the reference held since the creation is given up
        // here.
        view->release();
    }

private:
    engine::HeadlessGLContext _gl;
};

TEST_F(BQUtilsScreenGLTest, WideAndNarrowScreenScales)
{
    struct Case {
        float width;
        float height;
        float wide;
        float narrow;
        bool narrowerThan4by3;
    };
    // The wide scale is 16:9 divided by the aspect ratio, capped at 1: for 2.1653 it is 1.7778 /
    // 2.1653 = 0.821. The narrow scale is 4:3 divided by the ratio and has no cap, so 1.25 gives
    // 1.0667.
    const Case cases[] = {
        {2165.3f, 1000.0f, 0.821f, 0.6158f, false}, // a tall phone in landscape
        {1777.7f, 1000.0f, 1.0f, 0.75f, false},
        {1500.0f, 1000.0f, 1.0f, 0.889f, false},
        {1024.0f, 768.0f, 1.0f, 1.0f, false},
        {1250.0f, 1000.0f, 1.0f, 1.0667f, true},
    };
    for (const Case& c : cases) {
        useFrame(c.width, c.height);
        EXPECT_NEAR(BQUtils::getFrameAspectRatio(), c.width / c.height, 1e-5) << c.width;
        EXPECT_NEAR(BQUtils::getWideScreenScale(), c.wide, 5e-4) << c.width;
        EXPECT_NEAR(BQUtils::getNarrowScreenScale(), c.narrow, 5e-4) << c.width;
        EXPECT_EQ(BQUtils::isNarrowerThan4by3(), c.narrowerThan4by3) << c.width;
    }
}

TEST_F(BQUtilsScreenGLTest, FrameToDesignScaleAndPhysicalSize)
{
    // The frame is twice the design width of 1024, hence the scale of 2. Its sides are 4 x 512 and
    // 3 x 512, so the diagonal is 5 x 512 = 2560 pixels.
    useFrame(2048.0f, 1536.0f);
    EXPECT_FLOAT_EQ(BQUtils::getFrameToDesignWidthScale(), 2.0f);
    const float dpi = static_cast<float>(engine::Device::getDPI());
    const Size inches = BQUtils::getScreenSizeInches();
    EXPECT_FLOAT_EQ(inches.width, 2048.0f / dpi);
    EXPECT_FLOAT_EQ(inches.height, 1536.0f / dpi);
    EXPECT_NEAR(BQUtils::getScreenDiagonalInches(), 2560.0f / dpi, 1e-3);
}

TEST_F(BQUtilsScreenGLTest, SafeAreaPositionsFromEachEdge)
{
    useFrame(1024.0f, 768.0f);
    struct Case {
        Vec2 position;
        int flags;
        Vec2 expected;
    };
    // The flags are 1 for left, 2 for right, 4 for bottom and 8 for top. Distances from the right
    // and top edges are subtracted: 1024 - 20 = 1004 and 768 - 30 = 738. Anchored results are
    // rounded with halves going away from zero, so -20.5 becomes -21, while flags of 0 return the
    // position untouched.
    const Case cases[] = {
        {Vec2(20, 30), 1 | 8, Vec2(20, 738)},
        {Vec2(20, 30), 2 | 4, Vec2(1004, 30)},
        {Vec2(20, 30), 1 | 2, Vec2(1004, 30)}, // right wins over left
        {Vec2(20, 30), 4 | 8, Vec2(20, 738)},  // top wins over bottom
        {Vec2(20.5f, 30.4f), 1 | 4, Vec2(21, 30)},
        {Vec2(-20.5f, 30.5f), 1 | 4, Vec2(-21, 31)},
        {Vec2(20.5f, 30.4f), 0, Vec2(20.5f, 30.4f)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BQUtils::getSafeAreaPosition(c.position, c.flags), c.expected) << c.flags;
    }
}

TEST_F(BQUtilsScreenGLTest, DeviceSafeAreaTests)
{
    // The area is inset by 44 on the left and its top edge is 21 + 747 = 768, level with the
    // design area. A left offset of 20 therefore lands at 64, and a top offset of 30 still gives
    // 738.
    const Rect notched(44.0f, 21.0f, 936.0f, 747.0f);
    useFrame(1024.0f, 768.0f, notched);
    setenv("BQ_DEVICE_NAME", "iPhone10,3", 1);
    EXPECT_TRUE(BQUtils::isIPhoneWithSafeArea());
    EXPECT_FALSE(BQUtils::isIPadWithSafeArea());
    EXPECT_FLOAT_EQ(BQUtils::getIPhoneSafeAreaScale(), 0.85f);
    EXPECT_EQ(BQUtils::getSafeAreaPosition(Vec2(20, 30), 1 | 8), Vec2(64, 738));

    // An iPad with a safe area anchors to the whole design area instead.
    setenv("BQ_DEVICE_NAME", "iPad8,1", 1);
    EXPECT_TRUE(BQUtils::isIPadWithSafeArea());
    EXPECT_TRUE(BQUtils::isIPad());
    EXPECT_EQ(BQUtils::getSafeAreaPosition(Vec2(20, 30), 1 | 8), Vec2(20, 738));
    // Any model holding "iPad" is an iPad; only one beginning with it has the iPad's safe area.
    setenv("BQ_DEVICE_NAME", "xiPad", 1);
    EXPECT_TRUE(BQUtils::isIPad());
    EXPECT_FALSE(BQUtils::isIPadWithSafeArea());

    // The default device name of this platform has none of it.
    unsetenv("BQ_DEVICE_NAME");
    EXPECT_FALSE(BQUtils::isIPhoneWithSafeArea());
    EXPECT_FALSE(BQUtils::isIPad());
    EXPECT_FLOAT_EQ(BQUtils::getIPhoneSafeAreaScale(), 1.0f);

    // A safe area starting at the bottom edge is none.
    useFrame(1024.0f, 768.0f, Rect(44.0f, 0.0f, 936.0f, 768.0f));
    setenv("BQ_DEVICE_NAME", "iPhone10,3", 1);
    EXPECT_FALSE(BQUtils::isIPhoneWithSafeArea());

    // Here only the bottom is inset. That is not enough for an iPhone, whose left edge must be
    // inset too, but it is enough for an iPad.
    useFrame(1024.0f, 768.0f, Rect(0.0f, 5.0f, 1024.0f, 763.0f));
    setenv("BQ_DEVICE_NAME", "iPhone10,3", 1);
    EXPECT_FALSE(BQUtils::isIPhoneWithSafeArea());
    setenv("BQ_DEVICE_NAME", "iPad8,1", 1);
    EXPECT_TRUE(BQUtils::isIPadWithSafeArea());
}

} // namespace
