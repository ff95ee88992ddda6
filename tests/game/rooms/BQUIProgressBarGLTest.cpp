// The rooms' stat bar: the fill's ratio for values, totals and slivers, the animated change that a later value
// takes over, the bar that applies at once, and the bar without a background frame.
#include "game/rooms/BQUIProgressBar.h"

#include "engine/scene/SpriteFrameCache.h"
#include "tests/game/gui/GuiTestViews.h"
#include "tests/game/support/LevelGLTest.h"

#include <gtest/gtest.h>

namespace {

using engine::Vec2;

// Makes bars on a level scene from a generated sheet and reads the fill's horizontal scale, which
// stands for value over total. A bar made as animated reaches its scale as stepSeconds moves the
// clock, so those checks come after steps, while a still bar is read right after it is made or
// set. SetUp must write the sheet before the cache loads it, and the frame sizes it declares are
// the content sizes the last test expects.
class BQUIProgressBarGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        bqtest::LevelGLTest::SetUp();
        writeSheet("bars.plist", "bars.png", {{"bar_back.png", 120, 20}, {"bar_fill.png", 100, 12}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("bars.plist");
        stage = runLevelScene();
    }

    BQUIProgressBar* makeBar(int value, int total, bool animated, const std::string& background = "bar_back.png")
    {
        BQUIProgressBar* bar =
            BQUIProgressBar::create(Vec2(40, 50), value, total, background, "bar_fill.png", animated, Vec2(17, 11));
        // create returns null when the fill's frame is not found, as the last test checks, so a
        // bar goes on the stage only if it exists and the tests assert on what comes back.
        if (bar != nullptr) stage->addChild(bar);
        return bar;
    }

    engine::Scene* stage = nullptr;
};

TEST_F(BQUIProgressBarGLTest, TheFillShowsTheValueOverTheTotalWithASliverForAnyProgress)
{
    struct Case {
        int value;
        int total;
        float scale;
    };
    // The sliver applies above zero: 9 / 1000 = 0.009 becomes 0.01 while 0 / 100 stays 0.
    const Case cases[] = {
        {0, 100, 0.0f},     // nothing shows
        {1, 1000, 0.01f},   // a sliver, not 0.001
        {9, 1000, 0.01f},   // still raised
        {10, 1000, 0.01f},  // exactly the sliver
        {50, 100, 0.5f},
        {100, 100, 1.0f},
        {0, 0, 1.0f},       // no total is a full bar
        {7, 0, 1.0f},
        {150, 100, 1.5f},   // callers keep values in range: no clamp
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " of " << c.total);
        BQUIProgressBar* still = makeBar(c.value, c.total, false);
        ASSERT_NE(still, nullptr);
        EXPECT_FLOAT_EQ(still->getFill()->getScaleX(), c.scale) << "a still bar applies at once";
        BQUIProgressBar* animated = makeBar(c.value, c.total, true);
        ASSERT_NE(animated, nullptr);
        EXPECT_FLOAT_EQ(animated->getFill()->getScaleX(), 1.0f) << "the fill starts full";
        // The action's first step comes a tick after it starts.
        bqtest::stepSeconds(0.21f);
        EXPECT_NEAR(animated->getFill()->getScaleX(), c.scale, 1e-4f);
        EXPECT_FLOAT_EQ(animated->getFill()->getScaleY(), 1.0f);
    }
}

TEST_F(BQUIProgressBarGLTest, AValueSetDuringTheFirstShrinkTakesOverFromWhereTheFillStands)
{
    BQUIProgressBar* bar = makeBar(0, 100, true);
    ASSERT_NE(bar, nullptr);
    engine::Sprite* fill = bar->getFill();
    EXPECT_EQ(fill->getAnchorPoint(), Vec2(0.0f, 0.5f));
    EXPECT_EQ(fill->getPosition(), Vec2(17, 11));
    EXPECT_EQ(bar->getPosition(), Vec2(40, 50));
    bqtest::stepSeconds(0.1f);
    // About half of the shrink from 1 to 0 has run, so the fill is near 0.5; the wide range allows
    // for how the steps fall.
    const float halfway = fill->getScaleX();
    EXPECT_GT(halfway, 0.3f);
    EXPECT_LT(halfway, 0.7f);
    // 70 of 100 aims at 0.7 from about 0.5, so 0.1 s into the 0.2 s the scale must lie between the
    // two.
    bar->setValue(70, false, 0.2f);
    EXPECT_FLOAT_EQ(bar->getValue(), 70.0f);
    bqtest::stepSeconds(0.1f);
    EXPECT_GT(fill->getScaleX(), halfway) << "grows from where the shrink stopped";
    EXPECT_LT(fill->getScaleX(), 0.7f);
    bqtest::stepSeconds(0.11f);
    EXPECT_NEAR(fill->getScaleX(), 0.7f, 1e-4f);
    // Time well past both durations: a first shrink still running would have pulled the fill back
    // towards 0.
    bqtest::stepSeconds(0.3f);
    EXPECT_NEAR(fill->getScaleX(), 0.7f, 1e-4f) << "the first shrink does not come back";
    bar->setValue(20, true, 0.2f);
    EXPECT_FLOAT_EQ(fill->getScaleX(), 0.2f) << "immediate";
}

TEST_F(BQUIProgressBarGLTest, AStillBarIgnoresTheFlagAndTheDurationAndABarWithoutBackgroundTakesTheFillsSize)
{
    BQUIProgressBar* still = makeBar(10, 40, false);
    ASSERT_NE(still, nullptr);
    still->setValue(30, false, 5.0f);
    // 30 / 40 = 0.75 holds with no step taken, although the call asks for 5 s.
    EXPECT_FLOAT_EQ(still->getFill()->getScaleX(), 0.75f);
    EXPECT_TRUE(still->getContentSize().equals(engine::Size(120, 20))) << "the background frame's size";

    BQUIProgressBar* bare = makeBar(10, 40, false, "");
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->getContentSize().equals(engine::Size(100, 12)));

    EXPECT_EQ(BQUIProgressBar::create(Vec2(), 1, 2, "bar_back.png", "no_such_fill.png", true, Vec2()), nullptr);
}

} // namespace
