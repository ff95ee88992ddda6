// The levels' own screens played by the game executable's level runner and looked at in screenshots of
// 1024 x 768 and in its reports: the tips' and the hero hint's pictures keep off the parchment's texts, the power
// tooltip leaves with the power bar, the stage's label stands between the bar's corners, the tutorial level shows
// its pause button, level 2's outro plays in the campaign only, a later level from a fresh save finds the levels
// before it won, and a run follows a restarted level to its own end.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/NamedRunTest.h"
#include "tests/shell/Pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

const std::string kFixtures = BQ_SOURCE_DIR "/tests/fixtures/levels/";
const std::string kSprites = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/";
// The second tip's button, third from the top of the notification buttons once level 1's third wave is out.
const char* const kTipTwoButton = "50 528";
// The end menus' exit and restart buttons once they are up.
const char* const kExit = "622 122";
const char* const kRestart = "402 122";
// Frames the level 2 and undefended level 1 runs end on (victory and defeat), and level 0's first try.
constexpr int kLevelTwoWon = 7357;
constexpr int kLevelOneLost = 5848;

const Value& at(const ValueMap& map, const char* key)
{
    static const Value none;
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

uint32_t colourOf(const ValueMap& map)
{
    return uint32_t(at(map, "r").asInt()) << 24 | uint32_t(at(map, "g").asInt()) << 16 | uint32_t(at(map, "b").asInt()) << 8 |
           0xFFu;
}

uint32_t frameMiddle(const std::string& sheet, const std::string& frame)
{
    return bqtest::sheetFrameMiddle(kSprites + sheet + ".plist", kSprites + sheet + ".png", frame);
}

class LevelScreensRunTest : public bqtest::NamedRunTest {
protected:
    static const ValueMap& interfaceOf(const ValueMap& report) { return at(report, "interface").asValueMap(); }
    static std::string fixture(const std::string& file) { return bqtest::TempDir::read(kFixtures + file); }
    // A fixture without the lines of the given frame.
    static std::string fixtureWithout(const std::string& file, const std::string& frame)
    {
        std::string kept;
        const std::string all = fixture(file);
        size_t at = 0;
        while (at < all.size()) {
            const size_t end = std::min(all.find('\n', at), all.size());
            const std::string line = all.substr(at, end - at);
            if (line.rfind(frame + " ", 0) != 0) kept += line + "\n";
            at = end + 1;
        }
        return kept;
    }

    // The open parchment's texts have nothing but their own colours over the parchment in their boxes.
    void expectTextsFree(const std::string& name, const std::vector<const char*>& keys)
    {
        const ValueMap result = report(name);
        const ValueMap& tooltip = at(interfaceOf(result), "notification_tooltip").asValueMap();
        bqtest::Picture picture;
        ASSERT_TRUE(bqtest::readPng(shot(name), picture));
        const uint32_t parchment = bqtest::sheetFrameMiddle(kSprites + "Gameplay/Gui/gui_ingame.plist",
                                                            kSprites + "Gameplay/Gui/gui_ingame.png",
                                                            "notification_parchment.png");
        for (const char* key : keys) {
            const ValueMap& text = at(at(tooltip, "texts").asValueMap(), key).asValueMap();
            ASSERT_FALSE(text.empty()) << name << " " << key << "\n" << output(name);
            EXPECT_LE(bqtest::straysOverText(picture, at(text, "left").asFloat(), at(text, "bottom").asFloat(),
                                             at(text, "right").asFloat(), at(text, "top").asFloat(), parchment,
                                             {colourOf(text)}, 40.0),
                      4)
                << name << " " << key << ": " << at(text, "text").asString();
        }
    }
};

TEST_F(LevelScreensRunTest, TheSecondTipsPicturesKeepOffItsTexts)
{
    // Level 1 defended, the second tip's button tapped once the third wave is out.
    ASSERT_EQ(run("tip", {"--level", "1"},
                  fixture("level1_defended.txt") + "4500 tap " + kTipTwoButton + "\n4600 screenshot " + shot("tip") +
                      "\n4601 end\n"),
              0)
        << output("tip");
    ASSERT_EQ(at(at(interfaceOf(report("tip")), "notification_tooltip").asValueMap(), "kind").asString(), "tip_2");
    expectTextsFree("tip", {"main"});
}

TEST_F(LevelScreensRunTest, TheHeroHintsPicturesAndBubblesKeepOffItsTextAndItsBubblesRead)
{
    // Level 0's first try, the hero's notice open at the third wave.
    ASSERT_EQ(run("hint", {"--level", "0"},
                  fixtureWithout("level0_first_try.txt", "6000") + "5940 screenshot " + shot("hint") + "\n5941 end\n"),
              0)
        << output("hint");
    ASSERT_EQ(at(at(interfaceOf(report("hint")), "notification_tooltip").asValueMap(), "kind").asString(), "hero");
    expectTextsFree("hint", {"title", "main"});
    // The bubbles' dark text stands on a light panel.
    const uint32_t bubble = frameMiddle("Gameplay/Gui/gui_ingame", "notification_tooltip.png");
    EXPECT_GT(bqtest::brightness(bubble) - bqtest::brightness(0x43291CFFu), 300) << std::hex << bubble;
}

TEST_F(LevelScreensRunTest, TheNewPowerTooltipLeavesWithThePowerBarWhenTheLevelIsWon)
{
    ASSERT_EQ(run("won", {"--level", "0"}, fixture("level0_first_try.txt")), 0) << output("won");
    const ValueMap won = report("won");
    ASSERT_EQ(at(won, "outcome").asString(), "victory");
    EXPECT_EQ(at(at(interfaceOf(won), "end_menu").asValueMap(), "kind").asString(), "campaign");
    for (const Value& tooltip : at(interfaceOf(won), "tooltips").asValueVector()) {
        EXPECT_NE(at(tooltip.asValueMap(), "main").asString(), "New power!") << "over the victory banner";
    }
}

TEST_F(LevelScreensRunTest, TheStagesLabelStandsBetweenTheBarsCorners)
{
    ASSERT_EQ(run("bar", {"--level", "1", "--tutorial-viewed", "--item", "BQ7_POWER_UP_BOMB=3", "--equip",
                          "BQ7_POWER_UP_BOMB", "--item", "BQ7_POWER_UP_DRILL_MINE=2", "--equip", "BQ7_POWER_UP_DRILL_MINE"},
                  "200 screenshot " + shot("bar") + "\n201 end\n"),
              0)
        << output("bar");
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(shot("bar"), picture));
    // The label's light letters in the bottom 30 points: all clear of the hero and powers' corner (up to 331) and
    // the items' corner (from 795).
    int letters = 0;
    int covered = 0;
    for (int y = picture.height - 30; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (!bqtest::nearColour(bqtest::pixelAt(picture, x, y), 0xF0F0DCFFu, 6)) continue;
            ++letters;
            covered += x < 331 || x >= 795 ? 1 : 0;
        }
    }
    EXPECT_GT(letters, 20);
    EXPECT_EQ(covered, 0);
}

TEST_F(LevelScreensRunTest, TheTutorialLevelShowsItsPauseButtonASecondIntoTheTutorial)
{
    ASSERT_EQ(run("pause", {"--level", "0"},
                  fixtureWithout("level0_first_try.txt", "6000") + "1100 screenshot " + shot("early") + "\n1600 screenshot " +
                      shot("later") + "\n1601 end\n"),
              0)
        << output("pause");
    const ValueMap result = report("pause");
    const ValueMap& interface = interfaceOf(result);
    ASSERT_GE(at(interface, "tutorial_step").asInt(), 0) << "the tutorial still runs";
    const ValueMap& button = at(interface, "pause_button").asValueMap();
    ASSERT_FALSE(button.empty());
    const float x = at(button, "x").asFloat();
    const float y = at(button, "y").asFloat();
    EXPECT_LT(y + 20.0f, 768.0f) << "on the screen";
    const uint32_t look = frameMiddle("Gameplay/Gui/gui_ingame", "hud_buttons_0001.png");
    for (const char* name : {"early", "later"}) {
        bqtest::Picture picture;
        ASSERT_TRUE(bqtest::readPng(shot(name), picture));
        EXPECT_TRUE(bqtest::nearColour(bqtest::pixelAt(picture, static_cast<int>(x), picture.height - 1 - static_cast<int>(y)),
                                       look, 12))
            << name << std::hex << " " << bqtest::pixelAt(picture, static_cast<int>(x), picture.height - 1 - static_cast<int>(y));
    }
}

// Level 2's win in each mode: its outro comic in the campaign, the mode's own victory menu in the challenges.
TEST_F(LevelScreensRunTest, LevelTwosOutroPlaysInTheCampaignAndTheChallengesShowTheirVictoryMenus)
{
    struct Case {
        const char* mode;
        int comicPage;
        const char* menu;
    };
    for (const Case& c : {Case{"campaign", 1, ""}, Case{"heroic", 0, "heroic"}, Case{"iron", 0, "iron"}}) {
        const std::string name = std::string("level2_") + c.mode;
        ASSERT_EQ(run(name, {"--level", "2", "--mode", c.mode}, fixture("level2_defended.txt")), 0) << output(name);
        const ValueMap result = report(name);
        ASSERT_EQ(at(result, "outcome").asString(), "victory") << c.mode;
        EXPECT_EQ(at(interfaceOf(result), "comic_page").asInt(), c.comicPage) << c.mode;
        EXPECT_EQ(at(at(interfaceOf(result), "end_menu").asValueMap(), "kind").asString(), c.menu) << c.mode;
    }
}

TEST_F(LevelScreensRunTest, ALaterLevelFromAFreshSaveFindsTheLevelsBeforeItWon)
{
    // Level 2 won in the heroic challenge and left through its menu for the map, which checks the campaign.
    ASSERT_EQ(run("later", {"--level", "2", "--mode", "heroic"},
                  fixture("level2_defended.txt") + std::to_string(kLevelTwoWon + 303) + " tap " + kExit + "\n" +
                      std::to_string(kLevelTwoWon + 800) + " end\n"),
              0)
        << output("later");
    const ValueMap result = report("later");
    ASSERT_EQ(at(at(interfaceOf(result), "running_scene").asValueMap(), "kind").asString(), "map") << output("later");
    EXPECT_EQ(at(result, "errors").asInt(), 0) << output("later");
    for (const Value& flag : at(interfaceOf(result), "map_flags").asValueVector()) {
        const int level = at(flag.asValueMap(), "level").asInt();
        if (level < 2) {
            EXPECT_EQ(at(flag.asValueMap(), "status").asInt(), 3) << "level " << level;
        }
    }
}

TEST_F(LevelScreensRunTest, ARunFollowsARestartedLevelToItsOwnEnd)
{
    // Level 1 lost undefended, restarted from the defeat menu and lost again the same way; the script has no end.
    const int restart = kLevelOneLost + 260;
    const int again = restart + 300;
    ASSERT_EQ(run("restart", {"--level", "1"},
                  fixture("level1_undefended.txt") + std::to_string(restart) + " tap " + kRestart + "\n" +
                      std::to_string(again) + " tower 3 sell_tower holder\n" + std::to_string(again + 60) +
                      " call_wave\n"),
              0)
        << output("restart");
    const ValueMap result = report("restart");
    EXPECT_EQ(at(at(interfaceOf(result), "running_scene").asValueMap(), "kind").asString(), "new_level");
    EXPECT_EQ(at(result, "outcome").asString(), "defeat") << output("restart");
    // Its script runs as the first level's did from the restart's tower sale on, so it is lost as late after it.
    EXPECT_GE(at(result, "end_frame").asInt(), again + kLevelOneLost) << "the second level's own end";
}

} // namespace
