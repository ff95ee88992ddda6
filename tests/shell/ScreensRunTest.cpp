// The title's and the map's screens played by the game executable's level runner and looked at in screenshots of
// 1024 x 768: the birth-date dialog's ribbon leaves its welcome free, the difficulty choice writes its names beside
// its portraits, every level's briefing shows its picture, the rooms' backdrop hides the map, the credits show
// every line over tiles without seams, and a campaign whose next level waits to be revealed still gets its flags
// and its interface from the title.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/NamedRunTest.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/TitleAnswers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

const std::string kSprites = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/";
// The title's start button at rest.
const char* const kStart = "522 165";
// With level 2 waiting the map centres on its flag (560, 640 on the map), then moves by (-64, 24) to keep the
// flags clear of the buttons: flags 0, 1 and 2 then stand at these screen points, a tap 10 points above a flag's
// middle taking its cloth.
const char* const kFlagTaps[] = {"217 77", "587 177", "447 417"};
// The difficulty choice's normal portrait, which the first flag's tap brings over the briefing.
const char* const kNormal = "383 338";
// The map's buttons (the bottom row once the tutorial was seen) and the options popup's credits button.
const char* const kUpgradesButton = "579 68";
const char* const kOptionsButton = "979 723";
const char* const kCreditsButton = "820 338";
// Frames by which each screen has settled.
constexpr int kDialogUp = bqtest::kSplashFrames + 64;

const Value& at(const ValueMap& map, const char* key)
{
    static const Value none;
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

uint32_t colour(int r, int g, int b)
{
    return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | 0xFFu;
}

uint32_t frameMiddle(const std::string& sheet, const std::string& frame)
{
    return bqtest::sheetFrameMiddle(kSprites + sheet + ".plist", kSprites + sheet + ".png", frame);
}

class ScreensRunTest : public bqtest::NamedRunTest {
protected:
    // A run in a save folder of its own under its name.
    int run(const std::string& name, std::vector<std::string> start, const std::string& script)
    {
        return NamedRunTest::run(name, std::move(start), script, {"--save-dir", _dir.file(name)});
    }
    // A save of the run's own holding the campaign's levels (number, status, stars), as a player's would, and
    // whether the tutorial was seen (the map's bottom row waits for it).
    void saveCampaign(const std::string& name, const std::vector<std::pair<int, int>>& statuses,
                      bool tutorialViewed = false) const
    {
        ValueVector levels;
        for (const auto& [level, status] : statuses) {
            levels.emplace_back(ValueMap{{"level_index", Value(level)}, {"status", Value(status)},
                                         {"stars", Value(status == 3 ? 3 : 0)}});
        }
        ValueMap save{{"campaign", Value(ValueMap{{"levels", Value(levels)}})}, {"tutorial_viewed", Value(tutorialViewed)}};
        ASSERT_TRUE(engine::FileUtils::getInstance()->writeValueMapToFile(save, _dir.file(name + "/save_data.plist")));
    }
    // Levels 0 and 1 won, level 2 and the levels to come waiting.
    void saveUpToLevelTwo(const std::string& name) const { saveCampaign(name, {{0, 3}, {1, 3}, {2, 2}, {99, 2}}); }
};

TEST_F(ScreensRunTest, TheBirthDateDialogsRibbonLeavesItsWelcomeFree)
{
    ASSERT_EQ(run("title", {"--start", "title"},
                  std::to_string(kDialogUp) + " screenshot " + shot("title") + "\n" + std::to_string(kDialogUp + 1) +
                      " end\n"),
              0)
        << output("title");
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(shot("title"), picture));
    // "Welcome!" (size 35) is written 425 up the 700 x 480 panel centred on the screen: its glyphs fill the band
    // 551 to 587 round x 512. Neither the panel's ribbon nor anything else is drawn over them.
    const uint32_t panel = frameMiddle("MainScreen/privacy", "privacy_container.png");
    const uint32_t ribbon = frameMiddle("MainScreen/privacy", "privacy_warning_header.png");
    EXPECT_EQ(bqtest::pixelsNear(picture, 412, 551, 612, 587, ribbon, 6), 0);
    EXPECT_LE(bqtest::straysOverText(picture, 412, 551, 612, 587, panel, {colour(227, 207, 194)}, 40.0), 4);
    EXPECT_GT(bqtest::pixelsNear(picture, 412, 551, 612, 587, colour(227, 207, 194), 8), 100) << "the welcome shows";
}

TEST_F(ScreensRunTest, TheDifficultyChoiceWritesItsNamesAndDescriptionsBesideItsPortraits)
{
    saveUpToLevelTwo("choice");
    ASSERT_EQ(run("choice", {"--start", "map"},
                  std::string("200 tap ") + kFlagTaps[2] + "\n300 screenshot " + shot("choice") + "\n301 end\n"),
              0)
        << output("choice");
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(shot("choice"), picture));
    // Each portrait settles with its frame's bottom-left corner at (250 k, 185); its name is written from 130 up
    // the frame down, its description from 100 down, both centred 133 in: the band 225 to 318 on the screen.
    const uint32_t frame = bqtest::sheetFramePoint(kSprites + "Map/map_scene.plist", kSprites + "Map/map_scene.png",
                                                   "difficulty_portraits_background.png", 0.5f, 0.75f);
    const std::vector<uint32_t> texts = {colour(250, 217, 183), colour(160, 129, 121)};
    for (int k = 0; k < 4; ++k) {
        const float left = 250.0f * static_cast<float>(k) + 28.0f;
        EXPECT_LE(bqtest::straysOverText(picture, left, 225, left + 210, 318, frame, texts, 40.0), 4) << "portrait " << k;
        EXPECT_GT(bqtest::pixelsNear(picture, left, 285, left + 210, 318, texts[0], 10), 20) << "its name, portrait " << k;
    }
}

// The briefing of each level the map shows: its picture is there, and no frame the screen asks for is missing.
TEST_F(ScreensRunTest, EveryLevelsBriefingShowsItsPicture)
{
    for (int level = 0; level < 3; ++level) {
        const std::string name = "briefing" + std::to_string(level);
        saveUpToLevelTwo(name);
        ASSERT_EQ(run(name, {"--start", "map"},
                      std::string("200 tap ") + kFlagTaps[level] + "\n300 tap " + kNormal + "\n400 screenshot " + shot(name) +
                          "\n401 end\n"),
                  0)
            << output(name);
        const ValueMap result = report(name);
        const ValueMap& briefing = at(at(result, "interface").asValueMap(), "briefing").asValueMap();
        ASSERT_EQ(at(briefing, "level").asInt(), level) << output(name);
        const ValueMap& picture = at(briefing, "picture").asValueMap();
        ASSERT_FALSE(picture.empty()) << "level " << level;
        EXPECT_TRUE(at(picture, "visible").asBool()) << "level " << level;
        EXPECT_EQ(output(name).find("no sprite frame"), std::string::npos) << output(name);
        // The picture's sky above its middle, not the briefing's own panel.
        bqtest::Picture screen;
        ASSERT_TRUE(bqtest::readPng(shot(name), screen));
        const uint32_t base = frameMiddle("Map/map_levelselect", "map_levelselect_base_stage_mode.png");
        const int x = static_cast<int>(at(picture, "x").asFloat());
        const int y = screen.height - 1 - static_cast<int>(at(picture, "y").asFloat() + 50.0f);
        EXPECT_FALSE(bqtest::nearColour(bqtest::pixelAt(screen, x, y), base, 12)) << "level " << level;
    }
}

TEST_F(ScreensRunTest, TheUpgradesRoomsBackdropHidesTheMapBehindIt)
{
    saveUpToLevelTwo("room");
    ASSERT_EQ(run("room", {"--start", "map", "--tutorial-viewed"},
                  std::string("200 tap ") + kUpgradesButton + "\n500 screenshot " + shot("room") + "\n501 end\n"),
              0)
        << output("room");
    ASSERT_EQ(at(at(at(report("room"), "interface").asValueMap(), "room").asValueMap(), "name").asString(),
              "upgrades_room");
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(shot("room"), picture));
    // Below the armies and the room's buttons the backdrop is its tile alone: one colour, where the map (its
    // roads, flags and the bottom row of buttons) would show through a tile that lets it.
    const uint32_t first = bqtest::pixelAt(picture, 250, 740);
    int other = 0;
    for (int y = 720; y < 766; y += 2) {
        for (int x = 250; x < 650; x += 2) other += bqtest::pixelAt(picture, x, y) != first ? 1 : 0;
    }
    EXPECT_EQ(other, 0);
}

TEST_F(ScreensRunTest, TheCreditsShowEveryLineOverTilesWithoutSeams)
{
    saveUpToLevelTwo("credits");
    ASSERT_EQ(run("credits", {"--start", "map"},
                  std::string("200 tap ") + kOptionsButton + "\n260 tap " + kCreditsButton + "\n330 screenshot " +
                      shot("credits") + "\n331 end\n"),
              0)
        << output("credits");
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(shot("credits"), picture));
    // Before their scroll starts the credits hang from the top of the screen: "A game by" 100 points down, the
    // first names 280 down and on, the "Art and sound" names under their title 620 down.
    EXPECT_GT(bqtest::pixelsNear(picture, 312, 658, 712, 678, colour(208, 202, 186), 10), 40) << "\"A game by\" shows";
    EXPECT_GT(bqtest::pixelsNear(picture, 200, 135, 824, 160, colour(240, 236, 224), 10), 40) << "the art's names";
    // The tiles are stacked 500 apart from the credits' bottom (the credits as long as their texts): wherever one
    // meets the next, nothing of the map may show between them (looked at beside the texts, below the close
    // button).
    const uint32_t tile = frameMiddle("Map/map_options", "credits_tile.png");
    for (int y = 80; y < 768; ++y) {
        for (int x = 20; x < 1000; x += x >= 230 && x < 790 ? 560 : 7) {
            ASSERT_TRUE(bqtest::nearColour(bqtest::pixelAt(picture, x, y), tile, 20)) << x << " " << y << std::hex << " "
                                                                                      << bqtest::pixelAt(picture, x, y);
        }
    }
}

TEST_F(ScreensRunTest, ACampaignWhoseNextLevelWaitsToBeRevealedGetsItsFlagsAndInterfaceFromTheTitle)
{
    // Level 0 won and level 1 not yet revealed (its flag drops in on the next visit).
    saveCampaign("reveal", {{0, 3}, {1, 1}}, true);
    ASSERT_EQ(run("reveal", {"--start", "title"}, bqtest::answeredFirst(std::string("10 tap ") + kStart + "\n600 end\n")), 0)
        << output("reveal");
    const ValueMap result = report("reveal");
    const ValueMap& interface = at(result, "interface").asValueMap();
    ASSERT_EQ(at(at(interface, "running_scene").asValueMap(), "kind").asString(), "map") << output("reveal");
    std::vector<int> flags;
    for (const Value& flag : at(interface, "map_flags").asValueVector()) {
        if (at(flag.asValueMap(), "visible").asBool()) flags.push_back(at(flag.asValueMap(), "level").asInt());
    }
    EXPECT_EQ(flags, (std::vector<int>{0, 1}));
    const ValueMap& view = at(interface, "map_view").asValueMap();
    EXPECT_FALSE(at(view, "touch_cover").asBool()) << "the map takes touches";
    EXPECT_TRUE(at(view, "hud_shown").asBool());
    EXPECT_TRUE(at(view, "buttons_shown").asBool());
}

} // namespace
