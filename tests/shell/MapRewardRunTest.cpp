// Level 1 won by the game executable's level runner in a save folder of its own and left through the victory
// menu's exit: on the map its five reward cards are dealt in a row that fits the screen and turned, their frames
// drawn in their colours, a tap closes them and the flag goes on; then the map and the title's Start take that
// campaign to the map (behind the clouds transition, of which nothing shows 72 frames after the map came) with
// the view on level 2, the next level to play, not on the flag of the levels to come.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/TitleAnswers.h"
#include "tests/shell/RunGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

// The victory menu's exit button, once the menu's buttons are up (the defended run wins at frame 8833).
const char* const kExit = "622 162";
constexpr int kExitFrame = 9090;
// Every card turned and the tap text in (the map comes about 200 frames after the exit).
constexpr int kCardsShown = 9600;
// The title's start button at rest.
const char* const kStart = "522 165";
// The reward frame's bands: 16 points at its top (red full: the light colour) and bottom (no red: the dark
// one), 132 points from the card's middle; looked at left of the texts above and below the card (points of a
// card drawn at full size).
constexpr float kBandX = -105.0f;
constexpr float kBandY = 124.0f;
// A card is as wide as its frame or the text block under it (220), whichever is wider.
constexpr float kCardText = 220.0f;
const std::string kRewardSheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Map/map_scene";

const Value& at(const ValueMap& map, const char* key)
{
    static const Value none;
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

// The reward frame's width in the sample sheet.
float frameWidth()
{
    const ValueMap sheet = engine::FileUtils::getInstance()->getValueMapFromFile(kRewardSheet + ".plist");
    int x = 0, y = 0, w = 0, h = 0;
    const std::string rect = at(at(at(sheet, "frames").asValueMap(), "map_reward_frame.png").asValueMap(), "frame").asString();
    return std::sscanf(rect.c_str(), "{{%d,%d},{%d,%d}}", &x, &y, &w, &h) == 4 ? static_cast<float>(w) : 0.0f;
}

uint32_t rgba(const ValueMap& colour)
{
    return uint32_t(at(colour, "r").asInt()) << 24 | uint32_t(at(colour, "g").asInt()) << 16 |
           uint32_t(at(colour, "b").asInt()) << 8 | 0xFFu;
}

class MapRewardRunTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    int run(const std::string& name, std::vector<std::string> start, const std::string& script)
    {
        std::vector<std::string> args = {"--headless", "--seed", "7", "--script", _dir.write(name + "_script.txt", script),
                                         "--report", _dir.file(name + ".plist"), "--save-dir", _dir.file("save")};
        args.insert(args.begin() + 1, start.begin(), start.end());
        return bqtest::runGame(args, _dir.file(name + ".txt"));
    }
    std::string output(const std::string& name) const { return bqtest::TempDir::read(_dir.file(name + ".txt")); }
    ValueMap report(const std::string& name) const
    {
        return engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file(name + ".plist"));
    }
    static const ValueMap& interfaceOf(const ValueMap& report) { return at(report, "interface").asValueMap(); }
    static ValueMap flagOf(const ValueMap& report, int level)
    {
        for (const Value& flag : at(interfaceOf(report), "map_flags").asValueVector()) {
            if (at(flag.asValueMap(), "level").asInt() == level) return flag.asValueMap();
        }
        return {};
    }

    bqtest::TempDir _dir;
};

TEST_F(MapRewardRunTest, LevelOnesWinDealsFiveCardsATapClosesThemAndTheTitleBringsTheMapBehindBurstingClouds)
{
    const std::string cards = _dir.file("cards.png");
    const std::string won = bqtest::TempDir::read(bqtest::kLevelOneDefended) + std::to_string(kExitFrame) + " tap " + kExit + "\n" +
                            std::to_string(kCardsShown) + " screenshot " + cards + "\n" +
                            std::to_string(kCardsShown + 1) + " end\n";
    ASSERT_EQ(run("won", {"--level", "1"}, won), 0) << output("won");
    const ValueMap dealt = report("won");
    ASSERT_EQ(at(at(interfaceOf(dealt), "running_scene").asValueMap(), "kind").asString(), "map") << output("won");
    const ValueVector& shown = at(interfaceOf(dealt), "reward_cards").asValueVector();
    ASSERT_EQ(shown.size(), 5u) << "points, a tower, the towers' third level, a hero and the slot";
    EXPECT_EQ(at(dealt, "errors").asInt(), 0) << "the campaign before level 1 held as won\n" << output("won");
    const float width = std::max(kCardText, frameWidth());
    ASSERT_GT(width, kCardText - 1.0f);
    const std::vector<std::string> images = {"map_reward_soul.png", "towerselect_portraits_big_dark_knights.png",
                                             "map_reward_tower_lvl_0002.png", "heroroom_portraits_big_asra.png",
                                             "map_reward_tower_lvl_0001.png"};
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(cards, picture));
    for (size_t i = 0; i < shown.size(); ++i) {
        const ValueMap& card = shown[i].asValueMap();
        EXPECT_EQ(at(card, "image").asString(), images[i]) << i;
        EXPECT_TRUE(at(card, "turned").asBool()) << i;
        EXPECT_TRUE(at(card, "ready_to_close").asBool()) << i;
        // The row, shrunk as a whole, spans the screen's width with every card whole on it, one 270 (scaled)
        // after the other about the middle.
        const float scale = at(card, "scale").asFloat();
        EXPECT_NEAR(at(card, "x").asFloat(), 512.0f + 270.0f * scale * (static_cast<float>(i) - 2.0f), 0.5f) << i;
        EXPECT_GE(at(card, "x").asFloat() - width * scale / 2.0f, 0.0f) << "card " << i << " cut on the left";
        EXPECT_LE(at(card, "x").asFloat() + width * scale / 2.0f, 1024.0f) << "card " << i << " cut on the right";
        EXPECT_GT(270.0f * scale, width * scale) << "cards apart";
        const int x = static_cast<int>(at(card, "x").asFloat() + kBandX * scale);
        const int y = picture.height - 1 - static_cast<int>(at(card, "y").asFloat());
        const int band = static_cast<int>(kBandY * scale);
        EXPECT_TRUE(bqtest::nearColour(bqtest::pixelAt(picture, x, y - band), rgba(at(card, "light").asValueMap()), 3))
            << "card " << i << std::hex << " " << bqtest::pixelAt(picture, x, y - band);
        EXPECT_TRUE(bqtest::nearColour(bqtest::pixelAt(picture, x, y + band), rgba(at(card, "dark").asValueMap()), 3))
            << "card " << i << std::hex << " " << bqtest::pixelAt(picture, x, y + band);
    }
    EXPECT_EQ(at(flagOf(dealt, 1), "status").asInt(), 4) << "the completion waits for the cards";

    // The next visit deals them again; a tap once they are shown closes them and the flag completes, its road
    // bringing level 2.
    ASSERT_EQ(run("closed", {"--start", "map"}, "400 tap 512 100\n1000 end\n"), 0) << output("closed");
    const ValueMap closed = report("closed");
    EXPECT_TRUE(at(interfaceOf(closed), "reward_cards").asValueVector().empty()) << output("closed");
    EXPECT_EQ(at(flagOf(closed, 1), "status").asInt(), 3);
    EXPECT_EQ(at(flagOf(closed, 2), "status").asInt(), 2);

    // Back on the map with level 2 and the levels to come waiting: the view centres on level 2's flag, then moves
    // by (-64, 24), the least that takes flags 0 and 1 from under the bottom row's buttons.
    ASSERT_EQ(run("again", {"--start", "map"}, "200 end\n"), 0) << output("again");
    const ValueMap again = report("again");
    EXPECT_EQ(at(flagOf(again, 99), "status").asInt(), 2);
    EXPECT_NEAR(at(flagOf(again, 2), "x").asFloat(), 512.0f - 64.0f, 1.0f);
    EXPECT_NEAR(at(flagOf(again, 2), "y").asFloat(), 384.0f + 24.0f, 1.0f);

    // From the title, its birth date answered first: the clouds burst open over the map as the doors open, and are
    // gone 72 frames later.
    const int first = bqtest::kAnswered + 60;
    const int last = bqtest::kAnswered + 420;
    std::string title = bqtest::answeredFirst(std::string("10 tap ") + kStart + "\n");
    for (int frame = first; frame <= last; frame += 4) {
        title += std::to_string(frame) + " screenshot " + _dir.file("title" + std::to_string(frame) + ".png") + "\n";
    }
    title += std::to_string(last + 1) + " end\n";
    ASSERT_EQ(run("title", {"--start", "title"}, title), 0) << output("title");
    int mapFrame = -1;
    const ValueMap fromTitle = report("title");
    for (const Value& change : at(fromTitle, "scene_changes").asValueVector()) {
        if (at(change.asValueMap(), "kind").asString() == "map") mapFrame = at(change.asValueMap(), "frame").asInt();
    }
    ASSERT_GE(mapFrame, first) << output("title");
    ASSERT_LE(mapFrame + 72, last);
    int most = 0;
    for (int frame = first; frame <= last; frame += 4) {
        if (frame < mapFrame || frame > mapFrame + 40) continue;
        ASSERT_TRUE(bqtest::readPng(_dir.file("title" + std::to_string(frame) + ".png"), picture));
        most = std::max(most, bqtest::largeCloudPixels(picture));
    }
    EXPECT_GT(most, 1000) << "the clouds cover the map as the doors open";
    const int after = mapFrame + 72 + (4 - (mapFrame + 72 - first) % 4) % 4;
    ASSERT_TRUE(bqtest::readPng(_dir.file("title" + std::to_string(after) + ".png"), picture));
    // The view is on level 2's region, whose neighbour, the ice, has a few such pixels of its own at its edge.
    EXPECT_LE(bqtest::largeCloudPixels(picture), 10) << "frame " << after;
    // The view went to the region of level 2, which the player plays next: its flag stands on the screen.
    const ValueMap levelTwo = flagOf(fromTitle, 2);
    ASSERT_EQ(at(levelTwo, "status").asInt(), 2);
    EXPECT_TRUE(at(levelTwo, "visible").asBool());
    EXPECT_GT(at(levelTwo, "x").asFloat(), 40.0f);
    EXPECT_LT(at(levelTwo, "x").asFloat(), 984.0f);
    EXPECT_GT(at(levelTwo, "y").asFloat(), 40.0f);
    EXPECT_LT(at(levelTwo, "y").asFloat(), 728.0f);
}

} // namespace
