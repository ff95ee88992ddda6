/*
 * Puts health bars into a running scene and checks them from outside: size and tint, the scale of
 * the fill, and the fades. The fixture loads a small sheet with one frame per bar size and starts
 * a scene, because a fade moves on only when frames run and the bar is attached. Each test then
 * creates bars through make(), changes their value and steps time by hand. Two things are watched
 * throughout: the fill's horizontal scale, which follows value over maximum at once, and the
 * opacity, which follows later.
 */
#include "game/entities/BQHealthBar.h"

#include "engine/scene/ActionManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/foundation/Director.h"
#include "tests/game/support/GameGLTest.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

class BQHealthBarGLTest : public bqtest::GameGLTest {
protected:
    void SetUp() override
    {
        GameGLTest::SetUp();
        // The widths 16, 24, 32 and 48 all differ, so the width of a bar alone tells which frame
        // its kind selected.
        writeSheet("bars.plist", "bars.png",
                   {{"lifebar_white_small.png", 16, 2}, {"lifebar_white_med.png", 24, 3},
                    {"lifebar_white_medBig.png", 32, 4}, {"lifebar_white_big.png", 48, 5}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("bars.plist");
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        bqtest::runFrames(1, 0.0f);
    }

    BQHealthBar* make(int max, int current, int sizeKind = 1, const ValueMap& custom = {})
    {
        BQHealthBar* bar = BQHealthBar::create(Vec2(10, 40), max, current, sizeKind, custom);
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and null goes back to the caller.
        EXPECT_NE(bar, nullptr);
        if (bar != nullptr) scene->addChild(bar);
        return bar;
    }

    static bool fading(BQHealthBar* bar)
    {
        // Counts the actions on the bar itself, which shows a fade even when its start and end
        // opacity are the same.
        return bar->getActionManager()->getNumberOfRunningActionsInTarget(bar) > 0;
    }

    engine::Scene* scene = nullptr;
};

TEST_F(BQHealthBarGLTest, ANewBarIsInvisibleTintedAndSizedByItsKind)
{
    struct Case {
        int kind;
        float width;
    };
    // Kinds beyond the table, negative ones too, use the medium bar.
    for (const Case& c : {Case{0, 16}, Case{1, 24}, Case{2, 32}, Case{3, 48}, Case{7, 24}, Case{-1, 24}}) {
        BQHealthBar* bar = make(100, 40, c.kind);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->getOpacity(), 0) << c.kind;
        EXPECT_EQ(bar->getPosition(), Vec2(10, 40));
        EXPECT_FLOAT_EQ(bar->getContentSize().width, c.width) << c.kind;
        ASSERT_NE(bar->getFillSprite(), nullptr);
        EXPECT_FLOAT_EQ(bar->getFillSprite()->getContentSize().width, c.width) << c.kind;
        EXPECT_EQ(bar->getFillSprite()->getAnchorPoint(), Vec2(0, 0));
        EXPECT_EQ(bar->getColor(), engine::RGBByteColor(191, 37, 37));
        EXPECT_EQ(bar->getFillSprite()->getColor(), engine::RGBByteColor(82, 183, 27));
        EXPECT_TRUE(bar->isCascadeOpacityEnabled());
    }
    // The custom kind is an untextured rectangle; without a size it is empty.
    BQHealthBar* custom = make(10, 10, 4, ValueMap{{"width", Value(60)}, {"height", Value(6)}});
    EXPECT_TRUE(custom->getContentSize().equals(engine::Size(60, 6)));
    EXPECT_TRUE(custom->getFillSprite()->getContentSize().equals(engine::Size(60, 6)));
    EXPECT_TRUE(make(10, 10, 4)->getContentSize().equals(engine::Size(0, 0)));
    EXPECT_EQ(custom->getFrameName().asString(), "");
}

TEST_F(BQHealthBarGLTest, BelowTheMaximumItFadesInAndAtItFadesOut)
{
    BQHealthBar* bar = make(100, 100);
    bar->setValue(50);
    EXPECT_FLOAT_EQ(bar->getFillSprite()->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(bar->getFillSprite()->getScaleY(), 1.0f);
    // Three frames make 0.15 s, which must fall inside the fade; the six frames used further down,
    // 0.3 s, must be enough to finish it.
    bqtest::runFrames(3, 0.05f);
    const int midway = bar->getOpacity();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 255);
    // A new value in the middle of the fade starts the next one from where it is.
    bar->setValue(100);
    EXPECT_FLOAT_EQ(bar->getFillSprite()->getScaleX(), 1.0f);
    // A frame of no length lets the new fade begin without advancing it, so a jump to full opacity
    // would show here as a value above midway.
    bqtest::runFrames(1, 0.0f);
    EXPECT_LE(bar->getOpacity(), midway);
    bqtest::runFrames(8, 0.05f);
    EXPECT_EQ(bar->getOpacity(), 0);
    // At the maximum it fades out even when invisible; below it, in even when visible.
    bar->setValue(100);
    // The bar is already at 0 here, so opacity could not reveal this fade; only the action count
    // can.
    EXPECT_TRUE(fading(bar));
    bar->show();
    bqtest::runFrames(6, 0.05f);
    EXPECT_EQ(bar->getOpacity(), 255);
    bar->setValue(30);
    EXPECT_TRUE(fading(bar));
    bqtest::runFrames(6, 0.05f);
    EXPECT_EQ(bar->getOpacity(), 255);
    bar->hide();
    bqtest::runFrames(8, 0.05f);
    EXPECT_EQ(bar->getOpacity(), 0);
}

TEST_F(BQHealthBarGLTest, TheFillIsNotClampedButAZeroMaximumLeavesItEmpty)
{
    BQHealthBar* bar = make(100, 100);
    bar->setValue(150);
    EXPECT_FLOAT_EQ(bar->getFillSprite()->getScaleX(), 1.5f);
    bar->setValue(-20);
    // -20 of 100 gives -0.2, so a negative value mirrors the fill instead of emptying it.
    EXPECT_FLOAT_EQ(bar->getFillSprite()->getScaleX(), -0.2f);
    // A unit without health has a maximum of 0: no division by it.
    BQHealthBar* empty = make(0, 0);
    empty->setValue(0);
    EXPECT_FLOAT_EQ(empty->getFillSprite()->getScaleX(), 0.0f);
    empty->setValue(5);
    EXPECT_FLOAT_EQ(empty->getFillSprite()->getScaleX(), 0.0f);
}

TEST_F(BQHealthBarGLTest, ANewMaximumWaitsForTheNextValue)
{
    BQHealthBar* bar = make(100, 100);
    bar->setValue(50);
    // The maximum is still 100, so the whole call is ignored, including its second argument: the
    // value stays 50 and does not become 10.
    bar->setMaxValue(100, 10);
    EXPECT_FLOAT_EQ(bar->getCurrentValue(), 50.0f) << "the same maximum changes nothing";
    bar->setMaxValue(200, 80);
    EXPECT_FLOAT_EQ(bar->getMaxValue(), 200.0f);
    EXPECT_FLOAT_EQ(bar->getCurrentValue(), 80.0f);
    // The fill still shows 50 of 100. The new pair would give 80 / 200 = 0.4, but only setValue()
    // rescales; the 50 set next gives 50 / 200 = 0.25.
    EXPECT_FLOAT_EQ(bar->getFillSprite()->getScaleX(), 0.5f);
    bar->setValue(50);
    EXPECT_FLOAT_EQ(bar->getFillSprite()->getScaleX(), 0.25f);
}

TEST_F(BQHealthBarGLTest, AMissingFrameLeavesABarWithoutFill)
{
    // SetUp() has loaded the sheet, so it is taken out again before the bar looks for its frame.
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile("bars.plist");
    BQHealthBar* bar = make(100, 100, 3);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getFillSprite(), nullptr);
    // Both setters have to cope with a null fill sprite, and the bar must not become visible at
    // once.
    bar->setValue(20);
    bar->setMaxValue(50, 20);
    EXPECT_EQ(bar->getOpacity(), 0);
}

} // namespace
