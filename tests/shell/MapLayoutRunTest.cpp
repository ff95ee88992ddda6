// The world map's layout in the game executable at 1024 x 768 and 1280 x 720, from the boxes the runner reports
// and from screenshots: a finished campaign still shows flags, whether reached from the title or started on the
// map; the flags and their stars stay whole on the screen and clear of the buttons and the plate; the bottom
// row's buttons, the hero's among them, are one size with their titles and badges in the same places; and the
// edge shading meets its corner pieces without a step.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/RunGame.h"
#include "tests/shell/TitleAnswers.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

const char* const kStart = "522 165";
constexpr int kFinished = 3;
constexpr int kWaiting = 2;
constexpr int kJustWon = 4;
// The cloth of a won flag and of a waiting one.
constexpr uint32_t kWonCloth = 0xECBC28FF;
constexpr uint32_t kWaitingCloth = 0xC82C24FF;

const Value& at(const ValueMap& map, const char* key)
{
    static const Value none;
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

// A box on the screen in design points, y up.
struct Box {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    float right() const { return x + width; }
    float top() const { return y + height; }
    float midX() const { return x + width / 2.0f; }
    float midY() const { return y + height / 2.0f; }
    bool overlaps(const Box& other) const
    {
        return x < other.right() && other.x < right() && y < other.top() && other.y < top();
    }
    bool within(const Box& other) const
    {
        return x >= other.x && right() <= other.right() && y >= other.y && top() <= other.top();
    }
    bool holds(float px, float py) const { return px >= x && px <= right() && py >= y && py <= top(); }
};

std::ostream& operator<<(std::ostream& out, const Box& box)
{
    return out << "(" << box.x << ", " << box.y << ", " << box.width << " x " << box.height << ")";
}

Box boxOf(const Value& value)
{
    const ValueMap& map = value.asValueMap();
    return Box{at(map, "x").asFloat(), at(map, "y").asFloat(), at(map, "width").asFloat(), at(map, "height").asFloat()};
}

struct Size {
    int width;
    int height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
    // The design area the frame shows: 1024 points wide.
    Box screen() const { return Box{0.0f, 0.0f, 1024.0f, 1024.0f * static_cast<float>(height) / width}; }
};

const Size kSizes[] = {{1024, 768}, {1280, 720}};

// The campaign states the map is looked at in: level 2 waiting, the campaign finished (only the levels to come
// waiting) and level 2 just won.
const std::pair<const char*, int> kStates[] = {{"waiting", kWaiting}, {"finished", kFinished}, {"won", kJustWon}};

// One run per state and size, started on the map with the tutorial seen (the bottom row in), shared by the
// suite's cases: its report and the screenshot taken once the view has settled.
class MapLayoutRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1);
        s_dir = std::make_unique<bqtest::TempDir>();
        for (const Size& size : kSizes) {
            for (const auto& [state, levelTwo] : kStates) {
                const std::string name = std::string(state) + "_" + size.name();
                saveCampaign(name, levelTwo);
                s_runs[name] = run(name, {"--start", "map", "--size", size.name()},
                                   "300 screenshot " + shot(name) + "\n301 end\n");
            }
        }
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    // Levels 0 and 1 won with three stars, level 2 in the status given, the levels to come waiting.
    static void saveCampaign(const std::string& name, int levelTwo)
    {
        ValueVector levels;
        for (const auto& [level, status] : {std::pair{0, kFinished}, {1, kFinished}, {2, levelTwo}, {99, kWaiting}}) {
            levels.emplace_back(ValueMap{{"level_index", Value(level)}, {"status", Value(status)},
                                         {"stars", Value(status == kWaiting ? 0 : 3)}});
        }
        ValueMap save{{"campaign", Value(ValueMap{{"levels", Value(levels)}})}, {"tutorial_viewed", Value(true)}};
        engine::FileUtils::getInstance()->writeValueMapToFile(save, s_dir->file(name + "/save_data.plist"));
    }
    static int run(const std::string& name, std::vector<std::string> start, const std::string& script)
    {
        std::vector<std::string> args = {"--headless", "--seed", "7", "--script", s_dir->write(name + "_script.txt", script),
                                         "--report", s_dir->file(name + ".plist"), "--save-dir", s_dir->file(name)};
        args.insert(args.begin() + 1, start.begin(), start.end());
        return bqtest::runGame(args, s_dir->file(name + ".txt"));
    }
    static std::string shot(const std::string& name) { return s_dir->file(name + ".png"); }
    static std::string output(const std::string& name) { return bqtest::TempDir::read(s_dir->file(name + ".txt")); }
    static ValueMap interfaceOf(const std::string& name)
    {
        const ValueMap report = engine::FileUtils::getInstance()->getValueMapFromFile(s_dir->file(name + ".plist"));
        return at(report, "interface").asValueMap();
    }
    static std::string nameOf(const char* state, const Size& size) { return std::string(state) + "_" + size.name(); }

    static std::unique_ptr<bqtest::TempDir> s_dir;
    static std::map<std::string, int> s_runs;
};

std::unique_ptr<bqtest::TempDir> MapLayoutRunTest::s_dir;
std::map<std::string, int> MapLayoutRunTest::s_runs;

// The flags whose boxes the screen shows any part of.
std::vector<std::pair<int, Box>> flagsOnScreen(const ValueMap& interface, const Box& screen)
{
    std::vector<std::pair<int, Box>> flags;
    for (const Value& flag : at(interface, "map_flags").asValueVector()) {
        const ValueMap& entry = flag.asValueMap();
        if (!at(entry, "visible").asBool()) continue;
        const Box box = boxOf(at(entry, "box"));
        if (box.overlaps(screen)) flags.emplace_back(at(entry, "level").asInt(), box);
    }
    return flags;
}

TEST_F(MapLayoutRunTest, FlagsAndTheirStarsStandWholeOnTheScreenAndClearOfTheButtonsAtBothSizes)
{
    for (const Size& size : kSizes) {
        for (const auto& [state, levelTwo] : kStates) {
            const std::string name = nameOf(state, size);
            SCOPED_TRACE(name);
            ASSERT_EQ(s_runs[name], 0) << output(name);
            const ValueMap interface = interfaceOf(name);
            ASSERT_EQ(at(at(interface, "running_scene").asValueMap(), "kind").asString(), "map") << output(name);
            const ValueVector& pieces = at(at(interface, "map_view").asValueMap(), "interface_boxes").asValueVector();
            ASSERT_EQ(pieces.size(), 7u) << "five buttons in the row, the options button and the plate";
            const std::vector<std::pair<int, Box>> flags = flagsOnScreen(interface, size.screen());
            ASSERT_GE(flags.size(), 2u);
            for (const auto& [level, box] : flags) {
                EXPECT_TRUE(box.within(size.screen())) << "flag " << level << " " << box;
                for (const Value& piece : pieces) {
                    const Box button = boxOf(at(piece.asValueMap(), "box"));
                    EXPECT_FALSE(box.overlaps(button))
                        << "flag " << level << " " << box << " under " << at(piece.asValueMap(), "name").asString() << " "
                        << button;
                }
            }
        }
    }
}

TEST_F(MapLayoutRunTest, TheHeroesButtonStandsInLineWithTheRestOfTheRow)
{
    for (const Size& size : kSizes) {
        const std::string name = nameOf("waiting", size);
        SCOPED_TRACE(name);
        ASSERT_EQ(s_runs[name], 0) << output(name);
        std::map<std::string, ValueMap> pieces;
        const ValueMap interface = interfaceOf(name);
        for (const Value& piece : at(at(interface, "map_view").asValueMap(), "interface_boxes").asValueVector()) {
            pieces[at(piece.asValueMap(), "name").asString()] = piece.asValueMap();
        }
        ASSERT_EQ(pieces.count("towers"), 1u);
        const Box towers = boxOf(at(pieces["towers"], "box"));
        for (const char* row : {"heroes", "towers", "upgrades", "shop", "achievements"}) {
            SCOPED_TRACE(row);
            ASSERT_EQ(pieces.count(row), 1u);
            const ValueMap& piece = pieces[row];
            const Box box = boxOf(at(piece, "box"));
            // One frame size, one line.
            EXPECT_EQ(box.width, towers.width);
            EXPECT_EQ(box.height, towers.height);
            EXPECT_EQ(box.y, towers.y);
            // The title along the button's bottom edge, centred under its picture.
            const Box title = boxOf(at(piece, "title"));
            EXPECT_NEAR(title.midX(), box.midX(), 1.0f) << title << " on " << box;
            EXPECT_TRUE(title.x >= box.x && title.right() <= box.right()) << title << " on " << box;
            EXPECT_NEAR(title.midY(), box.y + 9.0f, 1.0f) << title << " on " << box;
            // A badge sits on the button's top-right corner.
            if (at(piece, "badge").getType() == Value::Type::MAP) {
                const Box badge = boxOf(at(piece, "badge"));
                EXPECT_TRUE(box.holds(badge.midX(), badge.midY())) << badge << " on " << box;
                EXPECT_GT(badge.midX(), box.x + box.width * 0.6f) << badge << " on " << box;
                EXPECT_GT(badge.midY(), box.y + box.height * 0.6f) << badge << " on " << box;
            }
        }
        EXPECT_TRUE(at(pieces["heroes"], "badge_visible").asBool()) << "the hero's points wait to be spent";
    }
}

// The shading darkens the screen's edges 90 points deep; its corner pieces meet the edge pieces 90 points from
// the corners. Across each of those meeting lines the screenshot does not step (where a button, the plate or a
// flag stands there the line is not looked at; the map picture's own edges cross it here and there).
TEST_F(MapLayoutRunTest, TheMapsEdgeShadingMeetsItsCornersWithoutAStep)
{
    for (const Size& size : kSizes) {
        const std::string name = nameOf("waiting", size);
        SCOPED_TRACE(name);
        ASSERT_EQ(s_runs[name], 0) << output(name);
        bqtest::Picture picture;
        ASSERT_TRUE(bqtest::readPng(shot(name), picture));
        const ValueMap interface = interfaceOf(name);
        std::vector<Box> covered;
        for (const Value& piece : at(at(interface, "map_view").asValueMap(), "interface_boxes").asValueVector()) {
            covered.push_back(boxOf(at(piece.asValueMap(), "box")));
        }
        for (const Value& flag : at(interface, "map_flags").asValueVector()) covered.push_back(boxOf(at(flag.asValueMap(), "box")));
        const Box screen = size.screen();
        const float scale = static_cast<float>(picture.width) / screen.width;
        const auto pixel = [&](float x, float y) {
            return bqtest::pixelAt(picture, static_cast<int>(x * scale), picture.height - 1 - static_cast<int>(y * scale));
        };
        const auto free = [&](float x, float y) {
            for (const Box& box : covered) {
                if (Box{box.x - 4.0f, box.y - 4.0f, box.width + 8.0f, box.height + 8.0f}.holds(x, y)) return false;
            }
            return true;
        };
        int looked = 0;
        int steps = 0;
        // Each meeting line, 88 points long, from a corner piece's inner edge; points 3 either side compared.
        const auto lookAcross = [&](float x, float y, float dx, float dy, float alongX, float alongY) {
            for (int t = 0; t < 88; ++t) {
                const float px = x + alongX * static_cast<float>(t);
                const float py = y + alongY * static_cast<float>(t);
                if (!free(px, py)) continue;
                ++looked;
                steps += bqtest::nearColour(pixel(px - dx, py - dy), pixel(px + dx, py + dy), 10) ? 0 : 1;
            }
        };
        const float w = screen.width;
        const float h = screen.height;
        for (const float y : {90.0f, h - 90.0f}) {
            lookAcross(0.5f, y, 0.0f, 3.0f, 1.0f, 0.0f);
            lookAcross(w - 0.5f, y, 0.0f, 3.0f, -1.0f, 0.0f);
        }
        for (const float x : {90.0f, w - 90.0f}) {
            lookAcross(x, 0.5f, 3.0f, 0.0f, 0.0f, 1.0f);
            lookAcross(x, h - 0.5f, 3.0f, 0.0f, 0.0f, -1.0f);
        }
        ASSERT_GT(looked, 300);
        EXPECT_LT(steps * 10, looked) << steps << " steps in " << looked;
    }
}

// Levels 0 to 2 won and only the levels to come waiting: from the title's Start (the clouds bursting over the
// map) and started on the map alike, the view shows the levels to come's flag and a won one, both seen in the
// screenshot.
TEST_F(MapLayoutRunTest, AFinishedCampaignsMapShowsFlagsFromTheTitleAndFromTheMap)
{
    const std::string fromTitle = "finished_title";
    saveCampaign(fromTitle, kFinished);
    ASSERT_EQ(run(fromTitle, {"--start", "title"},
                  bqtest::answeredFirst(std::string("10 tap ") + kStart + "\n600 screenshot " + shot(fromTitle) +
                                        "\n601 end\n")),
              0)
        << output(fromTitle);
    for (const std::string& name : {fromTitle, nameOf("finished", kSizes[0])}) {
        SCOPED_TRACE(name);
        const ValueMap interface = interfaceOf(name);
        ASSERT_EQ(at(at(interface, "running_scene").asValueMap(), "kind").asString(), "map") << output(name);
        bool comingShown = false;
        bool wonShown = false;
        for (const auto& [level, box] : flagsOnScreen(interface, kSizes[0].screen())) {
            if (!box.within(kSizes[0].screen())) continue;
            comingShown = comingShown || level == 99;
            wonShown = wonShown || level <= 2;
        }
        EXPECT_TRUE(comingShown);
        EXPECT_TRUE(wonShown);
        bqtest::Picture picture;
        ASSERT_TRUE(bqtest::readPng(shot(name), picture));
        EXPECT_GT(bqtest::pixelsNear(picture, 0, 0, 1024, 768, kWonCloth, 12), 300) << "a won flag's cloth";
        EXPECT_GT(bqtest::pixelsNear(picture, 0, 0, 1024, 768, kWaitingCloth, 12), 300) << "the waiting flag's cloth";
    }
}

} // namespace
