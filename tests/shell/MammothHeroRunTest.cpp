// The level runner on level 1 of the committed sample content with the mammoth as the hero (--hero): its
// ultimate, cast on the upper road, stampedes from the road's exit back to its entrance in steps of ten nodes,
// and the grunts it meets on that road die under it. Sent onto the road, it fights the grunts there with its
// whirlwind and its fear, dies, leaves its dust and stands again. One seed gives one trace and one report.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using bqtest::countWithin;
using bqtest::framesOf;
using bqtest::TraceLine;

const char* const kSelf = "hero_mammoth#-1";
constexpr int kCastFrame = 841;
constexpr int kBefore = 840;
constexpr int kAfter = 1260;
// One step every 0.3 s.
constexpr int kStepFrames = 18;

// The living grunts a report line noted.
std::size_t gruntsAt(const engine::ValueMap& report, int frame)
{
    std::size_t grunts = 0;
    for (const engine::Value& entry : report.at("unit_reports").asValueVector()) {
        if (entry.asValueMap().at("frame").asInt() != frame) continue;
        for (const engine::Value& unit : entry.asValueMap().at("units").asValueVector()) {
            grunts += unit.asValueMap().at("type").asString() == "grunt" ? 1 : 0;
        }
    }
    return grunts;
}

// The units of the type a report line noted, in the report's order.
std::vector<engine::ValueMap> unitsAt(const engine::ValueMap& report, int frame, const std::string& type)
{
    std::vector<engine::ValueMap> units;
    for (const engine::Value& entry : report.at("unit_reports").asValueVector()) {
        if (entry.asValueMap().at("frame").asInt() != frame) continue;
        for (const engine::Value& unit : entry.asValueMap().at("units").asValueVector()) {
            if (unit.asValueMap().at("type").asString() == type) units.push_back(unit.asValueMap());
        }
    }
    return units;
}

bool carries(const engine::ValueMap& unit, const std::string& modifier)
{
    for (const engine::Value& id : unit.at("modifiers").asValueVector()) {
        if (id.asString() == modifier) return true;
    }
    return false;
}

// The nodes of the grunts carrying the modifier, in order.
std::vector<int> nodesCarrying(const engine::ValueMap& report, int frame, const std::string& modifier)
{
    std::vector<int> nodes;
    for (const engine::ValueMap& grunt : unitsAt(report, frame, "grunt")) {
        if (carries(grunt, modifier)) nodes.push_back(grunt.at("node").asInt());
    }
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

class MammothHeroRunTest : public bqtest::GroundRunTest {
protected:
    MammothHeroRunTest() : GroundRunTest("1", "level1_mammoth_hero.txt") {}
};

TEST_F(MammothHeroRunTest, TheStampedeRunsTheRoadFromItsExitAndTramplesTheGruntsOnIt)
{
    ASSERT_EQ(run("stampede", {"--hero", "hero_mammoth"}), 0) << output();
    const engine::ValueMap first = report("stampede");
    EXPECT_EQ(first.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << output();
    const std::string text = read("stampede.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    // The steps go down the road at least ten nodes apart (illegal nodes, such as the bridge's, are passed
    // over one by one), one every 0.3 s, from its exit's last legal node to the entrance's margin.
    EXPECT_EQ(framesOf(trace, {kSelf, "ultimate", "ultimate"}), std::vector<int>{kCastFrame}) << text;
    // While no enemy is near, the passive puts its attack-speed modifier on the mammoth at every 5 s cooldown.
    const std::vector<int> helps = framesOf(trace, {kSelf, "passive", "helps"});
    ASSERT_GE(helps.size(), 2u) << text;
    EXPECT_EQ(helps[0], 300) << text;
    EXPECT_EQ(helps[1], 600) << text;
    std::vector<int> nodes;
    std::vector<int> frames;
    for (const TraceLine& line : trace) {
        if (!line.is({kSelf, "ultimate", "step"}) || line.words.size() < 4) continue;
        nodes.push_back(std::stoi(line.words[3]));
        frames.push_back(line.frame);
    }
    ASSERT_GE(nodes.size(), 10u) << text;
    EXPECT_GT(nodes.front(), 150);
    EXPECT_LT(nodes.back(), 10);
    for (std::size_t k = 1; k < nodes.size(); ++k) EXPECT_GE(nodes[k - 1] - nodes[k], 10) << k;
    for (std::size_t k = 1; k < frames.size(); ++k) EXPECT_EQ(frames[k] - frames[k - 1], kStepFrames) << k;
    const std::vector<int> damage = framesOf(trace, {kSelf, "ultimate", "damage"});
    EXPECT_EQ(damage.size(), nodes.size());
    EXPECT_LT(frames.back(), kAfter);

    // The grunts it tramples die as its damage falls (the hero stands far away); fewer are left after it.
    int trampled = 0;
    for (const TraceLine& line : trace) {
        if (!line.is({"unit", "grunt"}) || line.words.back() != "killed" || line.frame < kCastFrame) continue;
        ++trampled;
        EXPECT_NE(std::find(damage.begin(), damage.end(), line.frame), damage.end()) << line.frame;
    }
    EXPECT_GE(trampled, 3) << text;
    const std::size_t before = gruntsAt(first, kBefore);
    ASSERT_GE(before, 3u) << text;
    EXPECT_EQ(before - gruntsAt(first, kAfter), static_cast<std::size_t>(trampled));

    // The same seed and script: the same trace and report.
    ASSERT_EQ(run("again", {"--hero", "hero_mammoth"}), 0) << output();
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(engine::Value(report("again")), engine::Value(first));
}

// The rally script's reports straddle the whirlwind's swing, the fear and the blow that fells the mammoth.
constexpr int kBeforeSwing = 1056;
constexpr int kAfterSwing = 1058;
constexpr int kAfterFear = 1286;
constexpr int kWalkedBack = 1310;
constexpr int kFramesPerSecond = 60;

class MammothRallyRunTest : public bqtest::GroundRunTest {
protected:
    MammothRallyRunTest() : GroundRunTest("1", "level1_mammoth_rally.txt") {}
};

TEST_F(MammothRallyRunTest, OnTheRoadTheMammothWhirlsFrightensDiesLeavesItsDustAndReturns)
{
    ASSERT_EQ(run("rally", {"--hero", "hero_mammoth"}), 0) << output();
    const engine::ValueMap first = report("rally");
    EXPECT_EQ(first.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << output();
    const std::string text = read("rally.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    // Blows one and two only count, the third arms the whirlwind, and the next start swings it.
    const std::vector<int> counted = framesOf(trace, {kSelf, "whirlwind", "counted"});
    const std::vector<int> armed = framesOf(trace, {kSelf, "whirlwind", "armed"});
    const std::vector<int> swings = framesOf(trace, {kSelf, "whirlwind", "action"});
    ASSERT_GE(counted.size(), 2u) << text;
    ASSERT_FALSE(armed.empty()) << text;
    ASSERT_FALSE(swings.empty()) << text;
    EXPECT_LT(counted[1], armed[0]);
    EXPECT_EQ(countWithin(framesOf(trace, {kSelf, "melee", "finish"}), 0, armed[0]), 3) << text;
    EXPECT_GT(swings[0], armed[0]);
    // The swing strikes several grunts at once: the report after it shows more of them wounded.
    ASSERT_GT(swings[0], kBeforeSwing);
    ASSERT_LE(swings[0], kAfterSwing);
    EXPECT_GE(countWithin(framesOf(trace, {kSelf, "whirlwind", "hit", "grunt"}), swings[0], swings[0]), 2) << text;
    const auto wounded = [&first](int frame) {
        int count = 0;
        for (const engine::ValueMap& grunt : unitsAt(first, frame, "grunt")) count += grunt.at("health").asInt() < 16;
        return count;
    };
    EXPECT_GE(wounded(kAfterSwing) - wounded(kBeforeSwing), 2);

    // The ancestral force frightens two grunts round the struck one; they carry the intimidation and walk back.
    const std::vector<int> blows = framesOf(trace, {kSelf, "ancestral_force", "action"});
    ASSERT_FALSE(blows.empty());
    const std::vector<int> fear = framesOf(trace, {kSelf, "ancestral_force", "fear", "grunt"});
    const int blow = blows.back();
    ASSERT_LT(blow, kAfterFear);
    EXPECT_EQ(countWithin(fear, blow, blow), 2) << text;
    const std::vector<int> frightened = nodesCarrying(first, kAfterFear, "intimidation");
    const std::vector<int> later = nodesCarrying(first, kWalkedBack, "intimidation");
    ASSERT_EQ(frightened.size(), 2u);
    ASSERT_EQ(later.size(), 2u);
    for (size_t k = 0; k < 2; ++k) EXPECT_LT(later[k], frightened[k]) << "walks back along its road";

    // Struck down, it leaves its dust on the road for the respawn time less 2.4 s (and its 0.5 s fade), and it
    // stands again 10 s after its wait began.
    const std::vector<int> decal = framesOf(trace, {kSelf, "decal", "decal"});
    const std::vector<int> waits = framesOf(trace, {kSelf, "respawn", "start"});
    const std::vector<int> backs = framesOf(trace, {kSelf, "respawn", "back"});
    ASSERT_EQ(decal.size(), 1u) << text;
    ASSERT_EQ(waits.size(), 1u) << text;
    ASSERT_EQ(backs.size(), 1u) << text;
    const std::vector<int> laid = framesOf(trace, {"object", "fx_loop_floor", "BQCOWithLoopAnimation", "-", "", "decals",
                                                   "created"});
    const std::vector<int> gone = framesOf(trace, {"object", "fx_loop_floor", "BQCOWithLoopAnimation", "-", "", "decals",
                                                   "removed"});
    ASSERT_EQ(laid, decal);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_NEAR(gone[0] - laid[0], (7.6 + 0.5) * kFramesPerSecond, 2);
    EXPECT_NEAR(backs[0] - waits[0], 10 * kFramesPerSecond, 2);
    EXPECT_LT(gone[0], backs[0]);
    EXPECT_TRUE(unitsAt(first, 1800, "hero_mammoth").empty() ||
                unitsAt(first, 1800, "hero_mammoth").front().at("health").asInt() <= 0);

    // The same seed and script: the same trace and report.
    ASSERT_EQ(run("again", {"--hero", "hero_mammoth"}), 0) << output();
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(engine::Value(report("again")), engine::Value(first));
}

} // namespace
