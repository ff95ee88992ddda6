// The options and the endings in the game executable: the map's options popup reached by taps, Spanish chosen
// in its language dialog and confirmed, the game reloading into the title in Spanish; and level 2 won by a
// script, whose outro plays instead of the victory menu, then the ending credits on black, the comic after them
// and the door back to the map; and neither the options' credits nor the ending's leave the screen without a line
// for long.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/engine/platform/network/TestHttpServer.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/RunGame.h"
#include "tests/shell/TitleAnswers.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

const Value& valueAt(const ValueMap& map, const char* key)
{
    static const Value none;
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

// The Start button's colour round its title.
constexpr uint32_t kStartButton = 0x1EA0C8FF;

// Columns of the Start button's middle band that hold its title's pixels.
int titleColumns(const bqtest::Picture& picture)
{
    int columns = 0;
    for (int x = 342; x < 702; ++x) {
        for (int y = picture.height - 180; y < picture.height - 140; ++y) {
            const uint32_t p = bqtest::pixelAt(picture, x, y);
            const int r = static_cast<int>(p >> 24), g = static_cast<int>((p >> 16) & 0xff),
                      b = static_cast<int>((p >> 8) & 0xff);
            if (std::abs(r - 30) + std::abs(g - 160) + std::abs(b - 200) > 120) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

class OptionsRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1);
        // The popup's reachability probe stays on this machine.
        const std::string probe = "http://127.0.0.1:" + std::to_string(bqtest::TestHttpServer::closedPort()) + "/";
        setenv("BQ7_REACHABILITY_URL", probe.c_str(), 1);
    }
    void TearDown() override { unsetenv("BQ7_REACHABILITY_URL"); }

    int run(const std::string& name, std::vector<std::string> start, const std::string& script)
    {
        std::vector<std::string> args = {"--headless", "--seed", "7", "--script", _dir.write(name + ".txt", script),
                                         "--report", _dir.file(name + ".plist"), "--save-dir", _dir.file(name)};
        args.insert(args.begin() + 1, start.begin(), start.end());
        return bqtest::runGame(args, _dir.file(name + ".log"));
    }
    ValueMap plist(const std::string& path) const
    {
        return engine::FileUtils::getInstance()->getValueMapFromFile(path);
    }
    std::vector<std::string> sceneKinds(const std::string& name) const
    {
        std::vector<std::string> kinds;
        const ValueMap report = plist(_dir.file(name + ".plist"));
        for (const Value& change : valueAt(report, "scene_changes").asValueVector()) {
            kinds.push_back(valueAt(change.asValueMap(), "kind").asString());
        }
        return kinds;
    }

    bqtest::TempDir _dir;
};

TEST_F(OptionsRunTest, SpanishChosenInTheOptionsReloadsTheGameIntoTheTitleInSpanish)
{
    const std::string english = _dir.file("english.png");
    ASSERT_EQ(run("title", {"--start", "title"}, bqtest::answeredFirst("530 screenshot " + english + "\n")), 0);
    // The options button (top right), the language button, Spanish, then yes in the confirmation; the title comes
    // at frame 372, plays its logo and asks the birth date, answered as on a fresh title.
    const std::string spanish = _dir.file("spanish.png");
    const auto shifted = [](int frame) { return std::to_string(bqtest::kSplashFrames + frame); };
    ASSERT_EQ(run("options", {"--start", "map"},
                  "200 tap 978 723\n260 tap 196 338\n300 tap 374 252\n360 tap 608 328\n" + shifted(400) + " tap " +
                      bqtest::kYearButton + "\n" + shifted(406) + " tap " + bqtest::kLastYear + "\n" + shifted(412) + " tap " +
                      bqtest::kConfirm + "\n" + shifted(900) + " screenshot " + spanish + "\n"),
              0)
        << bqtest::TempDir::read(_dir.file("options.log"));
    EXPECT_EQ(sceneKinds("options"), (std::vector<std::string>{"loading", "map", "loading", "title"}));
    const ValueMap save = plist(_dir.file("options") + "/save_data.plist");
    EXPECT_EQ(valueAt(save, "language").asInt(), 1);
    const ValueMap report = plist(_dir.file("options.plist"));
    const ValueMap& shown = valueAt(report, "interface").asValueMap();
    EXPECT_EQ(valueAt(valueAt(shown, "running_scene").asValueMap(), "kind").asString(), "main_screen");
    bqtest::Picture before;
    bqtest::Picture after;
    ASSERT_TRUE(bqtest::readPng(english, before));
    ASSERT_TRUE(bqtest::readPng(spanish, after));
    EXPECT_EQ(bqtest::pixelAt(after, 360, after.height - 159), kStartButton);
    // "Empezar" is two letters longer than "Start".
    EXPECT_GT(titleColumns(before), 60);
    EXPECT_GT(titleColumns(after), titleColumns(before) + 40);
}

// Light pixels (text) of a screenshot outside its top-right corner, where the credits' close button stands.
int lightPixels(const bqtest::Picture& picture)
{
    int light = 0;
    for (int y = 100; y < picture.height; y += 2) {
        for (int x = 0; x < picture.width; x += 2) light += bqtest::brightness(bqtest::pixelAt(picture, x, y)) > 450 ? 1 : 0;
    }
    return light;
}

TEST_F(OptionsRunTest, TheCreditsFromTheOptionsShowALineAllAlongAndStartAgainAfterTheirEnd)
{
    // The options button, then the popup's credits button; the roll looked at every second and a half for 45 s,
    // its end and its start again among them.
    std::string script = "200 tap 978 723\n260 tap 820 338\n";
    std::vector<std::string> roll;
    for (int frame = 330; frame <= 330 + 90 * 30; frame += 90) {
        roll.push_back(_dir.file("options_roll_" + std::to_string(frame) + ".png"));
        script += std::to_string(frame) + " screenshot " + roll.back() + "\n";
    }
    ASSERT_EQ(run("options_credits", {"--start", "map"}, script + "3100 end\n"), 0)
        << bqtest::TempDir::read(_dir.file("options_credits.log"));
    for (const std::string& path : roll) {
        bqtest::Picture picture;
        ASSERT_TRUE(bqtest::readPng(path, picture));
        EXPECT_GT(lightPixels(picture), 50) << path;
    }
}

TEST_F(OptionsRunTest, LevelTwoWonPlaysItsOutroTheEndingCreditsTheirComicAndGoesBackToTheMap)
{
    // Level 2 is won at frame 8329; taps turn the outro's pages (and do nothing on the credits), the credits roll
    // to their end by themselves, as long as their texts, and taps end the comic after them.
    std::multimap<int, std::string> lines = {{1, "tower 0 upgrade_tower arrow_tower_1"},
                                             {1, "tower 1 upgrade_tower arrow_tower_1"},
                                             {1, "tower 2 upgrade_tower arrow_tower_1"},
                                             {60, "call_wave"}};
    const std::string outro = _dir.file("outro.png");
    const std::string credits = _dir.file("credits.png");
    const std::string comic = _dir.file("comic.png");
    lines.emplace(8470, "screenshot " + outro);
    for (int frame = 8500; frame < 8700; frame += 45) lines.emplace(frame, "tap 512 384");
    lines.emplace(8700, "screenshot " + credits);
    // The roll, looked at every second and a half.
    std::vector<std::string> roll;
    for (int frame = 8640; frame <= 9060; frame += 90) {
        roll.push_back(_dir.file("roll_" + std::to_string(frame) + ".png"));
        lines.emplace(frame, "screenshot " + roll.back());
    }
    lines.emplace(9330, "screenshot " + comic);
    for (int frame = 9350; frame < 9500; frame += 45) lines.emplace(frame, "tap 512 384");
    lines.emplace(9900, "end");
    std::string script;
    for (const auto& [frame, line] : lines) script += std::to_string(frame) + " " + line + "\n";
    ASSERT_EQ(run("ending", {"--level", "2"}, script), 0) << bqtest::TempDir::read(_dir.file("ending.log"));
    const ValueMap report = plist(_dir.file("ending.plist"));
    EXPECT_EQ(valueAt(report, "outcome").asString(), "victory");
    EXPECT_EQ(sceneKinds("ending"), (std::vector<std::string>{"loading", "level", "loading", "map"}));
    const ValueVector& changes = valueAt(report, "scene_changes").asValueVector();
    EXPECT_GT(valueAt(changes.back().asValueMap(), "frame").asInt(), 9350) << "only after the comic after the credits";

    bqtest::Picture page;
    bqtest::Picture shown;
    bqtest::Picture last;
    ASSERT_TRUE(bqtest::readPng(outro, page));
    ASSERT_TRUE(bqtest::readPng(credits, shown));
    ASSERT_TRUE(bqtest::readPng(comic, last));
    // The outro's first panel (its sky) on black: no victory menu.
    EXPECT_EQ(bqtest::pixelAt(page, 180, 300), 0x78A0D2FFu);
    EXPECT_EQ(bqtest::pixelAt(page, 20, 20), 0x000000FFu);
    // The ending credits: black but for their texts and the close button in the top-right corner.
    EXPECT_EQ(bqtest::pixelAt(shown, 180, 300), 0x000000FFu);
    EXPECT_EQ(bqtest::pixelAt(shown, 20, 20), 0x000000FFu);
    EXPECT_NE(bqtest::pixelAt(shown, 994, 30), 0x000000FFu);
    // A line of the credits on every look at the roll: never a black screen for long.
    for (const std::string& path : roll) {
        bqtest::Picture picture;
        ASSERT_TRUE(bqtest::readPng(path, picture));
        EXPECT_GT(lightPixels(picture), 50) << path;
    }
    // The comic after the credits, its page fading in, the credits gone once they ended by themselves.
    EXPECT_NE(bqtest::pixelAt(last, 180, 300), 0x000000FFu);
    EXPECT_EQ(bqtest::pixelAt(last, 994, 30), 0x000000FFu) << "the credits are gone";
}

} // namespace
