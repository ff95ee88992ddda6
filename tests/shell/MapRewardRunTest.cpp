// Level 1 won by the game executable's level runner in a save folder of its own and left through the victory
// menu's exit: on the map its five reward cards are dealt and turned, their frames drawn in their colours, a tap
// closes them and the flag goes on; then the title's Start takes that campaign to the map behind the clouds
// transition, of which nothing shows 72 frames after the map came.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/TitleAnswers.h"
#include "tests/shell/RunGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

const std::string kDefended = BQ_SOURCE_DIR "/tests/fixtures/levels/level1_defended.txt";
// The victory menu's exit button, once the menu's buttons are up (the defended run wins at frame 8833).
const char* const kExit = "622 162";
constexpr int kExitFrame = 9090;
// Every card turned and the tap text in (the map comes about 200 frames after the exit).
constexpr int kCardsShown = 9600;
// The title's start button at rest.
const char* const kStart = "522 165";
// The reward frame's bands: 18 points at its top (red full: the light colour) and bottom (no red: the dark
// one), 155 points from the card's middle; looked at left of the texts above and below the card.
constexpr float kBandX = -105.0f;
constexpr float kBandY = 150.0f;

const Value& at(const ValueMap& map, const char* key)
{
    static const Value none;
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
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
    const std::string won = bqtest::TempDir::read(kDefended) + std::to_string(kExitFrame) + " tap " + kExit + "\n" +
                            std::to_string(kCardsShown) + " screenshot " + cards + "\n" +
                            std::to_string(kCardsShown + 1) + " end\n";
    ASSERT_EQ(run("won", {"--level", "1"}, won), 0) << output("won");
    const ValueMap dealt = report("won");
    ASSERT_EQ(at(at(interfaceOf(dealt), "running_scene").asValueMap(), "kind").asString(), "map") << output("won");
    const ValueVector& shown = at(interfaceOf(dealt), "reward_cards").asValueVector();
    ASSERT_EQ(shown.size(), 5u) << "points, a tower, the towers' third level, a hero and the slot";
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
        EXPECT_FLOAT_EQ(at(card, "x").asFloat(), 512.0f + 270.0f * (static_cast<float>(i) - 2.0f)) << i;
        const float x = at(card, "x").asFloat() + kBandX;
        if (x < 0.0f || x >= picture.width) continue;
        const int y = picture.height - 1 - static_cast<int>(at(card, "y").asFloat());
        EXPECT_TRUE(bqtest::nearColour(bqtest::pixelAt(picture, static_cast<int>(x), y - static_cast<int>(kBandY)),
                                       rgba(at(card, "light").asValueMap()), 3))
            << "card " << i << std::hex << " " << bqtest::pixelAt(picture, static_cast<int>(x), y - static_cast<int>(kBandY));
        EXPECT_TRUE(bqtest::nearColour(bqtest::pixelAt(picture, static_cast<int>(x), y + static_cast<int>(kBandY)),
                                       rgba(at(card, "dark").asValueMap()), 3))
            << "card " << i << std::hex << " " << bqtest::pixelAt(picture, static_cast<int>(x), y + static_cast<int>(kBandY));
    }
    EXPECT_EQ(at(flagOf(dealt, 1), "status").asInt(), 4) << "the completion waits for the cards";

    // The next visit deals them again; a tap once they are shown closes them and the flag completes, its road
    // bringing level 2.
    ASSERT_EQ(run("closed", {"--start", "map"}, "400 tap 512 100\n1000 end\n"), 0) << output("closed");
    const ValueMap closed = report("closed");
    EXPECT_TRUE(at(interfaceOf(closed), "reward_cards").asValueVector().empty()) << output("closed");
    EXPECT_EQ(at(flagOf(closed, 1), "status").asInt(), 3);
    EXPECT_EQ(at(flagOf(closed, 2), "status").asInt(), 2);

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
    EXPECT_EQ(bqtest::largeCloudPixels(picture), 0) << "frame " << after;
}

} // namespace
