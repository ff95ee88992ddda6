// The level runner on the bullet ground (level 175) of the committed sample content: homing bolts that jump
// on, rockets that climb and turn, mortar shells that drop where their target will be, spikes placed under
// the walkers, a quake round its tower and arrows that spark on a hit and stick in the ground on a miss.
// Without an error, won, and one seed gives one trace and one report.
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

const std::string kScript = BQ_SOURCE_DIR "/tests/fixtures/levels/bullet_ground.txt";

class BulletGroundRunTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    int run(const std::string& name)
    {
        return bqtest::runGame({"--headless", "--level", "bullet ground", "--seed", "7", "--script", kScript,
                                "--report", _dir.file(name + ".plist"), "--trace", _dir.file(name + ".txt")},
                               _dir.file("output.txt"));
    }
    std::string read(const std::string& name) const { return bqtest::TempDir::read(_dir.file(name)); }
    std::string output() const { return read("output.txt"); }

    bqtest::TempDir _dir;
};

TEST_F(BulletGroundRunTest, EachTowersAttackStrikesTheWalkersAndTheBoltsJumpOn)
{
    ASSERT_EQ(run("first"), 0) << output();
    const engine::ValueMap report = engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file("first.plist"));
    EXPECT_EQ(report.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << "all six towers are built\n" << output();
    EXPECT_EQ(report.at("outcome").asString(), "victory");
    EXPECT_EQ(report.at("enemies_escaped").asInt(), 0);
    const std::string text = read("first.txt");
    const std::vector<bqtest::TraceLine> trace = bqtest::traceLines(text);

    // Every tower attacks.
    for (const char* owner : {"bolt_tower_1", "rocket_tower_1", "mortar_tower_1", "spike_tower_1", "quake_tower_1",
                              "arrow_tower_1"}) {
        EXPECT_FALSE(bqtest::actionFrames(trace, owner).empty()) << owner << "\n" << text;
    }

    // The bolts: each bounce comes out of a bolt's hit on a unit in the same frame, and a chain of a shot
    // bounces at most three times.
    const int bounces = bqtest::countLines(trace, {"bullet", "self_guided", "bounce"});
    EXPECT_GT(bounces, 0) << text;
    EXPECT_LE(bounces, 3 * static_cast<int>(bqtest::actionFrames(trace, "bolt_tower_1").size()));
    for (size_t i = 0; i < trace.size(); ++i) {
        if (!trace[i].is({"bullet", "self_guided", "bounce"})) continue;
        bool struck = false;
        for (size_t j = i; j-- > 0 && trace[j].frame == trace[i].frame;) {
            struck = struck || trace[j].is({"bullet", "self_guided", "hit"});
        }
        EXPECT_TRUE(struck) << "frame " << trace[i].frame;
    }
    EXPECT_GT(bqtest::countLines(trace, {"bullet", "self_guided", "hit"}), bounces) << "every chain starts with a shot's own hit";

    // Rockets and mortar shells strike areas; the quake cracks the ground at its effect points; the spikes
    // are placed under their targets and strike there.
    EXPECT_GT(bqtest::countLines(trace, {"bullet", "launch_and_turn", "hit", "", "at"}), 0);
    EXPECT_GT(bqtest::countLines(trace, {"bullet", "point_to_point", "hit", "", "at"}), 0);
    EXPECT_GT(bqtest::countLines(trace, {"object", "decal_crater", "BQCOWithAnimationAndFadeOut"}), 0);
    EXPECT_GT(bqtest::countLines(trace, {"object", "decal_hole", "BQCOWithAnimationAndFadeOut", "-", "", "decals", "created"}), 0);
    // The tower built on holder 1 is traced by that holder's number.
    EXPECT_GT(bqtest::countLines(trace, {"spike_tower_1#1", "range_object", "placed"}), 0);
    EXPECT_EQ(bqtest::countLines(trace, {"spike_tower_1#1", "range_object", "placed"}),
              bqtest::countLines(trace, {"spike_tower_1#1", "range_object", "action"}));
    // Each set of spikes strikes the enemies over it as it shoots up.
    EXPECT_EQ(bqtest::countLines(trace, {"object", "fx_with_area_damage", "BQCOWithAreaDamage", "-", "", "decals", "strike"}),
              bqtest::countLines(trace, {"spike_tower_1#1", "range_object", "placed"}));

    // Arrows: a spark with every hit on a unit, and arrows stuck in the ground where they missed.
    std::map<int, int> arrowHits;
    for (const bqtest::TraceLine& line : trace) {
        if (line.is({"bullet", "parabole", "hit"})) ++arrowHits[line.frame];
    }
    ASSERT_FALSE(arrowHits.empty()) << text;
    for (const bqtest::TraceLine& line : trace) {
        if (line.is({"object", "fx_with_animation", "BQCOWithAnimation", "arrow_hit", "", "top", "created"})) {
            --arrowHits[line.frame];
        }
    }
    for (const auto& frame : arrowHits) EXPECT_EQ(frame.second, 0) << "frame " << frame.first;
    EXPECT_EQ(bqtest::countLines(trace, {"object", "decal_arrow", "BQCOWithAnimationAndFadeOut", "arrow_decal", "", "decals", "created"}),
              bqtest::countLines(trace, {"bullet", "parabole", "miss"}));
    EXPECT_GT(bqtest::countLines(trace, {"bullet", "parabole", "miss"}), 0) << text;

    ASSERT_EQ(run("second"), 0) << output();
    EXPECT_EQ(read("second.txt"), text);
    EXPECT_EQ(bqtest::readReport(_dir.file("second.plist")), bqtest::readReport(_dir.file("first.plist")));
}

} // namespace
