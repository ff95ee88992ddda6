// The level runner on the boss ground (level 124) of the committed sample content: gryphons with their riders,
// the viking dragon and the mega dragon walk the roads and the built towers bring them down; left undefended,
// the viking dragon's escape ends the level at once. One seed gives one trace and one report.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "shell/LevelRunner.h"
#include "tests/shell/RunGame.h"
#include "tests/shell/TraceLines.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string kFixtures = BQ_SOURCE_DIR "/tests/fixtures/levels/";

class BossGroundRunTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    int run(const std::string& name, const std::string& script)
    {
        return bqtest::runGame({"--headless", "--level", "boss ground", "--seed", "7", "--script", kFixtures + script,
                                "--report", _dir.file(name + ".plist"), "--trace", _dir.file(name + ".txt")},
                               _dir.file("output.txt"));
    }
    std::string read(const std::string& name) const { return bqtest::TempDir::read(_dir.file(name)); }
    std::string output() const { return read("output.txt"); }
    engine::ValueMap report(const std::string& name) const
    {
        engine::ValueMap map = engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file(name + ".plist"));
        // The load time follows the wall clock.
        map.erase("load_ms");
        return map;
    }

    // The frames of the trace's "unit <type> ... <event>" lines.
    static std::vector<int> unitFrames(const std::vector<bqtest::TraceLine>& trace, const std::string& type,
                                       const std::string& event)
    {
        std::vector<int> frames;
        for (const bqtest::TraceLine& line : trace) {
            if (line.is({"unit", type}) && line.words.back() == event) frames.push_back(line.frame);
        }
        return frames;
    }

    bqtest::TempDir _dir;
};

TEST_F(BossGroundRunTest, TheTowersBringDownTheMountsAndTheDragons)
{
    ASSERT_EQ(run("defended", "boss_ground.txt"), 0) << output();
    const engine::ValueMap first = report("defended");
    EXPECT_EQ(first.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << "all five towers are built\n" << output();
    EXPECT_EQ(output().find("ERROR"), std::string::npos) << output();
    EXPECT_EQ(first.at("outcome").asString(), "victory");
    EXPECT_EQ(first.at("waves_launched").asInt(), 3);
    EXPECT_EQ(first.at("enemies_escaped").asInt(), 0);
    const std::string text = read("defended.txt");
    const std::vector<bqtest::TraceLine> trace = bqtest::traceLines(text);

    // Four gryphons, each with its rider on its back (riders are carried, never listed as enemies).
    EXPECT_EQ(unitFrames(trace, "griffin_bombardier", "spawned").size(), 4u) << text;
    EXPECT_EQ(unitFrames(trace, "griffin_bombardier", "killed").size(), 4u) << text;
    EXPECT_EQ(bqtest::countLines(trace, {"unit", "griffin_bombardier_rider"}), 0);
    EXPECT_EQ(bqtest::countLines(trace, {"unit", "viking_boss_dragon_rider"}), 0);
    for (const char* boss : {"viking_boss_dragon", "mega_boss_dragon", "demon_dizezu"}) {
        SCOPED_TRACE(boss);
        ASSERT_EQ(unitFrames(trace, boss, "spawned").size(), 1u) << text;
        EXPECT_EQ(unitFrames(trace, boss, "killed").size(), 1u) << text;
    }
    EXPECT_EQ(first.at("enemies_killed").asInt(), 7);
    // The bosses come after the gryphons are down.
    EXPECT_LT(unitFrames(trace, "griffin_bombardier", "spawned").back(), unitFrames(trace, "viking_boss_dragon", "spawned")[0]);

    // The same seed and script: the same trace and report.
    ASSERT_EQ(run("again", "boss_ground.txt"), 0) << output();
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(engine::Value(report("again")), engine::Value(first));
}

TEST_F(BossGroundRunTest, TheVikingDragonsEscapeIsDefeatInTheFrameItLeaves)
{
    ASSERT_EQ(run("undefended", "boss_ground_undefended.txt"), 0) << output();
    const engine::ValueMap result = report("undefended");
    EXPECT_EQ(result.at("errors").asInt(), 0) << output();
    EXPECT_EQ(result.at("outcome").asString(), "defeat");
    const std::vector<bqtest::TraceLine> trace = bqtest::traceLines(read("undefended.txt"));
    const std::vector<int> escapes = unitFrames(trace, "viking_boss_dragon", "escaped");
    ASSERT_EQ(escapes.size(), 1u) << read("undefended.txt");
    EXPECT_EQ(result.at("end_frame").asInt() - 1 - LevelRunner::kFramesAfterEnd, escapes[0]);
    EXPECT_EQ(unitFrames(trace, "griffin_bombardier", "escaped").size(), 4u);
    EXPECT_GT(result.at("lives").asInt(), 0) << "the gryphons' skulls alone do not end it";
    // The slow mega dragon is still on its road when it ends.
    EXPECT_EQ(result.at("enemies_escaped").asInt(), bqtest::countLines(trace, {"unit", "", "escaped"}));
    EXPECT_EQ(unitFrames(trace, "mega_boss_dragon", "escaped").size(), 0u);
    EXPECT_EQ(result.at("enemies_killed").asInt(), 0);
    EXPECT_EQ(unitFrames(trace, "mega_boss_dragon", "spawned").size(), 1u);
}

} // namespace
