// The level runner on the bullet ground (level 175) of the committed sample content: homing bolts that jump
// on, rockets that climb and turn, mortar shells that drop where their target will be, spikes placed under
// the walkers, a quake round its tower and arrows that spark on a hit and stick in the ground on a miss.
// Without an error, won, and one seed gives one trace and one report.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/RunGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kScript = BQ_SOURCE_DIR "/tests/fixtures/levels/bullet_ground.txt";

// One line of the trace split into its words, the frame first.
struct Line {
    int frame = 0;
    std::vector<std::string> words;

    bool is(const std::vector<std::string>& start) const
    {
        if (words.size() < start.size()) return false;
        for (size_t i = 0; i < start.size(); ++i) {
            if (!start[i].empty() && words[i] != start[i]) return false;
        }
        return true;
    }
};

std::vector<Line> lines(const std::string& trace)
{
    std::vector<Line> result;
    std::istringstream in(trace);
    for (std::string text; std::getline(in, text);) {
        std::istringstream words(text);
        Line line;
        std::string frame;
        words >> frame;
        line.frame = std::atoi(frame.c_str());
        for (std::string word; words >> word;) line.words.push_back(word);
        result.push_back(line);
    }
    return result;
}

int count(const std::vector<Line>& trace, const std::vector<std::string>& start)
{
    int found = 0;
    for (const Line& line : trace) found += line.is(start) ? 1 : 0;
    return found;
}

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
    const std::vector<Line> trace = lines(text);

    // Every tower attacks.
    for (const char* owner : {"bolt_tower_1#", "rocket_tower_1#", "mortar_tower_1#", "spike_tower_1#", "quake_tower_1#",
                              "arrow_tower_1#"}) {
        int actions = 0;
        for (const Line& line : trace) {
            actions += line.words.size() >= 3 && line.words[0].rfind(owner, 0) == 0 && line.words[2] == "action" ? 1 : 0;
        }
        EXPECT_GT(actions, 0) << owner << "\n" << text;
    }

    // The bolts: each bounce comes out of a bolt's hit on a unit in the same frame, and a chain of a shot
    // bounces at most three times.
    const int bounces = count(trace, {"bullet", "self_guided", "bounce"});
    EXPECT_GT(bounces, 0) << text;
    int shots = 0;
    for (const Line& line : trace) {
        if (line.words.size() >= 3 && line.words[0].rfind("bolt_tower_1#", 0) == 0 && line.words[2] == "action") ++shots;
    }
    EXPECT_LE(bounces, 3 * shots);
    for (size_t i = 0; i < trace.size(); ++i) {
        if (!trace[i].is({"bullet", "self_guided", "bounce"})) continue;
        bool struck = false;
        for (size_t j = i; j-- > 0 && trace[j].frame == trace[i].frame;) {
            struck = struck || trace[j].is({"bullet", "self_guided", "hit"});
        }
        EXPECT_TRUE(struck) << "frame " << trace[i].frame;
    }
    EXPECT_GT(count(trace, {"bullet", "self_guided", "hit"}), bounces) << "every chain starts with a shot's own hit";

    // Rockets and mortar shells strike areas; the quake cracks the ground at its effect points; the spikes
    // are placed under their targets.
    EXPECT_GT(count(trace, {"bullet", "launch_and_turn", "hit", "-"}), 0);
    EXPECT_GT(count(trace, {"bullet", "point_to_point", "hit", "-"}), 0);
    EXPECT_GT(count(trace, {"object", "decal_crater", "BQCOWithAnimationAndFadeOut"}), 0);
    EXPECT_GT(count(trace, {"object", "decal_hole", "BQCOWithAnimationAndFadeOut", "-", "", "decals", "created"}), 0);
    EXPECT_EQ(count(trace, {"spike_tower_1#-1", "range_object", "placed"}),
              count(trace, {"spike_tower_1#-1", "range_object", "action"}));

    // Arrows: a spark with every hit on a unit, and arrows stuck in the ground where they missed.
    std::map<int, int> arrowHits;
    for (const Line& line : trace) {
        if (line.is({"bullet", "parabole", "hit"})) ++arrowHits[line.frame];
    }
    ASSERT_FALSE(arrowHits.empty()) << text;
    for (const Line& line : trace) {
        if (line.is({"object", "fx_with_animation", "BQCOWithAnimation", "arrow_hit", "", "top", "created"})) {
            --arrowHits[line.frame];
        }
    }
    for (const auto& frame : arrowHits) EXPECT_EQ(frame.second, 0) << "frame " << frame.first;
    EXPECT_EQ(count(trace, {"object", "decal_arrow", "BQCOWithAnimationAndFadeOut", "arrow_decal", "", "decals", "created"}),
              count(trace, {"bullet", "parabole", "miss"}));
    EXPECT_GT(count(trace, {"bullet", "parabole", "miss"}), 0) << text;

    ASSERT_EQ(run("second"), 0) << output();
    EXPECT_EQ(read("second.txt"), text);
    EXPECT_EQ(read("second.plist"), read("first.plist"));
}

} // namespace
