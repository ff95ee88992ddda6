// Level 1 won by the game executable's level runner in a save folder of its own and left through the victory
// menu's exit: on the map the road to level 2 is drawn dot by dot (the dots' red spreading along it in screenshots
// 18 frames apart), the bridge beside it is lowered once its section is drawn, and level 2's flag comes; the next
// visit of the map shows the road whole and at rest, and the bridge down.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/RunGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

// The victory menu's exit button (the menu is laid out on the screen's middle) and a frame after its buttons are
// up (the defended run wins at frame 8833).
const char* const kExit = "622 162";
constexpr int kExitFrame = 9090;
// Level 1's reward cards are all shown on the map by then; a tap closes them and the flag completes.
constexpr int kCloseRewardsFrame = kExitFrame + 530;
// The screenshots: from after the cards and their cover are gone, before the road starts, to after level 2's flag
// is down.
constexpr int kFirstShot = kCloseRewardsFrame + 80;
constexpr int kShots = 30;
constexpr int kShotEvery = 18;
// The map picture's lower-left corner in the camera.
const engine::Vec2 kMapOrigin(-1000.5f, -818.5f);
// A point of the raised bridge's plank, 21 points left of and 15 above its middle: clear once it is down.
const engine::Vec2 kPlank(-21.0f, 15.0f);

const Value& at(const ValueMap& map, const char* key)
{
    static const Value none;
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

engine::Vec2 pointOf(const ValueMap& map)
{
    return engine::Vec2(at(map, "x").asFloat(), at(map, "y").asFloat());
}

class MapRoadRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1);
        const ValueMap settings =
            engine::FileUtils::getInstance()->getValueMapFromFile(BQ_SOURCE_ASSETS "BQ7/Settings/metagame_settings.plist");
        const ValueMap& map = at(settings, "map").asValueMap();
        for (const Value& point : at(at(map, "roads").asValueVector().at(0).asValueMap(), "points").asValueVector()) {
            _road.push_back(pointOf(at(point.asValueMap(), "position").asValueMap()));
        }
        for (const Value& deco : at(map, "decos").asValueVector()) {
            if (at(deco.asValueMap(), "type").asString() == "map_deco_bridge") {
                _bridge = pointOf(at(deco.asValueMap(), "position").asValueMap());
            }
        }
    }

    int run(const std::string& name, std::vector<std::string> start, const std::string& script)
    {
        std::vector<std::string> args = {"--headless", "--seed", "7", "--script", script, "--report",
                                         _dir.file(name + ".plist"), "--save-dir", _dir.file("save")};
        args.insert(args.begin() + 1, start.begin(), start.end());
        return bqtest::runGame(args, _dir.file(name + ".txt"));
    }
    std::string output(const std::string& name) const { return bqtest::TempDir::read(_dir.file(name + ".txt")); }
    ValueMap report(const std::string& name) const
    {
        return engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file(name + ".plist"));
    }
    static ValueMap flagOf(const ValueMap& report, int level)
    {
        for (const Value& flag : at(at(report, "interface").asValueMap(), "map_flags").asValueVector()) {
            if (at(flag.asValueMap(), "level").asInt() == level) return flag.asValueMap();
        }
        return {};
    }
    // Where the map's view shows a map point.
    static engine::Vec2 onScreen(const ValueMap& report, const engine::Vec2& point)
    {
        const ValueMap& view = at(at(report, "interface").asValueMap(), "map_view").asValueMap();
        return pointOf(view) + (point + kMapOrigin) * at(view, "scale").asFloat();
    }
    static uint32_t pixel(const bqtest::Picture& picture, const engine::Vec2& point)
    {
        return bqtest::pixelAt(picture, static_cast<int>(point.x), picture.height - 1 - static_cast<int>(point.y));
    }
    static bool red(uint32_t colour)
    {
        return (colour >> 24) > 170 && (colour >> 16 & 255) < 90 && (colour >> 8 & 255) < 90;
    }
    // Which of the road's dots show their red in the picture.
    std::vector<bool> dotsShown(const ValueMap& report, const bqtest::Picture& picture) const
    {
        std::vector<bool> shown;
        for (const engine::Vec2& dot : _road) shown.push_back(red(pixel(picture, onScreen(report, dot))));
        return shown;
    }
    bool bridgeRaised(const ValueMap& report, const bqtest::Picture& picture) const
    {
        return bqtest::nearColour(pixel(picture, onScreen(report, _bridge + kPlank)), 0x96683CFFu, 30);
    }

    bqtest::TempDir _dir;
    std::vector<engine::Vec2> _road;
    engine::Vec2 _bridge;
};

TEST_F(MapRoadRunTest, LevelOnesWinDrawsTheRoadToLevelTwoDotByDotAndTheNextVisitShowsItAtRest)
{
    ASSERT_EQ(_road.size(), 10u);
    std::string script = bqtest::TempDir::read(bqtest::kLevelOneDefended) + std::to_string(kExitFrame) + " tap " + kExit + "\n" +
                         std::to_string(kCloseRewardsFrame) + " tap 512 100\n";
    for (int shot = 0; shot < kShots; ++shot) {
        script += std::to_string(kFirstShot + shot * kShotEvery) + " screenshot " + _dir.file("road" + std::to_string(shot) + ".png") + "\n";
    }
    const int end = kFirstShot + kShots * kShotEvery;
    script += std::to_string(end) + " end\n";
    ASSERT_EQ(run("won", {"--level", "1"}, _dir.write("won_script.txt", script)), 0) << output("won");
    const ValueMap won = report("won");
    ASSERT_EQ(at(won, "outcome").asString(), "victory");
    ASSERT_EQ(at(at(at(won, "interface").asValueMap(), "running_scene").asValueMap(), "kind").asString(), "map")
        << output("won");

    // The dots come one by one, in the road's order, never going out again.
    std::vector<int> counts;
    std::vector<bool> raised;
    for (int shot = 0; shot < kShots; ++shot) {
        bqtest::Picture picture;
        ASSERT_TRUE(bqtest::readPng(_dir.file("road" + std::to_string(shot) + ".png"), picture)) << shot;
        const std::vector<bool> shown = dotsShown(won, picture);
        int count = 0;
        while (count < static_cast<int>(shown.size()) && shown[count]) ++count;
        for (size_t i = count; i < shown.size(); ++i) EXPECT_FALSE(shown[i]) << "shot " << shot << ", dot " << i;
        if (!counts.empty()) {
            EXPECT_GE(count, counts.back()) << "shot " << shot;
        }
        counts.push_back(count);
        raised.push_back(bridgeRaised(won, picture));
    }
    EXPECT_EQ(counts.front(), 0);
    EXPECT_EQ(counts.back(), 10);
    const std::set<int> steps(counts.begin(), counts.end());
    EXPECT_GE(steps.size(), 7u) << "spreading, not all at once";
    // The bridge stood raised while the road came, and is down once the road's second section is drawn.
    EXPECT_TRUE(raised.front());
    EXPECT_FALSE(raised.back());
    for (int shot = 0; shot < kShots; ++shot) {
        if (counts[shot] < 10) {
            EXPECT_TRUE(raised[shot]) << "shot " << shot;
        }
    }

    // Level 2's flag came at the road's end and is down, waiting; the dummy flag came by the other road.
    const ValueMap two = flagOf(won, 2);
    ASSERT_FALSE(two.empty());
    EXPECT_EQ(at(two, "status").asInt(), 2);
    EXPECT_TRUE(at(two, "visible").asBool());
    EXPECT_EQ(at(flagOf(won, 99), "status").asInt(), 2);
    EXPECT_EQ(at(flagOf(won, 1), "status").asInt(), 3);
    EXPECT_TRUE(pointOf(two).distance(onScreen(won, engine::Vec2(560, 640))) < 2.0f) << "the flag at its place";

    // The next visit: the road whole at once and the bridge down from the start.
    const std::string again = _dir.file("again.png");
    ASSERT_EQ(run("again", {"--start", "map"}, _dir.write("again_script.txt", "90 screenshot " + again + "\n100 end\n")), 0)
        << output("again");
    const ValueMap rest = report("again");
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(again, picture));
    EXPECT_EQ(dotsShown(rest, picture), std::vector<bool>(10, true));
    EXPECT_FALSE(bridgeRaised(rest, picture));
    EXPECT_EQ(at(flagOf(rest, 2), "status").asInt(), 2);
}

} // namespace
