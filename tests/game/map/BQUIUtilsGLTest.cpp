#include "game/map/BQUIUtils.h"

#include "engine/ui/Label.h"
#include "tests/game/support/GameGLTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::Label;
using engine::TextHAlignment;
using engine::TextVAlignment;
using engine::Vec2;

class BQUIUtilsGLTest : public bqtest::GameGLTest {};

TEST_F(BQUIUtilsGLTest, AnAlignedLabelTakesItsTextColourPlaceAnchorAndAlignments)
{
    writeAsset("fonts/ObelixPro.ttf", bqtest::TempDir::read(BQ_TEST_FONT));
    Label* label = BQUIUtils::createAlignedLabel("Kapow", "fonts/ObelixPro.ttf", 12.0f, engine::RGBByteColor(10, 20, 30),
                                                 Vec2(5, 6), engine::Size(80, 40), Vec2(0.5f, 0.5f),
                                                 TextHAlignment::CENTER, TextVAlignment::BOTTOM);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Kapow");
    EXPECT_EQ(label->getTextColor(), engine::RGBAByteColor(10, 20, 30, 255));
    EXPECT_EQ(label->getPosition(), Vec2(5, 6));
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 80.0f) << "laid out in its dimensions";
    EXPECT_FLOAT_EQ(label->getContentSize().height, 40.0f);
}

TEST_F(BQUIUtilsGLTest, WithoutItsFontAnAlignedLabelFallsBackToTheSystemFontKeepingItsAlignments)
{
    bqtest::CaptureStdout capture;
    Label* label = BQUIUtils::createAlignedLabel("Kapow", "fonts/Missing.ttf", 12.0f, engine::RGBByteColor(200, 0, 0),
                                                 Vec2(1, 2), engine::Size::ZERO, Vec2(0.5f, 0.5f),
                                                 TextHAlignment::RIGHT, TextVAlignment::CENTER);
    const std::string log = capture.finish();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Kapow");
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::CENTER);
    EXPECT_EQ(label->getTextColor(), engine::RGBAByteColor(200, 0, 0, 255));
    EXPECT_NE(log.find("ERROR: BQUIUtils::createAlignedLabel: no font fonts/Missing.ttf, drawn in the system font"),
              std::string::npos)
        << log;
}

} // namespace
