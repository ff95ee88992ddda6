// The level runner on the dwarf ground (level 150) of the committed sample content: the introduction hides the
// interface and covers it while the dwarf speaks, the throne gives way to the fighting dwarf when the second
// wave starts, and the dwarf steals gold from the heads-up display, where taps knock it off and a pause holds
// it. The towers beside its spot and the hero, who waits beside it and cannot strike it on the display, bring it
// down; with the towers sold, the hero alone does. One seed gives one trace and one report.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bqtest::countLines;
using bqtest::framesOf;
using bqtest::TraceLine;

class DwarfGroundRunTest : public bqtest::GroundRunTest {
protected:
    DwarfGroundRunTest() : GroundRunTest("dwarf ground", "dwarf_ground.txt") {}
};

const engine::ValueMap* bossIn(const engine::ValueMap& note)
{
    for (const engine::Value& unit : note.at("units").asValueVector()) {
        if (unit.asValueMap().at("type").asString() == "boss_dwarf") return &unit.asValueMap();
    }
    return nullptr;
}

TEST_F(DwarfGroundRunTest, TheIntroductionCoversTheStartTheThroneGivesWayAtWaveTwoAndTapsKnockTheThiefOff)
{
    engine::ValueMap result;
    ASSERT_NO_FATAL_FAILURE(playClean("dwarf", result));
    EXPECT_EQ(output().find("ERROR"), std::string::npos) << output();
    const std::string text = read("dwarf.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    // The interface is away and covered while the dwarf speaks, and back after.
    const engine::ValueVector& notes = result.at("unit_reports").asValueVector();
    ASSERT_EQ(notes.size(), 6u);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const engine::ValueMap& note = notes[i].asValueMap();
        SCOPED_TRACE(note.at("frame").asInt());
        const bool speaking = i < 3;
        EXPECT_EQ(note.at("interface_hidden").asBool(), speaking);
        EXPECT_EQ(note.at("cover").asBool(), speaking);
    }
    const std::vector<int> back = framesOf(trace, {"sample_dwarf_on_throne#-1", "intro", "interface", "back"});
    ASSERT_EQ(back.size(), 1u) << text;
    EXPECT_NEAR(back[0], 555, 2) << "9.25 s";
    EXPECT_EQ(countLines(trace, {"sample_dwarf_on_throne#-1", "taunt_intro", "say"}), 2) << text;

    // The second wave brings the fighting dwarf down in its own step, and the throne and its sitter go.
    const std::vector<int> second = framesOf(trace, {"wave", "2", "launched"});
    ASSERT_EQ(second.size(), 1u) << text;
    EXPECT_EQ(framesOf(trace, {"sample_dwarf_on_throne#-1", "throne", "spawned", "boss_dwarf"}), second) << text;
    EXPECT_EQ(framesOf(trace, {"object", "fx_with_animation", "BQCOWithAnimation", "-", "660.00,650.00", "decals", "removed"}),
              second);
    int sitterAfter = 0;
    for (const TraceLine& line : trace) sitterAfter += line.frame > second[0] && line.is({"sample_dwarf_on_throne#-1"});
    EXPECT_EQ(sitterAfter, 0) << "the sitter left with its throne";

    // The first theft: noted on the display at the point the taps hit; the fourth tap lands in the second loop,
    // whose theft still happens, and no third loop follows. The second theft runs its three loops.
    const engine::ValueMap* onDisplay = bossIn(notes[4].asValueMap());
    ASSERT_NE(onDisplay, nullptr);
    ASSERT_TRUE(onDisplay->count("on_hud") == 1 && onDisplay->at("on_hud").asBool());
    const engine::ValueMap& screen = onDisplay->at("screen").asValueMap();
    EXPECT_NEAR(screen.at("x").asFloat(), 250.0f, 5.0f) << "where the script taps";
    EXPECT_NEAR(screen.at("y").asFloat(), 666.0f, 5.0f);
    EXPECT_EQ(countLines(trace, {"boss_dwarf#-1", "steal", "tap"}), 4) << text;
    EXPECT_EQ(countLines(trace, {"boss_dwarf#-1", "steal", "knocked", "off"}), 1) << text;
    EXPECT_EQ(countLines(trace, {"boss_dwarf#-1", "steal", "jump", "down"}), 1) << text;
    EXPECT_EQ(countLines(trace, {"boss_dwarf#-1", "steal", "loop", "3"}), 1) << text;
    EXPECT_EQ(countLines(trace, {"boss_dwarf#-1", "steal", "take", "25"}), 5) << text;
    const engine::ValueMap* home = bossIn(notes[5].asValueMap());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->count("on_hud"), 0u) << "back on the road after the knock-off";
    EXPECT_GE(countLines(trace, {"boss_dwarf#-1", "splash", "pop", "up"}), 2) << text;

    // One seed, one run.
    engine::ValueMap again;
    ASSERT_NO_FATAL_FAILURE(playClean("again", again));
    EXPECT_TRUE(engine::Value(again) == engine::Value(result));
    EXPECT_EQ(read("again.txt"), text);
}

class DwarfGroundPausedRunTest : public bqtest::GroundRunTest {
protected:
    DwarfGroundPausedRunTest() : GroundRunTest("dwarf ground", "dwarf_ground_paused.txt") {}
};

// The dwarf sits on the display, outside the map, while it steals; the pause holds it there all the same.
TEST_F(DwarfGroundPausedRunTest, APauseHoldsTheThiefOnTheDisplayAndItsTheftGoesOnAfterTheResume)
{
    engine::ValueMap result;
    ASSERT_NO_FATAL_FAILURE(playClean("paused", result));
    const std::string text = read("paused.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);

    const engine::ValueVector& notes = result.at("unit_reports").asValueVector();
    ASSERT_EQ(notes.size(), 4u);
    const engine::ValueMap& first = notes[0].asValueMap();
    const engine::ValueMap* seated = bossIn(first);
    ASSERT_NE(seated, nullptr);
    ASSERT_EQ(seated->count("on_hud"), 1u) << "the pause comes while the dwarf steals";
    for (std::size_t i = 1; i < 3; ++i) {
        const engine::ValueMap& note = notes[i].asValueMap();
        SCOPED_TRACE(note.at("frame").asInt());
        EXPECT_EQ(note.at("gold").asInt(), first.at("gold").asInt()) << "no gold taken while paused";
        const engine::ValueMap* boss = bossIn(note);
        ASSERT_NE(boss, nullptr);
        EXPECT_EQ(boss->count("on_hud"), 1u);
        EXPECT_EQ(boss->at("x").asFloat(), seated->at("x").asFloat());
        EXPECT_EQ(boss->at("y").asFloat(), seated->at("y").asFloat());
    }
    int whilePaused = 0;
    for (const TraceLine& line : trace) whilePaused += line.frame > 1970 && line.frame <= 2300 && line.is({"boss_dwarf#-1"});
    EXPECT_EQ(whilePaused, 0) << text;

    // The resume lets the same theft go on: its three takes, the jump down and the way home.
    const std::vector<int> takes = framesOf(trace, {"boss_dwarf#-1", "steal", "take", "25"});
    EXPECT_EQ(bqtest::countWithin(takes, 1963, 2600), 3) << text;
    EXPECT_EQ(bqtest::countWithin(takes, 2301, 2600), 3) << text;
    EXPECT_EQ(bqtest::countWithin(framesOf(trace, {"boss_dwarf#-1", "steal", "home"}), 2301, 2600), 1) << text;
    const engine::ValueMap& after = notes[3].asValueMap();
    EXPECT_LT(after.at("gold").asInt(), first.at("gold").asInt());
    ASSERT_NE(bossIn(after), nullptr);
    EXPECT_EQ(bossIn(after)->count("on_hud"), 0u);
}

class DwarfGroundIdleRunTest : public bqtest::GroundRunTest {
protected:
    DwarfGroundIdleRunTest() : GroundRunTest("dwarf ground", "dwarf_ground_idle.txt") {}
};

TEST_F(DwarfGroundIdleRunTest, TheTowersAndTheHeroAtItsPostBringTheDwarfDownInAFewMinutes)
{
    engine::ValueMap result;
    ASSERT_NO_FATAL_FAILURE(playClean("idle", result));
    const std::string text = read("idle.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);
    const std::vector<int> arrived = framesOf(trace, {"wave", "2", "launched"});
    const std::vector<int> killed = framesOf(trace, {"unit", "boss_dwarf", "", "killed"});
    ASSERT_EQ(arrived.size(), 1u) << text;
    ASSERT_EQ(killed.size(), 1u) << text;
    EXPECT_LT(killed[0] - arrived[0], 3 * 3600) << "within three minutes of its coming";
    EXPECT_EQ(result.at("outcome").asString(), "victory");
}

// The hero fights the dwarf from its post beside the dwarf's spot; every theft takes the dwarf off the field, and
// while it sits on the display no blow nor shot reaches it. Noted every 5 frames through its first thefts.
TEST_F(DwarfGroundRunTest, TheHeroAndTheTowersWinAndNothingStrikesTheDwarfOnTheDisplay)
{
    std::string script = "620 call_wave\n";
    for (int frame = 1700; frame < 3200; frame += 5) script += std::to_string(frame) + " report\n";
    script += "12000 end\n";
    ASSERT_EQ(runText("hero", script), 0) << output();
    const engine::ValueMap result = report("hero");
    EXPECT_EQ(result.at("errors").asInt(), 0) << output();
    const std::vector<TraceLine> trace = bqtest::traceLines(read("hero.txt"));

    int seatedPairs = 0;
    int struckOnField = 0;
    const engine::ValueMap* last = nullptr;
    for (const engine::Value& entry : result.at("unit_reports").asValueVector()) {
        const engine::ValueMap* boss = bossIn(entry.asValueMap());
        if (boss == nullptr) break;
        if (last != nullptr) {
            const bool seated = last->count("on_hud") == 1 && boss->count("on_hud") == 1;
            const bool onField = last->count("on_hud") == 0 && boss->count("on_hud") == 0;
            seatedPairs += seated ? 1 : 0;
            struckOnField += onField && boss->at("health").asInt() < last->at("health").asInt() ? 1 : 0;
            if (seated) {
                EXPECT_EQ(boss->at("health").asInt(), last->at("health").asInt()) << entry.asValueMap().at("frame").asInt();
            }
        }
        last = boss;
    }
    EXPECT_GE(seatedPairs, 40) << "the first thefts seen from the display";
    EXPECT_GE(struckOnField, 20) << "the fight goes on between the thefts";

    const std::vector<int> arrived = framesOf(trace, {"wave", "2", "launched"});
    const std::vector<int> killed = framesOf(trace, {"unit", "boss_dwarf", "", "killed"});
    ASSERT_EQ(arrived.size(), 1u);
    ASSERT_EQ(killed.size(), 1u);
    EXPECT_LT(killed[0] - arrived[0], 2 * 3600) << "the hero's help brings it down within two minutes";
    EXPECT_EQ(result.at("outcome").asString(), "victory");
}

// No towers: they are sold once the introduction is over, the waves are called and the hero stays at its post.
// The dwarf never walks and, unhurt, would hold the level for ever; the hero beside its spot brings it down.
TEST_F(DwarfGroundRunTest, WithTheTowersSoldTheHeroAtItsPostBringsTheDwarfDownAndTheLevelEnds)
{
    std::string script = "620 call_wave\n";
    for (int holder = 0; holder < 4; ++holder) {
        script += "700 tower " + std::to_string(holder) + " sell_tower holder\n";
    }
    script += "1220 call_wave\n1820 call_wave\n";
    ASSERT_EQ(runScript("sold", _dir.write("sold_script.txt", script), {"--frames", "30000"}), 0) << output();
    const engine::ValueMap result = report("sold");
    EXPECT_EQ(result.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << output();
    const std::string text = read("sold.txt");
    const std::vector<TraceLine> trace = bqtest::traceLines(text);
    EXPECT_TRUE(framesOf(trace, {"bullet", "parabole", "hit", "boss_dwarf"}).empty()) << "no tower left";
    EXPECT_EQ(countLines(trace, {"unit", "boss_dwarf", "", "killed"}), 1) << text;
    EXPECT_EQ(result.at("outcome").asString(), "victory");
    EXPECT_EQ(result.at("enemies_spawned").asInt(), result.at("enemies_killed").asInt() +
                                                        result.at("enemies_escaped").asInt() +
                                                        result.at("enemies_removed").asInt());
}

} // namespace
