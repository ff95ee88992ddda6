// The level runner on skill ground 13 (level 137) of the committed sample content: every shooter of the ground
// shoots in its own way. The leech drains an enemy and heals by half of it, the sniper, the lookout (at gryphons
// only), the ready sentry and the box gunner shoot, the charger lays three stones and throws them all at once,
// the catapult crews drop boulders onto their carts, the sowers shoot at the road round them, the gryphons'
// bombardiers shoot, and the transport drops paratroopers that land and walk the road. One seed gives one trace
// and one report.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using bqtest::countLines;
using bqtest::framesOf;
using bqtest::TraceLine;

class SkillGround13RunTest : public bqtest::GroundRunTest {
protected:
    SkillGround13RunTest() : GroundRunTest("skill ground 13", "skill_ground_13.txt") {}
};

// Where the transport hovers, over the road, and its troopers land.
constexpr float kTransportX = 160.0f;

// Lines of the owner and skill whose event starts with the word.
int count(const std::vector<TraceLine>& trace, const std::string& owner, const std::string& skill, const std::string& word,
          const std::string& what = "")
{
    if (what.empty()) return countLines(trace, {owner + "#-1", skill, word});
    return countLines(trace, {owner + "#-1", skill, word, what});
}

TEST_F(SkillGround13RunTest, EveryShooterShootsInItsOwnWayAndTheParatroopersLand)
{
    engine::ValueMap first;
    ASSERT_NO_FATAL_FAILURE(playClean("first", first));
    EXPECT_EQ(first.at("waves_launched").asInt(), 2);
    const std::string text = read("first.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    // Each shooter shoots: at units, or at points of the road ("-").
    {
        SCOPED_TRACE("shooters");
        EXPECT_GT(count(trace, "sample_sniper", "range_unit_distances", "shot"), 0) << text;
        EXPECT_GT(count(trace, "sample_ready_sentry", "preparation", "shot"), 0) << text;
        EXPECT_GT(count(trace, "sample_box_gunner", "range_on_box", "shot", "-"), 0) << text;
        EXPECT_GT(count(trace, "sample_sower", "range_at_path", "shot", "-"), 0) << text;
        EXPECT_GT(count(trace, "sample_catapult_crew", "splash", "shot", "sample_catapult"), 0) << text;
        EXPECT_GT(count(trace, "griffin_bombardier_rider", "range_gryphon", "shot"), 0) << text;
        // The lookout shoots, at gryphons only.
        const int lookout = countLines(trace, {"sample_lookout#-1", "range_unit_distances", "shot"});
        EXPECT_GT(lookout, 0) << text;
        EXPECT_EQ(countLines(trace, {"sample_lookout#-1", "range_unit_distances", "shot", "griffin_bombardier"}),
                  lookout);
        // The sentry's shots come 2 s apart at the least.
        const std::vector<int> shots = framesOf(trace, {"sample_ready_sentry#-1", "preparation", "action"});
        for (size_t i = 1; i < shots.size(); ++i) EXPECT_GE(shots[i] - shots[i - 1], 2 * 60) << i;
    }

    // The leech drains and heals by half the damage, truncated.
    {
        SCOPED_TRACE("leech");
        EXPECT_GT(count(trace, "sample_leech", "leech_drain", "shot"), 0) << text;
        EXPECT_GT(count(trace, "sample_leech", "leech_drain", "heal"), 0) << text;
        for (const TraceLine& line : trace) {
            if (!line.is({"sample_leech#-1", "leech_drain", "heal"}) || line.words.size() < 4) continue;
            const int health = std::atoi(line.words[3].c_str());
            EXPECT_GE(health, 5);
            EXPECT_LE(health, 10);
        }
    }

    // The charger lays three stones before the first enemy comes, then throws all three in one go.
    {
        SCOPED_TRACE("charger");
        const std::vector<int> charges1 = framesOf(trace, {"sample_charger#-1", "range_with_charge", "charge", "1"});
        const std::vector<int> charges3 = framesOf(trace, {"sample_charger#-1", "range_with_charge", "charge", "3"});
        const std::vector<int> releases = framesOf(trace, {"sample_charger#-1", "range_with_charge", "release", "3"});
        ASSERT_FALSE(charges1.empty()) << text;
        ASSERT_FALSE(charges3.empty()) << text;
        ASSERT_FALSE(releases.empty()) << text;
        EXPECT_LT(charges1.front(), charges3.front());
        EXPECT_LT(charges3.front(), releases.front());
        EXPECT_EQ(count(trace, "sample_charger", "range_with_charge", "charge", "4"), 0);
    }

    // The transport drops paratroopers; each lands and walks the road as an enemy.
    {
        SCOPED_TRACE("paratroopers");
        const int drops = count(trace, "sample_transport", "parachute", "drop");
        const int landed = countLines(trace, {"parachute#-1", "parachute", "land", "sample_para"});
        const int spawned = countLines(trace, {"unit", "sample_para", "", "", "", "", "", "spawned"});
        EXPECT_GT(drops, 0) << text;
        EXPECT_GT(landed, 0) << text;
        EXPECT_LE(drops - landed, 1) << "only the last may still glide";
        EXPECT_EQ(spawned, landed);
        // Each takes the road where it lands and walks on: none falls where it came down.
        int fallen = 0;
        for (const TraceLine& line : trace) {
            if (!line.is({"unit", "sample_para"}) || line.words.back() != "killed") continue;
            ++fallen;
            EXPECT_GT(std::stof(line.words[2]), kTransportX + 40.0f) << line.frame;
        }
        EXPECT_GT(fallen, 0) << text;
    }

    // The same seed and script: the same trace and report.
    ASSERT_EQ(run("again"), 0) << output();
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(engine::Value(report("again")), engine::Value(first));
}

// The gryphons' bombardiers halt their mounts by the road's start to bomb the box gunner, out of every other
// shooter's reach; the sniper standing back and the lookout cover that spot, so none hovers there unhurt, and
// each falls. The second wave is called early and the field noted every second.
TEST_F(SkillGround13RunTest, TheBombardiersHaltingShortOfTheBoxGunnerAreShotDown)
{
    std::string script = "60 call_wave\n400 call_wave\n";
    constexpr int kFirstNote = 400;
    constexpr int kNoteGap = 60;
    for (int frame = kFirstNote; frame <= 6000; frame += kNoteGap) script += std::to_string(frame) + " report\n";
    ASSERT_EQ(runText("halt", script), 0) << output();
    const engine::ValueMap result = report("halt");
    EXPECT_EQ(result.at("errors").asInt(), 0) << output();

    // Each note's gryphons, by place and health.
    std::vector<std::multiset<std::string>> notes;
    for (const engine::Value& note : result.at("unit_reports").asValueVector()) {
        std::multiset<std::string> gryphons;
        for (const engine::Value& unit : note.asValueMap().at("units").asValueVector()) {
            const engine::ValueMap& fields = unit.asValueMap();
            if (fields.at("type").asString() != "griffin_bombardier") continue;
            gryphons.insert(std::to_string(fields.at("x").asFloat()) + "," + std::to_string(fields.at("y").asFloat()) +
                            " health " + std::to_string(fields.at("health").asInt()));
        }
        notes.push_back(gryphons);
    }
    // Still for 600 frames: the same place and health in every note across them. The first found is told.
    constexpr std::size_t kStill = 600 / kNoteGap;
    bool seen = false;
    std::string still;
    for (std::size_t first = 0; first + kStill < notes.size() && still.empty(); ++first) {
        seen = seen || !notes[first].empty();
        for (const std::string& gryphon : notes[first]) {
            bool stays = true;
            for (std::size_t later = first + 1; later <= first + kStill && stays; ++later) {
                stays = notes[later].count(gryphon) != 0;
            }
            if (!stays) continue;
            still = "from frame " + std::to_string(kFirstNote + static_cast<int>(first) * kNoteGap) + ": " + gryphon;
        }
    }
    EXPECT_TRUE(seen) << "the gryphons came";
    EXPECT_EQ(still, "");
    const std::vector<TraceLine> trace = bqtest::traceLines(read("halt.txt"));
    EXPECT_EQ(countLines(trace, {"unit", "griffin_bombardier", "", "killed"}), 2) << read("halt.txt");
    EXPECT_EQ(result.at("outcome").asString(), "victory");
}

} // namespace
