// The stat lines under the quick menu's tooltip: icon types, offsets, at most three lines, and the room the
// tooltip panel keeps for them.
#include "game/gui/BQToolTipQuickMenu.h"

#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQUITooltip.h"
#include "tests/game/gui/QuickMenuGLTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// The icon type picks the entry it shows: the cases below read index 0 for types 0 and 1, index 1
// for type 2, index 2 for types 3 and 4, and index 3 for type 5.
const ValueVector kValues{Value("10-20"), Value("1.5"), Value("250"), Value("x")};

// Builds one entry of the items list. The extra map is taken by value and becomes the entry
// itself, so its keys end up beside "icon" and "text", and an "icon" or "text" already in it is
// overwritten.
Value line(const Value& iconType, float iconX, float textX, ValueMap extra = {})
{
    extra["icon"] = Value(ValueMap{{"icon_type", iconType}, {"position_offset", bqtest::point(iconX, 0)}});
    extra["text"] = Value(ValueMap{{"position_offset", bqtest::point(textX, 0)}});
    return Value(extra);
}

// Nests the entries the way setContent reads them: a "bottom_text" section whose "items" hold the
// lines. Its own text stays empty, so whatever shows comes from the entries.
ValueMap withLines(const ValueVector& lines)
{
    return ValueMap{{"bottom_text", Value(ValueMap{{"text", Value("")}, {"items", Value(lines)}})}};
}

class BQToolTipQuickMenuGLTest : public bqtest::QuickMenuGLTest {
protected:
    // The base set-up has to run first, because the strip is added to the scene at the end.
    void SetUp() override
    {
        QuickMenuGLTest::SetUp();
        content = BQToolTipQuickMenu::create();
        ASSERT_NE(content, nullptr);
        scene->addChild(content);
    }

    // Counts the lines by their labels and checks for each slot that label and icon are shown or
    // hidden together. A slot with only one of the two fails here, with its index, even when the
    // count is right.
    int shownLines() const
    {
        int shown = 0;
        for (int i = 0; i < BQToolTipQuickMenu::kLineCount; ++i) {
            EXPECT_EQ(content->getLineLabel(i)->isVisible(), content->getLineIcon(i)->isVisible()) << i;
            if (content->getLineLabel(i)->isVisible()) ++shown;
        }
        return shown;
    }

    BQToolTipQuickMenu* content = nullptr;
};

TEST_F(BQToolTipQuickMenuGLTest, EachIconTypeShowsItsValueBesideItsIcon)
{
    EXPECT_EQ(content->getContentSize().width, 200.0f);
    EXPECT_EQ(content->getContentSize().height, 25.0f);
    EXPECT_EQ(content->getAnchorPoint(), Vec2(0, 0));
    const struct {
        int type;
        const char* text;
        const char* icon;
        // Added to the text's x only, never to the icon's. For type 0 the label stands at 30 + 96
        // + 10 = 136 and the icon at 20 + 96 = 116.
        float textShift;
    } cases[] = {{0, "10-20", "quickmenu_tooltip_icons_0002.png", 10}, {1, "10-20", "quickmenu_tooltip_icons_0003.png", 12},
                 {2, "1.5", "quickmenu_tooltip_icons_0006.png", 11},   {3, "250", "quickmenu_tooltip_icons_0004.png", 12},
                 {4, "250", "quickmenu_tooltip_icons_0005.png", 12},   {5, "x", "quickmenu_tooltip_icons_0001.png", 12}};
    // The same strip takes all six cases in turn, so each pass also shows that setContent replaces
    // the text, frame and position of the one before.
    for (const auto& c : cases) {
        content->setContent(withLines({line(Value(c.type), 20, 30)}), kValues);
        ASSERT_TRUE(content->isVisible()) << c.type;
        ASSERT_EQ(shownLines(), 1) << c.type;
        EXPECT_EQ(content->getLineLabel(0)->getString(), c.text) << c.type;
        EXPECT_TRUE(showsFrame(content->getLineIcon(0), c.icon)) << c.type;
        EXPECT_EQ(content->getLineLabel(0)->getPosition(), Vec2(30 + 96 + c.textShift, 10)) << c.type;
        EXPECT_EQ(content->getLineIcon(0)->getPosition(), Vec2(20 + 96, 10)) << c.type;
        EXPECT_EQ(content->getLineLabel(0)->getAnchorPoint(), Vec2(0, 0.5f));
    }
}

TEST_F(BQToolTipQuickMenuGLTest, AnotherIconTypeKeepsTheEntrysOwnTextIconAndShift)
{
    // These keys lie on the entry itself, not inside its "icon" section. Type 9 is outside the
    // table above, so the frame and the shift of 5 must come from here: 40 + 96 + 5 = 141.
    ValueMap own{{"sprite", Value("quickmenu_tooltip_icons_0004.png")}, {"sprite_offset", Value(5)}};
    Value entry = line(Value(9), 0, 40, own);
    // The text is given as a key of the string table, and the label has to show its translation
    // rather than the key.
    entry.asValueMap()["text"].asValueMap()["string"] = Value("OPEN_TOWER_TITLE");
    content->setContent(withLines({entry}), kValues);
    ASSERT_EQ(shownLines(), 1);
    EXPECT_EQ(content->getLineLabel(0)->getString(), "Open tower") << "translated";
    EXPECT_TRUE(showsFrame(content->getLineIcon(0), "quickmenu_tooltip_icons_0004.png"));
    EXPECT_EQ(content->getLineLabel(0)->getPosition(), Vec2(40 + 96 + 5, 10));
}

TEST_F(BQToolTipQuickMenuGLTest, OnlyTheFirstThreeItemsAreShownInTheirOrder)
{
    // The fourth entry is complete and has a value, "x", so only the limit of three lines can keep
    // it out.
    content->setContent(withLines({line(Value(0), 0, 0), line(Value(2), 60, 60), line(Value(3), 120, 120),
                                   line(Value(5), 180, 180)}),
                        kValues);
    ASSERT_EQ(shownLines(), 3);
    EXPECT_EQ(content->getLineLabel(0)->getString(), "10-20");
    EXPECT_EQ(content->getLineLabel(1)->getString(), "1.5");
    EXPECT_EQ(content->getLineLabel(2)->getString(), "250");

    content->setContent(withLines({line(Value(5), 0, 0)}), kValues);
    EXPECT_EQ(shownLines(), 1) << "lines left from before are hidden";
}

TEST_F(BQToolTipQuickMenuGLTest, WithoutItemsTheStripIsInvisibleAndThePanelTwentyFivePointsLower)
{
    const ValueMap font{{"name", Value("Comic_Book.ttf")}, {"size", Value(14)}};
    const ValueMap texts{{"title_text", Value(ValueMap{{"text", Value("T")}, {"font", Value(font)}})},
                         {"main_text", Value(ValueMap{{"text", Value("Main")}, {"font", Value(font)}})}};
    // The strip leaves the scene here because the panel below receives it as its content node.
    content->removeFromParent();
    // Filled before the panel is created, so that the first height measured includes the strip and
    // can serve as the reference.
    content->setContent(withLines({line(Value(0), 0, 0)}), kValues);
    BQUITooltip* tooltip = BQUITooltip::create(Vec2(500, 400), "quickmenu_tooltip", engine::Size(215, 0),
                                               Vec2(0.5f, 0.5f), texts, Vec2(), 0, content, 11, 11, 2, 4, true);
    ASSERT_NE(tooltip, nullptr);
    scene->addChild(tooltip);
    const float withItems = tooltip->getBackgroundSize().height;

    // Two ways to have no items: no "bottom_text" at all, and one without an "items" list.
    for (const ValueMap& settings : {ValueMap(), ValueMap{{"bottom_text", Value(ValueMap{{"text", Value("")}})}}}) {
        content->setContent(settings, kValues);
        EXPECT_FALSE(content->isVisible());
        EXPECT_EQ(shownLines(), 0);
        // The panel is laid out again by setTexts, so the height is read after it. The difference
        // of 25 is the strip's own height.
        tooltip->setTexts(engine::Size(215, 0), texts, 2, 4);
        EXPECT_FLOAT_EQ(tooltip->getBackgroundSize().height, withItems - 25.0f);
    }
}

TEST_F(BQToolTipQuickMenuGLTest, AMissingOrEmptyValueLeavesItsLineOutAndAnEntryWithoutOffsetsIsNotShown)
{
    bqtest::CaptureStdout capture;
    // Type 5 reads index 3, but the list has two values. The log line therefore says "value 3 of
    // 2", an index from zero followed by a count.
    content->setContent(withLines({line(Value(5), 0, 0)}), ValueVector{Value("1"), Value("2")});
    EXPECT_EQ(shownLines(), 0) << "no heart without a number";

    // A tower's values: damage and speed, no armour, no health.
    content->setContent(withLines({line(Value(0), -92, -92), line(Value(2), -30, -30), line(Value(5), 50, 50)}),
                        ValueVector{Value("4-6"), Value("COOLDOWN_2"), Value(""), Value("")});
    ASSERT_EQ(shownLines(), 2);
    EXPECT_TRUE(content->getLineIcon(0)->isVisible());
    EXPECT_TRUE(content->getLineIcon(1)->isVisible());
    EXPECT_FALSE(content->getLineIcon(2)->isVisible()) << "the heart of a tower without health";

    // One entry loses its whole "text" section, the next only the offset inside "icon". Either gap
    // hides the complete line, while the sound third entry keeps slot 2 instead of moving up.
    Value noText = line(Value(0), 0, 0);
    noText.asValueMap().erase("text");
    Value noIconOffset = line(Value(2), 0, 0);
    noIconOffset.asValueMap()["icon"].asValueMap().erase("position_offset");
    content->setContent(withLines({noText, noIconOffset, line(Value(3), 50, 50)}), kValues);
    EXPECT_FALSE(content->getLineLabel(0)->isVisible());
    EXPECT_FALSE(content->getLineLabel(1)->isVisible());
    EXPECT_TRUE(content->getLineLabel(2)->isVisible());
    EXPECT_EQ(content->getLineLabel(2)->getString(), "250");
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR: BQToolTipQuickMenu: icon type 5 shows value 3 of 2"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR: BQToolTipQuickMenu: line 1 lacks"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR: BQToolTipQuickMenu: line 2 lacks"), std::string::npos) << log;
}

} // namespace
