/*
 * Checks the layer that holds the quick menu, the range circles and the wave flags drawn within
 * the level. The menu and the three circles are made when the layer enters a running scene, so
 * calls before that have to do nothing. The layer keeps the circles by reference and puts them in
 * the tree only while they are shown, which is why the tests look at parents, children and
 * reference counts. Flags are found by path number, the order in which they were added, and a
 * number without a flag is logged and skipped.
 */
#include "game/gui/BQLayerIngameGUI.h"

#include "engine/scene/SpriteFrameCache.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQWaveFlag.h"
#include "game/gui/BQQuickMenu.h"
#include "game/gui/BQRange.h"
#include "tests/game/gui/GuiTestViews.h"
#include "tests/game/support/GameGLTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>

using engine::Value;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Supplies a sprite sheet with one small frame for each of the two circle looks, "range" and
// "rally", loaded before any layer is made.
class BQLayerIngameGUIGLTest : public bqtest::GameGLTest {
protected:
    void SetUp() override
    {
        bqtest::GameGLTest::SetUp();
        bqtest::useView(new bqtest::RecordingGLView(engine::Size(1024, 768)));
        writeSheet("circles.plist", "circles.png", {{"range_circle.png", 8, 8}, {"rally_circle.png", 8, 8}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("circles.plist");
    }

    // A layer that has entered a running scene.
    BQLayerIngameGUI* enteredLayer()
    {
        // The stage has to be running first: adding the layer to it is what triggers the entry,
        // and with it the menu and circles.
        engine::Scene* stage = bqtest::runStage();
        BQLayerIngameGUI* layer = BQLayerIngameGUI::create();
        stage->addChild(layer);
        return layer;
    }
};

TEST_F(BQLayerIngameGUIGLTest, TheQuickMenuAndTheCirclesComeWhenTheEntryHasFinished)
{
    // Made before a frame runs: kept alive by the stage, which it joins later.
    engine::Scene* stage = bqtest::runStage();
    BQLayerIngameGUI* layer = BQLayerIngameGUI::create();
    BQGameObject* owner = BQGameObject::create();
    EXPECT_EQ(layer->getQuickMenu(), nullptr);
    EXPECT_EQ(layer->getRange(), nullptr);
    // Neither circle nor menu exists yet, so these calls have to return without touching them.
    layer->showRange(Vec2(10, 10), 100);
    layer->hideRanges();
    // Quick-menu calls before the menu exists change nothing.
    layer->showQuickMenu(owner, Vec2(5, 5), {{"item", Value(1)}});
    layer->hideQuickMenuItem("item");
    EXPECT_EQ(layer->getQuickMenuOwner(), nullptr);

    // The entry finishes inside this call, so the menu can be checked without running a frame.
    stage->addChild(layer);
    ASSERT_NE(layer->getQuickMenu(), nullptr);
    EXPECT_EQ(layer->getQuickMenu()->getParent(), layer);
    EXPECT_EQ(layer->getQuickMenu()->getLocalZOrder(), 1);
    EXPECT_EQ(layer->getRange()->getPrefix(), "range");
    EXPECT_EQ(layer->getSecondRange()->getPrefix(), "range");
    EXPECT_EQ(layer->getRallyRange()->getPrefix(), "rally");
    for (BQRange* circle : {layer->getRange(), layer->getSecondRange(), layer->getRallyRange()}) {
        EXPECT_EQ(circle->getParent(), nullptr) << "kept out of the tree until shown";
    }
    layer->showQuickMenu(owner, Vec2(5, 5), {{"item", Value(1)}});
    EXPECT_EQ(layer->getQuickMenuOwner(), owner);
}

TEST_F(BQLayerIngameGUIGLTest, SettersRetainTheNewCircleAndReleaseTheOld)
{
    BQLayerIngameGUI* layer = enteredLayer();
    BQRange* old = layer->getRange();
    // The test's own reference keeps the old circle alive after the layer lets go, so its count
    // can still be read. The release at the end balances it.
    old->retain();
    const unsigned int held = old->getReferenceCount();
    BQRange* replacement = BQRange::create("rally");
    const unsigned int fresh = replacement->getReferenceCount();
    layer->setRange(replacement);
    EXPECT_EQ(old->getReferenceCount(), held - 1);
    EXPECT_EQ(replacement->getReferenceCount(), fresh + 1);
    // Setting the circle already held must not change its count, nor let it drop to zero on the
    // way.
    layer->setRange(replacement);
    EXPECT_EQ(replacement->getReferenceCount(), fresh + 1) << "the same circle is left alone";
    old->release();
}

TEST_F(BQLayerIngameGUIGLTest, RangeCirclesAreEllipsesSevenTenthsAsHighAsWide)
{
    BQLayerIngameGUI* layer = enteredLayer();
    BQRange* range = layer->getRange();
    layer->showRange(Vec2(100, 200), 200);
    EXPECT_EQ(range->getParent(), layer);
    EXPECT_EQ(range->getPosition(), Vec2(100, 200));
    EXPECT_FLOAT_EQ(range->getScaleX(), 200.0f / 275);
    // The height is the width times 0.7 cut to a whole number, and both are divided by 275: a
    // width of 200 gives a height of 140. With 9 the product is 6.3, so 6 is used.
    EXPECT_FLOAT_EQ(range->getScaleY(), 140.0f / 275);
    ASSERT_EQ(range->getChildrenCount(), 4);
    // Kept to compare by address: if the circle were rebuilt, a different child would stand in its
    // place.
    engine::Node* quarter = range->getChildren().at(0);
    layer->showRange(Vec2(10, 20), 9);
    EXPECT_FLOAT_EQ(range->getScaleY(), 6.0f / 275) << "int(9 x 0.7) = 6";
    EXPECT_EQ(range->getPosition(), Vec2(10, 20));
    EXPECT_EQ(range->getChildren().at(0), quarter) << "the same look rebuilds nothing";

    BQRange* second = layer->getSecondRange();
    // The second circle was made with the "range" look, so this call already changes it, and the
    // next one changes it back. Each change of look replaces the four quarters.
    layer->showSecondRange(Vec2(), 100, "rally");
    engine::Node* rallyQuarter = second->getChildren().at(0);
    layer->showSecondRange(Vec2(), 100, "range");
    EXPECT_NE(second->getChildren().at(0), rallyQuarter) << "a new look rebuilds the quarters";
    EXPECT_EQ(second->getPrefix(), "range");

    layer->showRallyRange(Vec2(), 50);
    layer->hideRanges();
    for (BQRange* circle : {range, second, layer->getRallyRange()}) {
        EXPECT_EQ(circle->getParent(), nullptr);
        // The layer's reference keeps a hidden circle alive and its quarters stay attached, so it
        // can be shown again without being rebuilt.
        EXPECT_EQ(circle->getChildrenCount(), 4) << "hidden without clean-up, kept by the layer";
    }
    // Hiding circles that are already out of the tree has to be harmless.
    layer->hideRanges();
}

TEST_F(BQLayerIngameGUIGLTest, FlagsAreAddressedByPathAndAPathWithoutAFlagIsSkippedAndLogged)
{
    BQLayerIngameGUI* layer = enteredLayer();
    // The first flag added is path 0 and the second path 1, so path 2 is the first number without
    // a flag.
    ASSERT_NE(layer->addWaveFlag(Vec2(100, 100), Vec2(40, 100), ValueVector()), nullptr);
    ASSERT_NE(layer->addWaveFlag(Vec2(900, 300), Vec2(960, 300), ValueVector{Value(2)}), nullptr);
    ASSERT_EQ(layer->getWaveFlags().size(), 2u);
    EXPECT_EQ(layer->getWaveFlag(1)->getParent(), layer);
    EXPECT_EQ(layer->getWaveFlag(2), nullptr);

    layer->activateWaveFlags();
    for (BQWaveFlag* flag : layer->getWaveFlags()) EXPECT_TRUE(flag->isActive() && flag->isVisible());
    // Being active and being visible are separate states: deactivating is checked on the first
    // alone, and hiding is a call of its own.
    layer->deactivateWaveFlags();
    for (BQWaveFlag* flag : layer->getWaveFlags()) EXPECT_FALSE(flag->isActive());
    layer->setWaveFlagsInvisible();
    for (BQWaveFlag* flag : layer->getWaveFlags()) EXPECT_FALSE(flag->isVisible());

    // Capturing starts just before the two bad calls. Paths 2 and -1 lie just outside either end
    // of the valid range 0 to 1, so both limits are tried.
    bqtest::CaptureStdout capture;
    layer->setupWaveFlagData(2, {{"grunt", 3}});
    layer->showWaveFlag(-1, 5.0f);
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR: BQLayerIngameGUI::setupWaveFlagData: path 2 has no wave flag"), std::string::npos)
        << log;
    EXPECT_NE(log.find("ERROR: BQLayerIngameGUI::showWaveFlag: path -1 has no wave flag"), std::string::npos) << log;
    // The flags were hidden before the bad calls, so one that is visible now would mean a bad path
    // had reached a real flag.
    for (BQWaveFlag* flag : layer->getWaveFlags()) EXPECT_FALSE(flag->isVisible()) << "no flag was shown";
}

} // namespace
