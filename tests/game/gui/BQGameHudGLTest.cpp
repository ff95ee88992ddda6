#include "game/gui/BQGameHud.h"

#include "engine/foundation/Director.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Label.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQRange.h"
#include "game/modifiers/BQPowerController.h"
#include "tests/game/support/GameGLTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using engine::Vec2;

namespace {

class BQGameHudGLTest : public bqtest::GameGLTest {
protected:
    // A 1024 x 768 window, whose safe area is all of it.
    void SetUp() override
    {
        bqtest::GameGLTest::SetUp();
        auto* view = new bqtest::RecordingGLView(engine::Size(1024, 768));
        engine::Director::getInstance()->setOpenGLView(view);
        view->release();
    }

    // The interface font, as the game ships it (a copy of a DejaVu face).
    void writeFont()
    {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        ASSERT_FALSE(bytes.str().empty());
        writeAsset("fonts/Comic_Book.ttf", bytes.str());
    }
};

TEST_F(BQGameHudGLTest, CountersInTheInterfaceFontAtTheirPlaces)
{
    writeFont();
    BQGameHud* hud = BQGameHud::create();
    ASSERT_NE(hud, nullptr);
    const struct {
        engine::Label* label;
        const char* text;
        Vec2 position;
    } labels[] = {{hud->getGoldLabel(), "2400", {128, 38}}, {hud->getLivesLabel(), "1", {35, 38}},
                  {hud->getWaveLabel(), "1/1", {35, 4}}};
    for (const auto& l : labels) {
        ASSERT_NE(l.label, nullptr);
        EXPECT_EQ(l.label->getString(), l.text);
        EXPECT_EQ(l.label->getPosition(), l.position);
        EXPECT_EQ(l.label->getTTFConfig().fontFilePath, "fonts/Comic_Book.ttf");
        EXPECT_FLOAT_EQ(l.label->getTTFConfig().fontSize, 17.0f);
        EXPECT_EQ(l.label->getTextColor(), engine::RGBAByteColor(243, 236, 207, 255));
    }
    EXPECT_EQ(hud->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(hud->getShownPosition(), Vec2(10, 768 - 14)) << "10 from the left, 14 from the top";
    EXPECT_EQ(hud->getPosition(), hud->getShownPosition() + Vec2(0, 100));
}

// Counters are not clamped: the level's lives rule decides a defeat.
TEST_F(BQGameHudGLTest, CountersChangeWithoutBoundAndAMissingFontFallsBackToTheSystemFont)
{
    bqtest::CaptureStdout capture;
    BQGameHud* hud = BQGameHud::create();
    EXPECT_NE(capture.finish().find("ERROR: BQUIUtils::createLabel: no font fonts/Comic_Book.ttf"), std::string::npos);
    ASSERT_NE(hud->getLivesLabel(), nullptr);
    hud->addLives(2);
    hud->addLives(-3);
    EXPECT_EQ(hud->getLives(), -1);
    EXPECT_EQ(hud->getLivesLabel()->getString(), "-1");
    hud->addGold(250);
    hud->addGold(-50);
    EXPECT_EQ(hud->getGoldLabel()->getString(), "200");
    hud->setWaveText("2/5");
    EXPECT_EQ(hud->getWaveLabel()->getString(), "2/5");
    hud->show();
    EXPECT_EQ(hud->getPosition(), hud->getShownPosition());
    hud->hide();
    EXPECT_EQ(hud->getPosition(), hud->getShownPosition() + Vec2(0, 100));
}

TEST_F(BQGameHudGLTest, TheInterfaceLayerForwardsToItsHudAndPowerController)
{
    BQLayerGUI* gui = BQLayerGUI::create();
    gui->createPowerController();
    gui->addLives(20);
    gui->addGold(120);
    EXPECT_EQ(gui->getLives(), 20);
    EXPECT_EQ(gui->getGold(), 120);
    gui->showAll();
    EXPECT_EQ(gui->getHud()->getPosition(), gui->getHud()->getShownPosition());
    gui->pauseGUI();
    gui->resumeGUI();
    gui->hideAll();
    EXPECT_EQ(gui->getHud()->getPosition(), gui->getHud()->getShownPosition() + Vec2(0, 100));
    EXPECT_EQ(gui->getPowerController()->getCalls(),
              (std::vector<std::string>{"showReinforcementPower", "showDizezuPower", "pause", "resume",
                                        "hideReinforcementPower", "hideDizezuPower"}));
}

TEST_F(BQGameHudGLTest, RangeCirclesAreEllipsesSevenTenthsAsHighAsWide)
{
    writeSheet("circles.plist", "circles.png", {{"range_circle.png", 8, 8}, {"rally_circle.png", 8, 8}});
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("circles.plist");
    BQLayerIngameGUI* layer = BQLayerIngameGUI::create();
    BQRange* range = layer->getRange();
    EXPECT_EQ(range->getParent(), nullptr) << "kept out of the tree until shown";
    layer->showRange(Vec2(100, 200), 200);
    EXPECT_EQ(range->getParent(), layer);
    EXPECT_EQ(range->getPosition(), Vec2(100, 200));
    EXPECT_FLOAT_EQ(range->getScaleX(), 200.0f / 275);
    EXPECT_FLOAT_EQ(range->getScaleY(), 140.0f / 275);
    ASSERT_EQ(range->getChildrenCount(), 4);
    engine::Node* quarter = range->getChildren().at(0);
    layer->showRange(Vec2(10, 20), 9);
    EXPECT_FLOAT_EQ(range->getScaleY(), 6.0f / 275) << "int(9 x 0.7) = 6";
    EXPECT_EQ(range->getChildren().at(0), quarter) << "the same look rebuilds nothing";

    BQRange* second = layer->getSecondRange();
    layer->showSecondRange(Vec2(), 100, "rally");
    engine::Node* rallyQuarter = second->getChildren().at(0);
    layer->showSecondRange(Vec2(), 100, "range");
    EXPECT_NE(second->getChildren().at(0), rallyQuarter) << "a new look rebuilds the quarters";
    EXPECT_EQ(second->getPrefix(), "range");

    layer->showRallyRange(Vec2(), 50);
    layer->hideRanges();
    for (BQRange* circle : {range, second, layer->getRallyRange()}) {
        EXPECT_EQ(circle->getParent(), nullptr);
        EXPECT_EQ(circle->getChildrenCount(), 4) << "hidden without clean-up, kept by the layer";
    }
}

} // namespace
