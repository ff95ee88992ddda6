// The level runner on the stage ground (level 172) of the committed sample content: smoke puffs come and go,
// the scenery runs all level long, the factory's alarm rings when the second wave starts and its group comes
// out onto the upper road "action_time" later, and the third wave brings the golem house down into the
// decals. Without an error, and one seed gives one trace and one report.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/RunGame.h"
#include "tests/shell/TraceLines.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string kScript = BQ_SOURCE_DIR "/tests/fixtures/levels/stage_ground.txt";
// The factory's "action_time" in steps.
constexpr int kActionSteps = 60;

using bqtest::TraceLine;
using bqtest::framesOf;

// The frames at which enemies spawned on the path ("unit <type> path <path>.<sub path> ... spawned").
std::vector<int> spawnsOnPath(const std::vector<TraceLine>& lines, int path)
{
    std::vector<int> frames;
    const std::string prefix = std::to_string(path) + ".";
    for (const TraceLine& line : lines) {
        if (line.is({"unit", "", "path"}) && line.words.size() > 3 && line.words[3].rfind(prefix, 0) == 0 &&
            line.words.back() == "spawned") {
            frames.push_back(line.frame);
        }
    }
    return frames;
}

class StageGroundRunTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    int run(const std::string& name)
    {
        return bqtest::runGame({"--headless", "--level", "stage ground", "--seed", "5", "--script", kScript,
                                "--report", _dir.file(name + ".plist"), "--trace", _dir.file(name + ".txt")},
                               _dir.file("output.txt"));
    }
    std::string read(const std::string& name) const { return bqtest::TempDir::read(_dir.file(name)); }
    std::string output() const { return read("output.txt"); }

    bqtest::TempDir _dir;
};

TEST_F(StageGroundRunTest, TheSceneryRunsTheFactorysGroupLeavesAfterItsAlarmAndTheGolemHouseFalls)
{
    ASSERT_EQ(run("first"), 0) << output();
    const engine::ValueMap report = engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file("first.plist"));
    EXPECT_EQ(report.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << output();
    EXPECT_EQ(output().find("no class for the key"), std::string::npos) << output();
    const std::string text = read("first.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);

    // Three puffs alone and three out of the explosion, each gone after 11 to 33 fading steps.
    std::vector<int> created;
    std::vector<int> removed;
    for (const TraceLine& line : lines) {
        if (!line.is({"object", "smoke", "BQCOSmoke"})) continue;
        (line.words.back() == "created" ? created : removed).push_back(line.frame);
    }
    ASSERT_EQ(created.size(), 6u) << text;
    ASSERT_EQ(removed.size(), 6u) << text;
    EXPECT_EQ(framesOf(lines, {"object", "explosion_normal", "BQCOWithAnimation"}).size(), 2u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(created[i], 0) << "placed by the level";
        EXPECT_GE(removed[i], 12);
        EXPECT_LE(removed[i], 34);
    }
    const std::vector<int> blastEnd = framesOf(lines, {"object", "explosion_normal", "BQCOWithAnimation", "-", "",
                                                       "entities", "removed"});
    ASSERT_EQ(blastEnd.size(), 1u);
    for (std::size_t i = 3; i < 6; ++i) EXPECT_EQ(created[i], blastEnd[0]) << "the explosion's fx";
    EXPECT_LE(removed.back(), blastEnd[0] + 34);

    // The factory's alarm rings once, at the end of the belt's cycle when the second wave starts; its group
    // comes out on the upper road "action_time" after it, and nobody walks that road otherwise.
    const std::vector<int> waves2 = framesOf(lines, {"wave", "2", "launched"});
    const std::vector<int> waves3 = framesOf(lines, {"wave", "3", "launched"});
    ASSERT_EQ(waves2.size(), 1u) << text;
    ASSERT_EQ(waves3.size(), 1u) << text;
    const std::vector<int> alarms = framesOf(lines, {"object", "assembly_line", "BQCOAssemblyLine", "-", "",
                                                     "entities", "alarm"});
    ASSERT_EQ(alarms.size(), 1u) << text;
    EXPECT_GE(alarms[0], waves2[0]);
    // A belt cycle of "move", two whole seconds of the 2.7 and "hammer".
    EXPECT_LE(alarms[0], waves2[0] + 4 * 60);
    const std::vector<int> gate = spawnsOnPath(lines, 1);
    ASSERT_EQ(gate.size(), 3u) << text;
    EXPECT_NEAR(gate[0], alarms[0] + kActionSteps, 3) << text;
    EXPECT_NEAR(gate[1], gate[0] + 60, 2) << "one a second";
    EXPECT_NEAR(gate[2], gate[1] + 60, 2);

    // The golem house leaves the entities for the decals when the third wave starts, and stays there.
    const std::vector<int> houseMoves =
        framesOf(lines, {"object", "golem_house", "BQCOGolemHouse", "-", "960.00,660.00", "decals", "created"});
    ASSERT_EQ(houseMoves.size(), 1u) << text;
    EXPECT_NEAR(houseMoves[0], waves3[0], 1);
    EXPECT_EQ(framesOf(lines, {"object", "golem_house", "BQCOGolemHouse", "-", "", "entities", "removed"}),
              houseMoves);

    // The scenery lives all level long in its layers.
    std::map<std::string, std::string> atEnd;
    for (const engine::Value& entry : report.at("level_objects").asValueVector()) {
        const engine::ValueMap& object = entry.asValueMap();
        atEnd[object.at("class").asString()] = object.at("layer").asString();
    }
    const std::map<std::string, std::string> expected{
        {"BQCOGolemHouse", "decals"},     {"BQCOWaterWaves", "decals"},     {"BQCOMovingCloud", "top"},
        {"BQCOCondor", "top"},            {"BQCOWall", "entities"},         {"BQCOWickedSistersDeco", "entities"},
        {"BQCOAssemblyLine", "entities"},
    };
    for (const auto& object : expected) {
        ASSERT_EQ(atEnd.count(object.first), 1u) << object.first;
        EXPECT_EQ(atEnd[object.first], object.second) << object.first;
    }
    EXPECT_EQ(atEnd.count("BQCOSmoke"), 0u) << "every puff is gone";

    ASSERT_EQ(run("second"), 0) << output();
    EXPECT_EQ(read("second.txt"), text);
    EXPECT_EQ(bqtest::readReport(_dir.file("second.plist")), bqtest::readReport(_dir.file("first.plist")));
}

} // namespace
