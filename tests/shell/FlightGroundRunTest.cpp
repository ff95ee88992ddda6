// The level runner on the flight ground (level 176) of the committed sample content: a beam that burns its
// target in ticks with a glow riding on it, steered missiles, a boomerang that strikes and stuns on its way
// out and back, and gouts of fire in five flames. Without an error, won, nothing left behind, and one seed
// gives one trace and one report.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/RunGame.h"
#include "tests/shell/TraceLines.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kScript = BQ_SOURCE_DIR "/tests/fixtures/levels/flight_ground.txt";

class FlightGroundRunTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    int run(const std::string& name, const std::string& script = kScript)
    {
        return bqtest::runGame({"--headless", "--level", "flight ground", "--seed", "7", "--script", script,
                                "--report", _dir.file(name + ".plist"), "--trace", _dir.file(name + ".txt")},
                               _dir.file("output.txt"));
    }
    // The script with a report 30, 60 and 90 frames after each of the first throws, merged in frame order.
    std::string scriptWithReports(const std::vector<int>& throws)
    {
        std::set<int> frames;
        for (size_t i = 0; i < throws.size() && i < 6; ++i) {
            for (int after : {30, 60, 90}) frames.insert(throws[i] + after);
        }
        std::string text;
        std::istringstream in(bqtest::TempDir::read(kScript));
        for (std::string line; std::getline(in, line);) {
            const int frame = line.empty() || line[0] == '#' ? 0 : std::atoi(line.c_str());
            while (!frames.empty() && *frames.begin() < frame) {
                text += std::to_string(*frames.begin()) + " report\n";
                frames.erase(frames.begin());
            }
            text += line + "\n";
        }
        return _dir.write("reports.txt", text);
    }
    std::string read(const std::string& name) const { return bqtest::TempDir::read(_dir.file(name)); }
    std::string output() const { return read("output.txt"); }

    bqtest::TempDir _dir;
};

TEST_F(FlightGroundRunTest, BeamsSeekersBoomerangsAndFlamesStrikeTheWalkers)
{
    ASSERT_EQ(run("first"), 0) << output();
    const engine::ValueMap report = engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file("first.plist"));
    EXPECT_EQ(report.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << "all four towers are built\n" << output();
    EXPECT_EQ(report.at("outcome").asString(), "victory");
    const std::string text = read("first.txt");
    const std::vector<bqtest::TraceLine> trace = bqtest::traceLines(text);

    // The beam: its damage falls in ticks, never more than three a beam.
    const std::vector<int> beams = bqtest::actionFrames(trace, "beam_tower_1");
    ASSERT_FALSE(beams.empty()) << text;
    const int ticks = bqtest::countLines(trace, {"bullet", "ray", "hit"});
    EXPECT_GT(ticks, static_cast<int>(beams.size())) << "several ticks a beam";
    EXPECT_LE(ticks, 3 * static_cast<int>(beams.size()));
    // The glow rides the target and goes with its beam.
    EXPECT_EQ(bqtest::countLines(trace, {"object", "fx_with_animation", "BQCOWithAnimation", "sample_beam_glow", "", "top", "created"}),
              static_cast<int>(beams.size()));
    EXPECT_EQ(bqtest::countLines(trace, {"object", "fx_with_animation", "BQCOWithAnimation", "sample_beam_glow", "", "top", "removed"}),
              static_cast<int>(beams.size()));

    // The seekers hit; the boomerang strikes twice a throw at most for each walker, and some walker twice.
    EXPECT_GT(bqtest::countLines(trace, {"bullet", "with_force", "hit"}), 0) << text;
    const std::vector<int> throws = bqtest::actionFrames(trace, "boomerang_tower_1");
    ASSERT_FALSE(throws.empty());
    const int strikes = bqtest::countLines(trace, {"bullet", "boomerang", "hit"});
    EXPECT_GT(strikes, static_cast<int>(throws.size())) << "out and back";
    EXPECT_EQ(output().find("no modifier kind"), std::string::npos) << output();

    // Flames: one hit a stream.
    const std::vector<int> streams = bqtest::actionFrames(trace, "flame_tower_1");
    ASSERT_FALSE(streams.empty());
    const int burns = bqtest::countLines(trace, {"bullet", "flame", "hit"}) + bqtest::countLines(trace, {"bullet", "flame", "miss"});
    EXPECT_EQ(burns, static_cast<int>(streams.size()));

    // Nothing of theirs is left when the level ends.
    for (const engine::Value& object : report.at("level_objects").asValueVector()) {
        const std::string id = object.asValueMap().at("id").asString();
        EXPECT_TRUE(id.rfind("sample_beam_glow", 0) != 0 && id.rfind("sample_flame", 0) != 0) << id;
    }

    // Again with reports after the first throws: the same run, and walkers the boomerang struck are stunned.
    ASSERT_EQ(run("second", scriptWithReports(throws)), 0) << output();
    EXPECT_EQ(read("second.txt"), text);
    engine::ValueMap second = engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file("second.plist"));
    int stunned = 0, noted = 0;
    for (const engine::Value& entry : second.at("unit_reports").asValueVector()) {
        for (const engine::Value& unit : entry.asValueMap().at("units").asValueVector()) {
            if (unit.asValueMap().at("army").asInt() != 0) continue;
            ++noted;
            for (const engine::Value& id : unit.asValueMap().at("modifiers").asValueVector()) stunned += id.asString() == "stun";
        }
    }
    EXPECT_GT(noted, 0);
    EXPECT_GT(stunned, 0) << "the boomerang's strikes stun";
    // The load time follows the wall clock.
    second.erase("unit_reports");
    second.erase("load_ms");
    engine::ValueMap first = report;
    first.erase("unit_reports");
    first.erase("load_ms");
    EXPECT_EQ(engine::Value(second), engine::Value(first));
}

} // namespace
