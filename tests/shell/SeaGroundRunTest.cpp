// The level runner on the sea ground (level 195) of the committed sample content: the dragon's introduction
// covers the start, the end scene waits for the second wave to be cleared and starts the fight with the third
// wave, the dragon throws water only in the third and fifth waves and onto its listed nodes, and its dives
// lose the level past the node limit unless the dragon is struck down first. One seed gives one run. A polymorph,
// whose sheep this level's own groups lack, brings the sheep's pictures with it and turns a grunt back with the
// health it had; on the fighting dragon it is refused, so the strikes that follow still end the level.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using bqtest::countLines;
using bqtest::framesOf;
using bqtest::TraceLine;

const std::vector<std::string> kDragon = {"boss_dragon_king#-1"};

std::vector<std::string> with(const std::vector<std::string>& start, const std::vector<std::string>& more)
{
    std::vector<std::string> words = start;
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

bool listsDragon(const engine::ValueMap& note)
{
    for (const engine::Value& unit : note.at("units").asValueVector()) {
        if (unit.asValueMap().at("type").asString() == "boss_dragon_king") return true;
    }
    return false;
}

class SeaGroundRunTest : public bqtest::GroundRunTest {
protected:
    SeaGroundRunTest() : GroundRunTest("sea ground", "sea_ground_lost.txt") {}
};

TEST_F(SeaGroundRunTest, ThePreludePlaysTheFightStartsAfterTheSecondWaveAndTheDivesLoseTheLevelAtTheLimit)
{
    engine::ValueMap result;
    ASSERT_NO_FATAL_FAILURE(playClean("lost", result));
    EXPECT_EQ(output().find("ERROR"), std::string::npos) << output();
    const std::string text = read("lost.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    // The introduction: two lines, the interface back at 8.25 s.
    EXPECT_EQ(countLines(trace, with(kDragon, {"taunt_intro", "say"})), 2) << text;
    EXPECT_EQ(framesOf(trace, with(kDragon, {"intro", "interface", "back"})), std::vector<int>{495}) << text;
    const engine::ValueVector& notes = result.at("unit_reports").asValueVector();
    ASSERT_EQ(notes.size(), 5u);
    const std::vector<bool> hidden = {true, true, false, true, false};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const engine::ValueMap& note = notes[i].asValueMap();
        SCOPED_TRACE(note.at("frame").asInt());
        EXPECT_EQ(note.at("interface_hidden").asBool(), hidden[i]);
        EXPECT_EQ(note.at("cover").asBool(), hidden[i]);
        EXPECT_EQ(listsDragon(note), i == 4) << "an enemy only once the fight is on";
    }
    // The dragon is on the field from the start, listed or not; its dives and throws sleep until the fight.
    std::vector<std::string> awake;
    for (const engine::Value& figure : notes[0].asValueMap().at("awake_skills").asValueVector()) {
        if (figure.asValueMap().at("type").asString() != "boss_dragon_king") continue;
        for (const engine::Value& id : figure.asValueMap().at("skills").asValueVector()) awake.push_back(id.asString());
    }
    EXPECT_NE(std::find(awake.begin(), awake.end(), "intro"), awake.end());
    EXPECT_EQ(std::find(awake.begin(), awake.end(), "dive"), awake.end());
    EXPECT_EQ(std::find(awake.begin(), awake.end(), "water"), awake.end());

    // The end scene once the second wave's grunt is down; the third wave comes with the fight, at once.
    const std::vector<int> second = framesOf(trace, {"wave", "2", "launched"});
    const std::vector<int> cleared = framesOf(trace, with(kDragon, {"end", "wave", "cleared"}));
    ASSERT_EQ(cleared.size(), 1u) << text;
    ASSERT_EQ(second.size(), 1u);
    EXPECT_GT(cleared[0], 1150) << "after the strike on the second wave";
    EXPECT_LE(cleared[0], 1150 + 60) << "checked every second";
    const std::vector<int> battle = framesOf(trace, with(kDragon, {"end", "battle"}));
    ASSERT_EQ(battle.size(), 1u);
    EXPECT_EQ(framesOf(trace, {"wave", "3", "launched"}), battle);

    // Water only in the third and fifth waves, onto the three listed nodes.
    const int third = battle[0];
    const std::vector<int> fourth = framesOf(trace, {"wave", "4", "launched"});
    const std::vector<int> fifth = framesOf(trace, {"wave", "5", "launched"});
    ASSERT_EQ(fourth.size(), 1u);
    ASSERT_EQ(fifth.size(), 1u);
    const std::vector<int> throws = framesOf(trace, with(kDragon, {"water", "start"}));
    EXPECT_GT(bqtest::countWithin(throws, third, fourth[0]), 0) << text;
    EXPECT_EQ(bqtest::countWithin(throws, fourth[0], fifth[0]), 0) << text;
    EXPECT_GT(bqtest::countWithin(throws, fifth[0], 1000000), 0) << text;
    std::set<std::string> landed;
    for (const TraceLine& line : trace) {
        if (line.is({"object", "fx_with_area_damage", "BQCOWithAreaDamage", "-", "", "decals", "created"})) {
            landed.insert(line.words.at(4));
        }
    }
    EXPECT_GE(landed.size(), 2u) << text;
    for (const std::string& place : landed) {
        EXPECT_TRUE(place == "520.00,560.00" || place == "800.00,560.00" || place == "660.00,220.00") << place;
    }

    // Six dives of 15 nodes reach node 90, each onto another sub-path; the seventh loses the level.
    std::vector<std::string> moves;
    for (const TraceLine& line : trace) {
        if (line.is(with(kDragon, {"dive", "moved", "to"}))) moves.push_back(line.words.back());
    }
    ASSERT_EQ(moves.size(), 6u) << text;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].substr(moves[i].find(',') + 1), std::to_string(15 * (i + 1)));
        if (i > 0) {
            EXPECT_NE(moves[i][0], moves[i - 1][0]) << "a new sub-path every dive";
        }
    }
    EXPECT_EQ(countLines(trace, with(kDragon, {"dive", "past", "the", "limit", "at", "node", "105"})), 1) << text;
    EXPECT_EQ(result.at("outcome").asString(), "defeat");

    // One seed, one run.
    engine::ValueMap again;
    ASSERT_NO_FATAL_FAILURE(playClean("again", again));
    EXPECT_TRUE(engine::Value(again) == engine::Value(result));
    EXPECT_EQ(read("again.txt"), text);
}

class SeaGroundStraightRunTest : public bqtest::GroundRunTest {
protected:
    SeaGroundStraightRunTest() : GroundRunTest("sea ground", "sea_ground_straight.txt") {}
};

TEST_F(SeaGroundStraightRunTest, TheEndSceneOpensTheFightWithTheThirdWaveWhenOnlyTheFirstIsCalled)
{
    engine::ValueMap result;
    ASSERT_NO_FATAL_FAILURE(playClean("straight", result));
    const std::string text = read("straight.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    // The second wave's grunt escapes; the third wave has not come on its own by then.
    const std::vector<int> cleared = framesOf(trace, with(kDragon, {"end", "wave", "cleared"}));
    const std::vector<int> battle = framesOf(trace, with(kDragon, {"end", "battle"}));
    ASSERT_EQ(cleared.size(), 1u) << text;
    ASSERT_EQ(battle.size(), 1u) << text;
    EXPECT_GT(cleared[0], framesOf(trace, {"unit", "grunt", "escaped"}).at(1));
    EXPECT_EQ(framesOf(trace, {"wave", "3", "launched"}), battle);
    EXPECT_GT(countLines(trace, with(kDragon, {"dive", "moved", "to"})), 0) << text;
    EXPECT_EQ(countLines(trace, with(kDragon, {"dive", "past", "the", "limit"})), 1) << text;
    EXPECT_EQ(result.at("outcome").asString(), "defeat");
}

class SeaGroundThirdCalledRunTest : public bqtest::GroundRunTest {
protected:
    SeaGroundThirdCalledRunTest() : GroundRunTest("sea ground", "sea_ground_third_called.txt") {}
};

TEST_F(SeaGroundThirdCalledRunTest, AFightWhoseWaveHasComeAlreadyLaunchesNoOther)
{
    engine::ValueMap result;
    ASSERT_NO_FATAL_FAILURE(playClean("called", result));
    const std::string text = read("called.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    const std::vector<int> third = framesOf(trace, {"wave", "3", "launched"});
    const std::vector<int> start = framesOf(trace, with(kDragon, {"end", "start"}));
    const std::vector<int> battle = framesOf(trace, with(kDragon, {"end", "battle"}));
    ASSERT_EQ(third.size(), 1u) << text;
    ASSERT_EQ(start.size(), 1u) << text;
    ASSERT_EQ(battle.size(), 1u) << text;
    EXPECT_LT(third[0], start[0]) << "called before the scene";
    // The fourth wave came on its timer while the scene played; the battle launched none.
    const std::vector<int> fourth = framesOf(trace, {"wave", "4", "launched"});
    ASSERT_EQ(fourth.size(), 1u) << text;
    EXPECT_LT(fourth[0], battle[0]);
    EXPECT_EQ(countLines(trace, {"wave", "5", "launched"}), 0) << text;
    EXPECT_EQ(result.at("waves_launched").asInt(), 4);
}

class SeaGroundDefendedRunTest : public bqtest::GroundRunTest {
protected:
    SeaGroundDefendedRunTest() : GroundRunTest("sea ground", "sea_ground_won.txt") {}
};

TEST_F(SeaGroundDefendedRunTest, StrikingTheDragonDownBetweenItsDivesWinsTheLevel)
{
    engine::ValueMap result;
    ASSERT_NO_FATAL_FAILURE(playClean("won", result));
    const std::string text = read("won.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);
    EXPECT_EQ(countLines(trace, {"unit", "boss_dragon_king", "", "killed"}), 1) << text;
    EXPECT_EQ(countLines(trace, with(kDragon, {"dive", "past"})), 0);
    EXPECT_EQ(result.at("outcome").asString(), "victory");
    EXPECT_EQ(result.at("waves_launched").asInt(), 6);
}

class SeaGroundPolymorphRunTest : public bqtest::GroundRunTest {
protected:
    SeaGroundPolymorphRunTest() : GroundRunTest("sea ground", "") {}

    // The health of the noted unit of the type at the frame; -1 when none is noted.
    static int healthOf(const engine::ValueMap& result, int frame, const std::string& type)
    {
        for (const engine::Value& note : result.at("unit_reports").asValueVector()) {
            if (note.asValueMap().at("frame").asInt() != frame) continue;
            for (const engine::Value& unit : note.asValueMap().at("units").asValueVector()) {
                if (unit.asValueMap().at("type").asString() == type) return unit.asValueMap().at("health").asInt();
            }
        }
        return -1;
    }
};

// The first grunt is hurt, then turned into a sheep for 5 s.
TEST_F(SeaGroundPolymorphRunTest, TheSheepComesWithItsPicturesAndTheGruntComesBackWithTheHealthItHad)
{
    ASSERT_EQ(runText("grunt", "620 call_wave\n700 modifier enemy:1 modifier_sample_instant_damage\n701 report\n"
                               "702 modifier enemy:1 modifier_sample_polymorph\n703 report\n1010 report\n1100 end\n"),
              0)
        << output();
    const engine::ValueMap result = report("grunt");
    EXPECT_EQ(result.at("errors").asInt(), 0) << output();
    const int hurt = healthOf(result, 701, "grunt");
    ASSERT_GT(hurt, 0);
    EXPECT_LT(hurt, 16) << "the grunt's full health is 16";
    EXPECT_EQ(healthOf(result, 703, "sheep"), hurt / 2) << "half its health, as the sample says";
    EXPECT_EQ(healthOf(result, 1010, "grunt"), hurt) << "back with its own health, not healed";
}

// The fighting dragon comes out at 1462; three strikes follow the polymorph.
TEST_F(SeaGroundPolymorphRunTest, APolymorphOfTheFightingDragonIsRefusedAndTheStrikesEndTheLevel)
{
    ASSERT_EQ(runText("dragon", "620 call_wave\n900 area_damage 512 384 2000 1000\n1000 call_wave\n"
                                "1150 area_damage 512 384 2000 1000\n"
                                "1470 modifier figure:boss_dragon_king modifier_sample_polymorph\n1471 report\n"
                                "1500 area_damage 512 384 2000 100000\n1620 area_damage 512 384 2000 100000\n"
                                "1740 area_damage 512 384 2000 100000\n9000 end\n"),
              0)
        << output();
    const engine::ValueMap result = report("dragon");
    EXPECT_EQ(result.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("modifier: no"), std::string::npos) << "the polymorph found the dragon: " << output();
    EXPECT_EQ(healthOf(result, 1471, "sheep"), -1) << "no sheep";
    EXPECT_EQ(healthOf(result, 1471, "boss_dragon_king"), 120) << "the dragon as it was";
    const std::vector<TraceLine> trace = bqtest::traceLines(read("dragon.txt"));
    EXPECT_EQ(framesOf(trace, {"unit", "boss_dragon_king", "", "killed"}), std::vector<int>{1500});
    EXPECT_EQ(result.at("outcome").asString(), "victory");
}

} // namespace
