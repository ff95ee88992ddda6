// The level runner on level 1 of the committed sample content with the mammoth as the hero (--hero): its
// ultimate, cast on the upper road, stampedes from the road's exit back to its entrance in steps of ten nodes,
// and the grunts it meets on that road die under it. One seed gives one trace and one report.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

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

} // namespace
