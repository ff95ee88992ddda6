// The level runner on skill ground 14 (level 138) of the committed sample content: peasants walk into the house
// and come out as bandits or thugs on the upper road, one at a time; the golem breaks into shards at 30 percent;
// the duelist's melee turns to fury, then to its last stand; chasers die on contact or when their time is up; the
// alchemist turns grunts into frogs two at a time; the assassin kills from the shadows; the berserk grows in its
// fight and turns back after it; the sitter sits down. One seed gives one trace and one report.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using bqtest::countLines;
using bqtest::framesOf;
using bqtest::TraceLine;

constexpr int kFramesPerSecond = 60;

class SkillGround14RunTest : public bqtest::GroundRunTest {
protected:
    SkillGround14RunTest() : GroundRunTest("skill ground 14", "skill_ground_14.txt") {}
};

// The lines of one owner type's skill, in order: "<frame> <type>#<tag> <skill> <words...>".
std::vector<TraceLine> skillLines(const std::vector<TraceLine>& trace, const std::string& owner, const std::string& skill)
{
    std::vector<TraceLine> found;
    std::copy_if(trace.begin(), trace.end(), std::back_inserter(found),
                 [&](const TraceLine& line) { return line.is({owner + "#-1", skill}); });
    return found;
}

// The unit spawned at the frame with that type, or null.
const TraceLine* spawnedAt(const std::vector<TraceLine>& trace, int frame, const std::string& type)
{
    for (const TraceLine& line : trace) {
        if (line.frame == frame && line.is({"unit", type, "path"}) && line.words.back() == "spawned") return &line;
    }
    return nullptr;
}

TEST_F(SkillGround14RunTest, HousesSwapPeasantsGolemsBreakDuelistsChangeTheirMeleeAndTheRestPlayTheirPart)
{
    engine::ValueMap first;
    ASSERT_NO_FATAL_FAILURE(playClean("first", first));
    EXPECT_EQ(first.at("waves_launched").asInt(), 3);
    const std::string text = read("first.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    // The house: a walker goes in, waits its 2 s inside, and a bandit or a thug comes out of the door onto the
    // upper road (path 1) in the same frame. One walker at a time: every walk to the house ends in its swap
    // before the next one begins.
    {
        SCOPED_TRACE("house");
        const std::vector<TraceLine> house = skillLines(trace, "sample_peasant", "find_swap_tower");
        int swaps = 0;
        std::vector<std::string> types;
        int lastInside = -1;
        bool walking = false;
        for (const TraceLine& line : house) {
            const std::string what = line.words.size() > 2 ? line.words[2] : "";
            if (what == "to") {
                EXPECT_FALSE(walking) << "a second walker while the house is taken, frame " << line.frame;
                walking = true;
            } else if (what == "inside") {
                EXPECT_TRUE(walking);
                lastInside = line.frame;
            } else if (what == "swapped") {
                ASSERT_GE(line.words.size(), 4u);
                const std::string type = line.words[3];
                EXPECT_TRUE(type == "sample_bandit" || type == "sample_thug") << type;
                EXPECT_NEAR(line.frame - lastInside, 2 * kFramesPerSecond, 1) << "the change delay";
                const TraceLine* out = spawnedAt(trace, line.frame, type);
                ASSERT_NE(out, nullptr) << text;
                EXPECT_EQ(out->words[3].rfind("1.", 0), 0u) << "on the upper road: " << out->words[3];
                walking = false;
                types.push_back(type);
                ++swaps;
            }
        }
        EXPECT_GE(swaps, 2) << text;
        // Drawn at each swap from the list of two: this seed draws both.
        EXPECT_NE(std::find(types.begin(), types.end(), "sample_bandit"), types.end());
        EXPECT_NE(std::find(types.begin(), types.end(), "sample_thug"), types.end());
    }

    // The golem breaks into shards, and is not killed.
    {
        SCOPED_TRACE("golem");
        const std::vector<int> broken =
            framesOf(trace, {"sample_golem#-1", "swap_unit_by_health", "replaced", "by", "sample_golem_shards"});
        ASSERT_EQ(broken.size(), 1u) << text;
        EXPECT_NE(spawnedAt(trace, broken.front(), "sample_golem_shards"), nullptr);
        EXPECT_EQ(countLines(trace, {"unit", "sample_golem", "", "killed"}), 0);
        const std::vector<int> cast = framesOf(trace, {"sample_golem#-1", "swap_unit_by_health", "start"});
        ASSERT_EQ(cast.size(), 1u);
        EXPECT_LT(cast.front(), broken.front());
    }

    // The duelist: normal blows, then fury below half its health, then its last stand; each melee only while in
    // force.
    {
        SCOPED_TRACE("duelist");
        const std::vector<int> fury = framesOf(trace, {"sample_duelist#-1", "melee_swap_by_health", "melee", "melee_fury"});
        const std::vector<int> last = framesOf(trace, {"sample_duelist#-1", "melee_swap_by_health", "melee", "melee_last"});
        ASSERT_EQ(fury.size(), 1u) << text;
        ASSERT_EQ(last.size(), 1u) << text;
        EXPECT_LT(fury.front(), last.front());
        for (int frame : framesOf(trace, {"sample_duelist#-1", "melee_normal", "start"})) EXPECT_LT(frame, fury.front());
        const std::vector<int> furyBlows = framesOf(trace, {"sample_duelist#-1", "melee_fury", "start"});
        ASSERT_FALSE(furyBlows.empty());
        for (int frame : furyBlows) {
            EXPECT_GT(frame, fury.front());
            EXPECT_LT(frame, last.front());
        }
        for (int frame : framesOf(trace, {"sample_duelist#-1", "melee_last", "start"})) EXPECT_GT(frame, last.front());
    }

    // Chasers: one runs at a passing enemy and dies on reaching it; the lonely one dies when its 12 s are up.
    {
        SCOPED_TRACE("chasers");
        const std::vector<int> starts = framesOf(trace, {"sample_chaser#-1", "move_to_target_and_death", "start"});
        ASSERT_EQ(starts.size(), 2u);
        const std::vector<int> chased = framesOf(trace, {"sample_chaser#-1", "move_to_target_and_death", "chase"});
        const std::vector<int> reached = framesOf(trace, {"sample_chaser#-1", "move_to_target_and_death", "reached"});
        ASSERT_EQ(reached.size(), 1u) << text;
        ASSERT_FALSE(chased.empty());
        EXPECT_LT(chased.front(), reached.front());
        EXPECT_LT(reached.front() - starts.front(), 12 * kFramesPerSecond);
        const std::vector<int> expired = framesOf(trace, {"sample_chaser#-1", "move_to_target_and_death", "expired"});
        ASSERT_EQ(expired.size(), 1u);
        EXPECT_EQ(expired.front() - starts.back(), 12 * kFramesPerSecond);
    }

    // The alchemist turns grunts two at a time, and a frog comes for each.
    {
        SCOPED_TRACE("alchemist");
        const std::vector<int> turned = framesOf(trace, {"sample_alchemist#-1", "transform_unit", "transformed", "grunt"});
        ASSERT_FALSE(turned.empty()) << text;
        for (int frame : turned) {
            EXPECT_EQ(std::count(turned.begin(), turned.end(), frame), 2) << frame;
            EXPECT_NE(spawnedAt(trace, frame, "sample_frog"), nullptr) << frame;
        }
    }

    // The assassin kills 0.4 s after it appears, and only what it appeared beside.
    {
        SCOPED_TRACE("assassin");
        const std::vector<TraceLine> strike = skillLines(trace, "sample_assassin", "move_to_kill");
        int kills = 0;
        const TraceLine* appeared = nullptr;
        for (const TraceLine& line : strike) {
            if (line.words[2] == "appear") appeared = &line;
            if (line.words[2] != "kill") continue;
            ASSERT_NE(appeared, nullptr);
            EXPECT_EQ(line.frame - appeared->frame, 24);
            EXPECT_EQ(line.words[3], appeared->words[3]);
            ++kills;
        }
        EXPECT_GE(kills, 1) << text;
    }

    // The berserk grows when the footman takes it on and turns back once the fight is over.
    {
        SCOPED_TRACE("berserk");
        const std::vector<int> in = framesOf(trace, {"sample_berserk#-1", "transform_on_melee", "transform", "in"});
        const std::vector<int> out = framesOf(trace, {"sample_berserk#-1", "transform_on_melee", "transform", "out"});
        ASSERT_FALSE(in.empty()) << text;
        ASSERT_FALSE(out.empty()) << text;
        EXPECT_LT(in.front(), out.front());
        EXPECT_EQ(framesOf(trace, {"sample_berserk#-1", "transform_in", "start"}), in);
        EXPECT_EQ(framesOf(trace, {"sample_berserk#-1", "transform_out", "start"}), out);
    }

    // The sitter's change takes its 0.5 s transition.
    {
        SCOPED_TRACE("sitter");
        const std::vector<int> starts = framesOf(trace, {"sample_sitter#-1", "change_idle_anim", "start"});
        const std::vector<int> ends = framesOf(trace, {"sample_sitter#-1", "change_idle_anim", "finish"});
        ASSERT_FALSE(starts.empty());
        ASSERT_EQ(starts.size(), ends.size());
        EXPECT_EQ(starts.front(), 20 * kFramesPerSecond);
        EXPECT_NEAR(ends.front() - starts.front(), kFramesPerSecond / 2, 1);
    }

    // The same seed and script: the same trace and report.
    ASSERT_EQ(run("again"), 0) << output();
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(engine::Value(report("again")), engine::Value(first));
}

} // namespace
