// The level runner on skill ground 16 (level 140) of the committed sample content, with the tank taken into
// battle: its troopers and medic hold the road behind it, it slams the ground as enemies come near and fires its
// cannon into the road once two are in reach; the
// vampires feed on the grunts dying round them; the warlord taunts, with its battle lines from the first wave,
// and the run ends while a taunt still shows. One seed gives one trace and one report.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bqtest::countLines;
using bqtest::framesOf;
using bqtest::TraceLine;

class SkillGround16RunTest : public bqtest::GroundRunTest {
protected:
    SkillGround16RunTest() : GroundRunTest("skill ground 16", "skill_ground_16.txt") {}

    // The English strings table: key to text.
    static std::map<std::string, std::string> english()
    {
        std::map<std::string, std::string> texts;
        std::istringstream in(bqtest::TempDir::read(BQ_SOURCE_ASSETS "BQ7/Localization/Localized_en"));
        const std::regex entry("^\"([^\"]+)\" = \"(.*)\";$");
        for (std::string line; std::getline(in, line);) {
            std::smatch match;
            if (std::regex_match(line, match, entry)) texts[match[1]] = match[2];
        }
        return texts;
    }
};

TEST_F(SkillGround16RunTest, TheTankHoldsTheRoadVampiresFeedAndTheWarlordTaunts)
{
    ASSERT_EQ(run("tank", {"--hero", "hero_tank"}), 0) << output();
    const engine::ValueMap result = report("tank");
    EXPECT_EQ(result.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << output();
    EXPECT_EQ(output().find("ERROR"), std::string::npos) << output();
    EXPECT_EQ(result.at("outcome").asString(), "running") << "the script ends it mid-taunt";
    const std::string text = read("tank.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);
    const std::vector<int> waves = framesOf(trace, {"wave", "1", "launched"});
    ASSERT_EQ(waves.size(), 1u) << text;

    // The soldiers: one execution of three loops as soon as the tank stands, two troopers through their
    // entrance and the medic; noted before the first wave, they stand on the road on three neighbouring
    // nodes behind the tank, one on each lane.
    {
        SCOPED_TRACE("soldiers");
        EXPECT_EQ(countLines(trace, {"hero_tank#-1", "expendables", "start"}), 1) << text;
        EXPECT_EQ(countLines(trace, {"hero_tank#-1", "expendables", "action"}), 3) << text;
        EXPECT_EQ(countLines(trace, {"sample_trooper#-1", "spawn", "start"}), 2) << text;
        const engine::ValueVector& notes = result.at("unit_reports").asValueVector();
        ASSERT_EQ(notes.size(), 1u);
        std::vector<float> xs;
        std::set<float> lanes;
        int medics = 0;
        for (const engine::Value& unit : notes.front().asValueMap().at("units").asValueVector()) {
            const engine::ValueMap& entry = unit.asValueMap();
            const std::string type = entry.at("type").asString();
            if (type != "sample_trooper" && type != "sample_medic") continue;
            medics += type == "sample_medic";
            xs.push_back(entry.at("x").asFloat());
            lanes.insert(entry.at("y").asFloat());
            EXPECT_NEAR(entry.at("y").asFloat(), 560.0f, 15.5f) << type << " stands on the road";
            EXPECT_LT(entry.at("x").asFloat(), 620.0f) << type << " stands behind the tank";
        }
        ASSERT_EQ(xs.size(), 3u);
        EXPECT_EQ(medics, 1);
        EXPECT_EQ(lanes.size(), 3u);
        std::sort(xs.begin(), xs.end());
        for (size_t k = 1; k < xs.size(); ++k) EXPECT_NEAR(xs[k] - xs[k - 1], 7.0f, 0.5f) << "neighbouring nodes";
    }

    // The slam: each one drops its shockwave on an enemy close by, at most one every 6 s.
    {
        SCOPED_TRACE("slam");
        const std::vector<int> slams = framesOf(trace, {"hero_tank#-1", "hero_tank_ground", "action"});
        ASSERT_FALSE(slams.empty()) << text;
        EXPECT_EQ(framesOf(trace, {"hero_tank#-1", "hero_tank_ground", "slam"}), slams);
        // At the tank's feet: where it stands on the ground.
        EXPECT_EQ(countLines(trace, {"object", "decal_crater", "", "", "620.00,594.00", "decals", "created"}),
                  static_cast<int>(slams.size()))
            << text;
        // Each shockwave strikes the enemies round the tank as it spreads.
        EXPECT_EQ(framesOf(trace, {"object", "fx_with_area_damage", "BQCOWithAreaDamage", "-", "620.00,594.00", "decals",
                                   "created"}),
                  slams);
        EXPECT_EQ(countLines(trace, {"object", "fx_with_area_damage", "BQCOWithAreaDamage", "-", "620.00,594.00", "decals",
                                     "strike"}),
                  static_cast<int>(slams.size()));
        for (size_t k = 1; k < slams.size(); ++k) EXPECT_GE(slams[k] - slams[k - 1], 6 * 60) << k;
        EXPECT_GT(slams.front(), waves.front()) << "nothing to slam before the enemies come";
    }

    // The cannon: three loops; the first lays three bursts 0.2 s apart in a row at 40, 80 and 120 points from
    // the tank's feet (plus 5 up), on the side it faces (the road's enemies come from the left), and each strikes.
    {
        SCOPED_TRACE("cannon");
        const std::vector<int> volleys = framesOf(trace, {"hero_tank#-1", "cannon", "volley"});
        ASSERT_EQ(volleys.size(), 1u) << text;
        EXPECT_EQ(countLines(trace, {"hero_tank#-1", "cannon", "action"}), 3) << text;
        EXPECT_GT(volleys.front(), waves.front());
        int k = 0;
        for (const char* where : {"580.00,599.00", "540.00,599.00", "500.00,599.00"}) {
            const std::vector<int> bursts =
                framesOf(trace, {"object", "fx_with_area_damage", "BQCOWithAreaDamage", "-", where, "decals", "created"});
            ASSERT_EQ(bursts.size(), 1u) << where << "\n" << text;
            EXPECT_EQ(bursts.front(), volleys.front() + 12 * k++) << where;
            EXPECT_EQ(countLines(trace, {"object", "fx_with_area_damage", "BQCOWithAreaDamage", "-", where, "decals",
                                         "strike"}),
                      1)
                << where;
        }
    }

    // The vampires: a grunt falling near a wounded one sends an orb that reaches a vampire 0.3 s later.
    {
        SCOPED_TRACE("orbs");
        const std::vector<int> orbs = framesOf(trace, {"sample_vampire#-1", "soul_absorb", "orb", "grunt"});
        ASSERT_FALSE(orbs.empty()) << text;
        const std::vector<int> arrivals = framesOf(trace, {"bullet", "self_guided", "hit", "sample_vampire"});
        ASSERT_FALSE(arrivals.empty()) << text;
        for (int orb : orbs) {
            EXPECT_EQ(bqtest::countWithin(arrivals, orb, orb + 17), 0) << orb << ": the orb waits 0.3 s";
            EXPECT_GE(bqtest::countWithin(arrivals, orb + 18, orb + 120), 1) << orb;
        }
    }

    // The taunts: every 8 s; the first lines before the first wave, the battle lines after it, never the same
    // line twice in a row.
    const std::map<std::string, std::string> texts = english();
    std::string last;
    int lastFrame = 0;
    {
        SCOPED_TRACE("taunts");
        const std::set<std::string> before{"TAUNT_1", "TAUNT_2", "TAUNT_3"};
        const std::set<std::string> battle{"TAUNT_B1", "TAUNT_B2"};
        int said = 0;
        int beforeWave = 0;
        for (const TraceLine& line : trace) {
            if (!line.is({"sample_warlord#-1", "taunt", "say"}) || line.words.size() != 4) continue;
            const std::string& key = line.words[3];
            EXPECT_EQ((line.frame < waves.front() ? before : battle).count(key), 1u) << line.frame << " " << key;
            EXPECT_NE(key, last) << line.frame;
            if (said > 0) {
                EXPECT_EQ(line.frame - lastFrame, 8 * 60);
            }
            beforeWave += line.frame < waves.front();
            ++said;
            last = key;
            lastFrame = line.frame;
        }
        EXPECT_EQ(beforeWave, 2) << text;
        EXPECT_GE(said, 4) << text;
    }

    // The run ended after the last taunt's animation, inside its 2 s: its bubble still shows that line, pulled
    // back from the right edge past which the warlord's offset would put it.
    const std::vector<int> finishes = framesOf(trace, {"sample_warlord#-1", "taunt", "finish"});
    ASSERT_FALSE(finishes.empty());
    EXPECT_GT(finishes.back(), lastFrame);
    EXPECT_LT(result.at("end_frame").asInt() - finishes.back(), 2 * 60);
    const engine::ValueVector& tooltips = result.at("interface").asValueMap().at("tooltips").asValueVector();
    ASSERT_EQ(tooltips.size(), 1u);
    const engine::ValueMap& bubble = tooltips.front().asValueMap();
    ASSERT_EQ(texts.count(last), 1u);
    EXPECT_EQ(bubble.at("main").asString(), texts.at(last));
    EXPECT_TRUE(bubble.at("arrow").asBool());
    EXPECT_LT(bubble.at("x").asFloat(), 840.0f + 60.0f);

    // The same seed and script: the same trace and report.
    ASSERT_EQ(run("again", {"--hero", "hero_tank"}), 0) << output();
    EXPECT_EQ(read("again.txt"), text);
    EXPECT_EQ(engine::Value(report("again")), engine::Value(result));
}

} // namespace
