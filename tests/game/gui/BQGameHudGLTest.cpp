#include "game/gui/BQGameHud.h"

#include "engine/foundation/Director.h"
#include "engine/ui/Label.h"
#include "tests/game/gui/GuiTestViews.h"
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
    hud->setLives(7);
    EXPECT_EQ(hud->getLivesLabel()->getString(), "-1") << "the setters change no label";
}

// Two shows in a row make one slide; a hide during it turns back from where the HUD is.
TEST_F(BQGameHudGLTest, ASecondShowKeepsTheSlideAndAHideTurnsItBackFromWhereItIs)
{
    engine::Scene* stage = bqtest::runStage();
    BQGameHud* hud = BQGameHud::create();
    BQGameHud* reference = BQGameHud::create();
    stage->addChild(hud);
    stage->addChild(reference);
    const Vec2 shown = hud->getShownPosition();
    hud->show();
    reference->show();
    bqtest::stepSeconds(0.1f);
    hud->show();
    bqtest::stepSeconds(0.05f);
    EXPECT_EQ(hud->getPosition(), reference->getPosition()) << "the second show restarted nothing";
    EXPECT_LT(hud->getPosition().y, shown.y + 100.0f);
    EXPECT_GT(hud->getPosition().y, shown.y);

    const Vec2 turned = hud->getPosition();
    hud->hide();
    EXPECT_TRUE(hud->isMoving());
    EXPECT_TRUE(hud->isHiding());
    bqtest::stepSeconds(0.02f);
    EXPECT_GE(hud->getPosition().y, turned.y) << "out from where it was, not from the shown place";
    EXPECT_LT(hud->getPosition().y, turned.y + 1.0f);
    bqtest::stepSeconds(0.2f);
    EXPECT_EQ(hud->getPosition(), shown + Vec2(0, 100)) << "rests where it started, 100 above";
    EXPECT_FALSE(hud->isMoving());

    hud->hide();
    hud->show();
    bqtest::stepSeconds(0.26f);
    EXPECT_EQ(hud->getPosition(), shown) << "a show interrupts a hide";
    hud->show();
    EXPECT_TRUE(hud->isMoving()) << "a show at rest replays the move to the same place";
    bqtest::stepSeconds(0.26f);
    EXPECT_EQ(hud->getPosition(), shown);
}

// Above 7 inches of diagonal the HUD is drawn at 0.9; its corner stays 10 and 14 points inside the safe area,
// 25 points further left on a notched phone.
TEST_F(BQGameHudGLTest, ScaleAndPlaceFollowTheScreenAndItsSafeArea)
{
    const struct {
        const char* model;
        int dpi;
        engine::Size frame;
        engine::Size design;
        engine::Rect safe;
        float scale;
        Vec2 shown;
    } cases[] = {
        // 2048 x 1536 at 264 dpi: 9.7 inches.
        {"iPad6,4", 264, {2048, 1536}, {1024, 768}, {0, 0, 1024, 768}, 0.9f, {10, 754}},
        // An iPad with insets measures from the whole design area.
        {"iPad8,1", 264, {2388, 1668}, {1024, 715}, {0, 8.5f, 1024, 700}, 0.9f, {10, 701}},
        // 2436 x 1125 at 458 dpi: 5.9 inches; the safe area starts 26.5 points up.
        {"iPhone10,3", 458, {2436, 1125}, {1024, 473}, {55.5f, 26.5f, 913, 446.5f}, 1.0f, {41, 459}},
        // A phone without insets: no move left.
        {"iPhone8,1", 326, {1334, 750}, {1024, 576}, {0, 0, 1024, 576}, 1.0f, {10, 562}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        bqtest::ScopedDevice device(c.model, c.dpi);
        bqtest::useView(new bqtest::DeviceView(c.frame, c.design, c.safe));
        BQGameHud* hud = BQGameHud::create();
        EXPECT_FLOAT_EQ(hud->getScale(), c.scale);
        EXPECT_EQ(hud->getShownPosition(), c.shown);
        EXPECT_EQ(hud->getPosition(), c.shown + Vec2(0, 100));
    }
}

} // namespace
