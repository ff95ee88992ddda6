// The level runner on the spawner ground (level 173) of the committed sample content: each wave's spawner
// animation performs before its batch of grunts comes out; the guard sends the mega knight down the top road,
// the second wave lets the demon out, the sarcophagus its three mummies and the ship its two grunts, and the
// spike line and the caster's spawners place their objects. One seed gives one trace and one report.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bqtest::countLines;
using bqtest::framesOf;
using bqtest::TraceLine;

// Steps of the teleporter's and the bullywag's 1.9 s.
constexpr int kCroakSteps = 114;

// Where the ship sets its units down; they have taken their first step when the trace sees them.
constexpr float kShipDoorX = 800.0f;
constexpr float kShipDoorY = 440.0f;

bool nearShipDoor(const std::string& position)
{
    const float x = std::strtof(position.c_str(), nullptr);
    const std::size_t comma = position.find(',');
    const float y = comma == std::string::npos ? 0.0f : std::strtof(position.c_str() + comma + 1, nullptr);
    return std::fabs(x - kShipDoorX) < 3.0f && std::fabs(y - kShipDoorY) < 3.0f;
}

// The frames at which units of the type came onto the path ("unit <type> path <path>.<sub> gems <n> <x>,<y>
// spawned"): those the ship set down, or those that came elsewhere.
std::vector<int> spawned(const std::vector<TraceLine>& lines, const std::string& type, int path,
                         bool fromShip = false)
{
    std::vector<int> frames;
    for (const TraceLine& line : lines) {
        if (!line.is({"unit", type, "path"}) || line.words.size() != 8 || line.words.back() != "spawned") continue;
        if (line.words[3].rfind(std::to_string(path) + ".", 0) != 0) continue;
        if (nearShipDoor(line.words[6]) == fromShip) frames.push_back(line.frame);
    }
    return frames;
}

// The frame of the first trace line beginning with the words, or -1.
int first(const std::vector<TraceLine>& lines, const std::vector<std::string>& start)
{
    const std::vector<int> frames = framesOf(lines, start);
    return frames.empty() ? -1 : frames.front();
}

class SpawnerGroundRunTest : public bqtest::GroundRunTest {
protected:
    SpawnerGroundRunTest() : GroundRunTest("spawner ground", "spawner_ground.txt") {}
};

TEST_F(SpawnerGroundRunTest, EachBatchComesAfterItsSpawnerAndTheSingleSpawnersSendTheirUnits)
{
    engine::ValueMap result;
    ASSERT_NO_FATAL_FAILURE(playClean("first", result));
    EXPECT_EQ(output().find("no class for the key"), std::string::npos) << output();
    EXPECT_EQ(result.at("waves_launched").asInt(), 3);
    const std::string text = read("first.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);
    const std::vector<int> waves = {first(trace, {"wave", "1", "launched"}), first(trace, {"wave", "2", "launched"}),
                                    first(trace, {"wave", "3", "launched"})};
    for (int wave : waves) ASSERT_GE(wave, 0) << text;

    // Each wave's spawner performs as it starts; its grunts come on their road no sooner than it answered.
    struct Batch {
        const char* key;
        int wave;
        int path;
        int wait;
    } batches[] = {{"nest_spawner", 0, 2, 1}, {"wyvern_spawner", 0, 3, 0}, {"teleporter_spawner", 1, 2, kCroakSteps},
                   {"bullywag_spawner", 2, 3, kCroakSteps}};
    for (const Batch& batch : batches) {
        SCOPED_TRACE(batch.key);
        const std::vector<int> plays = framesOf(trace, {"object", batch.key, "", "", "", "", "play"});
        ASSERT_EQ(plays.size(), 1u) << text;
        // The level's events reach the spawner controller within a frame of the wave's start.
        EXPECT_GE(plays.front(), waves[batch.wave]);
        EXPECT_LE(plays.front(), waves[batch.wave] + 1);
        int count = 0;
        for (int frame : spawned(trace, "grunt", batch.path)) {
            const int next = batch.wave + 1 < 3 ? waves[batch.wave + 1] : 1 << 30;
            if (frame < plays.front() || frame >= next) continue;
            EXPECT_GE(frame, plays.front() + batch.wait);
            ++count;
        }
        EXPECT_GE(count, 2) << text;
    }

    // The guard's knight down the top road 2 to 4 s in; the demon with the second wave; three mummies from the
    // sarcophagus, one of them perhaps the king; the ship's two grunts on the middle roads, after its crossing.
    const std::vector<int> knights = spawned(trace, "mega_knight", 4);
    ASSERT_EQ(knights.size(), 1u) << text;
    EXPECT_GE(knights.front(), 120);
    EXPECT_LE(knights.front(), 241);
    EXPECT_EQ(framesOf(trace, {"object", "darur_guard_spawn", "BQCOSpawnDarurGuard"}).back(), knights.front());
    EXPECT_EQ(framesOf(trace, {"object", "demon_dizezu_spawn", "BQCOSpawnDemonDizezu", "", "", "", "spawn"}),
              (std::vector<int>{waves[1]}));
    const int mummies = static_cast<int>(spawned(trace, "mummy", 0).size() + spawned(trace, "mummy_ra", 0).size());
    EXPECT_EQ(mummies, 3) << text;
    EXPECT_LE(spawned(trace, "mummy_ra", 0).size(), 1u);
    const std::vector<int> shipRemoved = framesOf(trace, {"object", "ship", "BQCOShip", "", "", "", "removed"});
    ASSERT_EQ(shipRemoved.size(), 1u) << text;
    for (int path : {2, 3}) {
        const std::vector<int> fromShip = spawned(trace, "grunt", path, true);
        ASSERT_EQ(fromShip.size(), 1u) << "path " << path << "\n" << text;
        EXPECT_GT(fromShip.front(), 180) << "after the 3 s crossing";
        EXPECT_LT(fromShip.front(), shipRemoved.front());
    }

    // The spike line along the lowest road at the start, and the caster's spike trails and rock scatters.
    EXPECT_GE(countLines(trace, {"object", "decal_hole"}), 8);
    EXPECT_GE(countLines(trace, {"object", "spawn_on_path", "BQCOSpawnOnPath"}), 4) << "the line and a trail, each made and gone";
    EXPECT_GE(countLines(trace, {"object", "spawn_on_range", "BQCOSpawnOnRange"}), 2);

    // The same seed and script: the same trace and report.
    ASSERT_EQ(run("again"), 0) << output();
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(engine::Value(report("again")), engine::Value(result));
}

} // namespace
