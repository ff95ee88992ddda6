// The level runner on level 1 of the committed sample content with the earthshaker and then the geyser hero
// (--hero), each sent onto the upper road where the first wave comes: the earthshake stomps left, right, left
// and stuns the grunts round it at each stomp; the geyser seizes one grunt at a time and bursts it 0.266 s
// later, while drops keep falling round the shaman. One seed gives one trace.
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bqtest::countWithin;
using bqtest::framesOf;
using bqtest::TraceLine;

// 0.05 s after each stomp begins.
constexpr int kStompAction = 3;
// 0.266 s.
constexpr int kBurstFrames = 16;

class EarthshakeGeyserRunTest : public bqtest::GroundRunTest {
protected:
    EarthshakeGeyserRunTest() : GroundRunTest("1", "level1_hero_on_road.txt") {}

    void play(const std::string& hero, std::vector<TraceLine>& trace)
    {
        ASSERT_EQ(run(hero, {"--hero", hero}), 0) << output();
        EXPECT_EQ(report(hero).at("errors").asInt(), 0) << output();
        EXPECT_EQ(output().find("refused"), std::string::npos) << output();
        trace = bqtest::traceLines(read(hero + ".txt"));
    }
};

TEST_F(EarthshakeGeyserRunTest, TheEarthshakeStompsItsListInTurnAndStunsTheGruntsRoundIt)
{
    std::vector<TraceLine> trace;
    ASSERT_NO_FATAL_FAILURE(play("hero_jigou", trace));
    const char* const self = "hero_jigou#-1";
    const std::vector<int> starts = framesOf(trace, {self, "earthshake", "start"});
    ASSERT_GE(starts.size(), 2u);
    bool crowd = false;
    for (size_t run = 0; run < starts.size(); ++run) {
        SCOPED_TRACE(starts[run]);
        const int until = run + 1 < starts.size() ? starts[run + 1] : 1 << 30;
        std::vector<std::string> loops;
        std::vector<int> loopFrames;
        for (const TraceLine& line : trace) {
            if (line.frame < starts[run] || line.frame >= until || !line.is({self, "earthshake", "loop"})) continue;
            loops.push_back(line.words.at(3));
            loopFrames.push_back(line.frame);
        }
        // Three loops from the list's first entry each time, wrapping.
        EXPECT_EQ(loops, (std::vector<std::string>{"stompA", "stompB", "stompA"}));
        const std::vector<int> shakes = framesOf(trace, {self, "earthshake", "shake", "grunt"});
        for (int loop : loopFrames) {
            const int struck = countWithin(shakes, loop + kStompAction, loop + kStompAction);
            EXPECT_GE(struck, 1) << loop;
            EXPECT_EQ(countWithin(shakes, loop, loop + kStompAction - 1), 0) << loop;
            crowd = crowd || struck >= 2;
        }
    }
    EXPECT_TRUE(crowd) << "a stomp strikes the grunts round the giant, not one alone";
}

TEST_F(EarthshakeGeyserRunTest, TheGeyserBurstsOneGruntAtATimeAndDropsFallEveryCooldown)
{
    std::vector<TraceLine> trace;
    ASSERT_NO_FATAL_FAILURE(play("hero_murglun", trace));
    const std::string text = read("hero_murglun.txt");
    const char* const self = "hero_murglun#-1";
    const std::vector<int> actions = framesOf(trace, {self, "geyser", "action"});
    const std::vector<int> seized = framesOf(trace, {self, "geyser", "geyser", "grunt"});
    const std::vector<int> bursts = framesOf(trace, {self, "geyser", "instakill", "grunt"});
    ASSERT_GE(actions.size(), 2u) << text;
    EXPECT_EQ(seized, actions) << "one grunt per geyser";
    ASSERT_EQ(bursts.size(), actions.size()) << text;
    for (size_t k = 0; k < actions.size(); ++k) {
        EXPECT_EQ(bursts[k] - actions[k], kBurstFrames) << actions[k];
        EXPECT_GE(countWithin(framesOf(trace, {"unit", "grunt", "", "killed"}), bursts[k], bursts[k]), 1) << bursts[k];
    }
    const std::vector<int> drops = framesOf(trace, {self, "rain", "drop"});
    ASSERT_GE(drops.size(), 5u) << text;
    for (size_t k = 1; k < drops.size(); ++k) EXPECT_EQ(drops[k] - drops[k - 1], 120) << k;

    // The same seed and script: the same trace.
    ASSERT_EQ(run("again", {"--hero", "hero_murglun"}), 0) << output();
    EXPECT_EQ(read("again.txt"), text);
}

} // namespace
