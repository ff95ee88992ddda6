// The level runner on the dragon ground (level 144) of the committed sample content: the rider's introduction
// keeps the interface away until 11.5 s, the dragon's flying attacks go at the barracks' men with one fireball
// each, the horn hides the interface as each wave sets off and sounds 4 s in, and the second wave sends the
// viking up the stairs, the scene ending as he leaves; the third wave switches the fight to the ice dragon,
// whose attacks wake while the cannons stun it at taps, until their last shot kills it, the rider leaving with
// it, and the defended level is won. The cases share one pair of runs of one seed, whose traces and reports are
// the same.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"
#include "tests/shell/TwinRuns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bqtest::countLines;
using bqtest::framesOf;
using bqtest::TraceLine;

const std::string kRider = "viking_boss_dragon_rider#-1";
const std::string kHorn = "dragon_ground_horn#-1";
const std::string kWalker = "dragon_ground_viking#-1";

class DragonGroundRunTest : public bqtest::TwinRunTest<DragonGroundRunTest> {
public:
    static std::vector<std::string> options()
    {
        return {"--headless", "--level", "dragon ground", "--seed", "7", "--script",
                BQ_SOURCE_DIR "/tests/fixtures/levels/dragon_ground.txt"};
    }

protected:
    static std::vector<int> frames(const std::vector<std::string>& words) { return framesOf(trace(), words); }
};

TEST_F(DragonGroundRunTest, TheRunEndsCleanlyAndOneSeedGivesOneTraceAndOneReport)
{
    EXPECT_EQ(s_runs->report.at("errors").asInt(), 0) << s_runs->output;
    EXPECT_EQ(s_runs->output.find("ERROR"), std::string::npos) << s_runs->output;
    EXPECT_EQ(s_runs->output.find("refused"), std::string::npos) << s_runs->output;
    EXPECT_EQ(s_runs->report.at("outcome").asString(), "victory");
    ASSERT_EQ(s_runs->againStatus, 0);
    EXPECT_EQ(s_runs->againText, text());
    EXPECT_TRUE(engine::Value(s_runs->againReport) == engine::Value(s_runs->report));
}

TEST_F(DragonGroundRunTest, TheIntroductionSaysItsThreeLinesAndGivesTheInterfaceBackAtElevenAndAHalfSeconds)
{
    EXPECT_EQ(frames({kRider, "dragon_controller", "say"}), (std::vector<int>{360, 480, 510})) << text();
    EXPECT_EQ(frames({kRider, "dragon_controller", "interface", "back"}), std::vector<int>{690}) << text();

    const engine::ValueVector& notes = s_runs->report.at("unit_reports").asValueVector();
    ASSERT_EQ(notes.size(), 17u);
    // 1 and 600: the introduction; 2100: the stairs scene; 3000: the stage switch; the others between scenes;
    // 8700: the victory's menu, which hides the interface without a scene's cover.
    const std::vector<bool> hidden = {true,  true,  false, false, true,  false, true,  false, false,
                                      false, false, false, false, false, false, false, true};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const engine::ValueMap& note = notes[i].asValueMap();
        SCOPED_TRACE(note.at("frame").asInt());
        EXPECT_EQ(note.at("interface_hidden").asBool(), hidden[i]);
        EXPECT_EQ(note.at("cover").asBool(), hidden[i] && i + 1 < notes.size());
    }
}

TEST_F(DragonGroundRunTest, EachFlyingAttackGoesAtAFootmanWithOneFireballAndEndsFiveSecondsAfterItsReturn)
{
    const std::vector<int> starts = frames({kRider, "fly_attack", "start"});
    const std::vector<int> flights = frames({kRider, "fly_attack", "flight"});
    const std::vector<int> returns = frames({kRider, "fly_attack", "return"});
    const std::vector<int> finishes = frames({kRider, "fly_attack", "finish"});
    ASSERT_GE(finishes.size(), 2u) << text();
    EXPECT_EQ(starts.at(0), 720) << "its cooldown of 12 s, once the introduction is over";
    EXPECT_EQ(countLines(trace(), {kRider, "fly_attack", "shot", "footman"}), static_cast<int>(flights.size()));
    EXPECT_EQ(countLines(trace(), {kRider, "fly_attack", "shot"}), static_cast<int>(flights.size()));
    for (std::size_t i = 0; i < finishes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(flights.at(i), starts.at(i)) << "the flight waits for the take-off";
        EXPECT_EQ(finishes[i] - returns.at(i), 300);
        if (i + 1 < starts.size()) {
            EXPECT_EQ(starts[i + 1] - finishes[i], 238) << "the cooldown runs from the start";
        }
    }
}

TEST_F(DragonGroundRunTest, TheHornPlaysAsEachWaveSetsOffAndTheSecondWaveSendsTheVikingUpTheStairs)
{
    const std::vector<int> waves = frames({"wave", "", "launched"});
    ASSERT_EQ(waves.size(), 3u);
    EXPECT_EQ(frames({kHorn, "horn", "start"}), waves) << text();
    const std::vector<int> sounds = frames({kHorn, "horn", "horn", "sound"});
    ASSERT_EQ(sounds.size(), 3u);
    // 4 s, within the frame the wave came in.
    for (std::size_t i = 0; i < sounds.size(); ++i) EXPECT_NEAR(sounds[i] - waves[i], 240, 1);
    EXPECT_EQ(frames({kHorn, "horn", "interface", "back"}).at(0), frames({kHorn, "horn", "finish"}).at(0));

    const std::vector<int> walk = frames({kWalker, "stairs", "walk"});
    ASSERT_EQ(walk.size(), 1u) << text();
    EXPECT_EQ(frames({kWalker, "stairs", "start"}).at(0) - waves[1], 1) << "the wave's first step";
    EXPECT_EQ(frames({kWalker, "stairs", "stairs"}), std::vector<int>{walk[0] + 285});
    EXPECT_EQ(frames({kWalker, "stairs", "climb"}), std::vector<int>{walk[0] + 345});
    EXPECT_EQ(countLines(trace(), {"object", "fx_with_animation", "BQCOWithAnimation", "-", "405.00,780.00", "decals",
                                  "created"}),
              1);
    const std::vector<int> left = frames({kWalker, "stairs", "speaker", "left"});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], walk[0] + 585) << "the 4 s climb";
    EXPECT_EQ(frames({kWalker, "stairs", "interface", "back"}), left);
}

namespace {

const std::string kIceDragon = "mega_boss_dragon#-1";

// The ice dragon's health in the report at the frame; -1 when it is not there.
int iceDragonHealth(const std::vector<engine::ValueMap>& units)
{
    for (const engine::ValueMap& unit : units) {
        if (unit.at("type").asString() == "mega_boss_dragon") return unit.at("health").asInt();
    }
    return -1;
}

} // namespace

TEST_F(DragonGroundRunTest, TheThirdWaveSwitchesToTheIceDragonOnceWithTheRiderOnItsBack)
{
    const std::vector<int> starts = frames({kRider, "out_controller", "start"});
    ASSERT_EQ(starts.size(), 1u) << "once: " << text();
    EXPECT_EQ(starts[0], frames({"wave", "3", "launched"}).at(0) + 1) << "the wave's first step";
    // Lines at 0.5 and 2.5 s from 3 s; the jump 3 s after the last; the dragon's flight of 2.5 s; the horn's
    // 1 s and the tremble's 2 s; the rise 2.5 s after the break; 5 s for the line, 5 s for the cannons.
    const int start = starts[0];
    const std::vector<int> first = frames({kRider, "out_controller", "say", "VIKING_OUT_1"});
    const std::vector<int> second = frames({kRider, "out_controller", "say", "VIKING_OUT_2"});
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NEAR(first[0] - start, 210, 1);
    EXPECT_NEAR(second[0] - start, 330, 1);
    const std::vector<int> jump = frames({kRider, "out_controller", "jump", "off"});
    ASSERT_EQ(jump.size(), 1u);
    EXPECT_NEAR(jump[0] - start, 510, 1);
    const std::vector<int> away = frames({kRider, "out_controller", "dragon", "away"});
    ASSERT_EQ(away.size(), 1u);
    EXPECT_GT(away[0], jump[0]) << "after the take-off";
    const std::vector<int> horn = frames({kRider, "out_controller", "horn"});
    ASSERT_EQ(horn.size(), 1u);
    EXPECT_NEAR(horn[0] - away[0], 150, 1);
    const std::vector<int> breakOut = frames({kRider, "out_controller", "break", "out"});
    ASSERT_EQ(breakOut.size(), 1u);
    EXPECT_NEAR(breakOut[0] - frames({kRider, "out_controller", "tremble"}).at(0), 120, 1);
    EXPECT_EQ(frames({"unit", "mega_boss_dragon", "path", "0.0", "gems", "0", "344.00,539.00", "spawned"}), breakOut);
    const std::vector<int> line = frames({kRider, "out_controller", "say", "ICE_DRAGON_TAUNT"});
    ASSERT_EQ(line.size(), 1u);
    EXPECT_NEAR(line[0] - breakOut[0], 150, 1);
    EXPECT_EQ(frames({kRider, "out_controller", "cannons"}), std::vector<int>{line[0] + 300});
    const std::vector<int> back = frames({kRider, "out_controller", "interface", "back"});
    EXPECT_EQ(back, std::vector<int>{line[0] + 600});
    EXPECT_EQ(frames({kRider, "out_controller", "finish"}), back);

    // The flying dragon is gone; the ice dragon has risen 100 points with the rider on its back.
    bool vikingThere = false;
    for (const engine::ValueMap& unit : notedAt(4500, "units")) {
        const std::string type = unit.at("type").asString();
        vikingThere = vikingThere || type == "viking_boss_dragon";
        if (type == "mega_boss_dragon") {
            EXPECT_EQ(unit.at("x").asFloat(), 344.0f);
            EXPECT_EQ(unit.at("y").asFloat(), 639.0f);
        }
        if (type == "viking_boss_dragon_rider") {
            EXPECT_EQ(unit.at("x").asFloat(), 0.0f);
            EXPECT_EQ(unit.at("y").asFloat(), -70.0f) << "on the ice dragon's boss point";
        }
    }
    EXPECT_FALSE(vikingThere);
}

TEST_F(DragonGroundRunTest, AfterTheSwitchTheIceDragonAttacksTheFlyingAttackSleepsAndTheCannonsStunIt)
{
    const int finish = frames({kRider, "out_controller", "finish"}).at(0);
    // The ice dragon's waves at once, then its horn and freeze by their cooldowns; the rider's own waves too.
    EXPECT_EQ(frames({kIceDragon, "launch_waves", "launch", "ice_dragon_grunts"}).at(0), finish);
    EXPECT_FALSE(frames({kIceDragon, "horn", "volley"}).empty()) << text();
    EXPECT_FALSE(frames({kIceDragon, "freeze", "volley"}).empty()) << text();
    EXPECT_FALSE(frames({kRider, "rider_launch_waves", "launch"}).empty()) << text();
    for (int frame : frames({kRider, "fly_attack", "start"})) EXPECT_LT(frame, finish) << "asleep after the switch";

    // Each cannon shot takes a fifth of its health: two stuns, then the third shot's damage stage stuns too.
    const std::vector<std::string> cannons{"object", "cannon_controller", "BQCOCannonController", "cannons", "0.00,0.00",
                                           "entities"};
    // The first three taps', before 6400.
    auto controller = [&](const char* event) {
        std::vector<std::string> words = cannons;
        words.push_back(event);
        std::vector<int> early;
        for (int frame : frames(words)) {
            if (frame < 6400) early.push_back(frame);
        }
        return early;
    };
    EXPECT_EQ(controller("stun").size(), 2u);
    EXPECT_EQ(controller("damage").size(), 1u);
    std::vector<int> health;
    for (int frame : {4500, 4700, 5000, 5300, 6400}) health.push_back(iceDragonHealth(notedAt(frame, "units")));
    EXPECT_EQ(health, (std::vector<int>{100, 80, 60, 40, 40}));
}

TEST_F(DragonGroundRunTest, TheBossBarFollowsTheDragonThatIsFighting)
{
    // The flying dragon's bar until it leaves the level; then the ice dragon's, with its health, left empty once
    // the ice dragon has died.
    auto bar = [](int frame) {
        for (const engine::Value& entry : s_runs->report.at("unit_reports").asValueVector()) {
            const engine::ValueMap& note = entry.asValueMap();
            if (note.at("frame").asInt() == frame) return bqtest::at(note, "boss_bar");
        }
        ADD_FAILURE() << "no report at frame " << frame;
        return engine::Value();
    };
    ASSERT_EQ(bar(1500).getType(), engine::Value::Type::MAP);
    EXPECT_EQ(bar(1500).asValueMap().at("name").asString(), "Viking Dragon");
    for (int frame : {4700, 5300, 6700}) {
        SCOPED_TRACE(frame);
        const engine::Value noted = bar(frame);
        ASSERT_EQ(noted.getType(), engine::Value::Type::MAP);
        const engine::ValueMap& shown = noted.asValueMap();
        EXPECT_EQ(shown.at("name").asString(), "Mega Dragon");
        EXPECT_EQ(shown.at("value").asInt(), iceDragonHealth(notedAt(frame, "units")));
        EXPECT_EQ(shown.at("max").asInt(), 100);
        EXPECT_EQ(shown.at("bars").asInt(), 1) << "the flying dragon's bar left with it";
    }
    const engine::Value last = bar(8700);
    ASSERT_EQ(last.getType(), engine::Value::Type::MAP);
    EXPECT_EQ(last.asValueMap().at("name").asString(), "Mega Dragon");
    EXPECT_EQ(last.asValueMap().at("value").asInt(), 0);
}

TEST_F(DragonGroundRunTest, TheCannonsLastShotKillsTheIceDragonTheRiderLeavesWithItAndTheDefendedLevelIsWon)
{
    const std::vector<std::string> cannons{"object", "cannon_controller", "BQCOCannonController", "cannons", "0.00,0.00",
                                           "entities"};
    auto controller = [&](std::vector<std::string> event) {
        std::vector<std::string> words = cannons;
        words.insert(words.end(), event.begin(), event.end());
        return frames(words);
    };
    // Left, right, left, right, left, right (its third shot blows it up), left.
    EXPECT_EQ(controller({"first", "shot"}).size(), 1u);
    EXPECT_EQ(controller({"stun"}).size(), 3u);
    const std::vector<int> stages = controller({"damage", "stage"});
    ASSERT_EQ(stages.size(), 3u) << text();
    const std::vector<int> blown = controller({"launch", "waves"});
    ASSERT_EQ(blown.size(), 1u);
    EXPECT_LT(blown[0], stages[2]) << "the right cannon is gone before the last shot";

    // A stun and the second damage stage leave it its last fifth; the third kills it a second after its shot.
    std::vector<int> health;
    for (int frame : {6400, 6700, 7000}) health.push_back(iceDragonHealth(notedAt(frame, "units")));
    EXPECT_EQ(health, (std::vector<int>{40, 20, 20}));
    const std::vector<int> killed = frames({"unit", "mega_boss_dragon", "344.00,639.00", "killed"});
    EXPECT_EQ(killed, std::vector<int>{stages[2] + 60}) << text();

    // Carried by it and out of reach of every tower, the rider leaves the level with its body: removed, not
    // escaped, as no enemy passes the road's end.
    const std::vector<int> riderGone = frames({"unit", "viking_boss_dragon_rider", "removed"});
    ASSERT_EQ(riderGone.size(), 1u) << text();
    EXPECT_GT(riderGone[0], killed.at(0));
    EXPECT_LT(riderGone[0], 7500);
    EXPECT_EQ(iceDragonHealth(notedAt(7500, "units")), -1);
    EXPECT_EQ(countLines(trace(), {"unit", "", "removed"}), 1) << text();
    EXPECT_EQ(countLines(trace(), {"unit", "", "escaped"}), 0) << text();
    EXPECT_EQ(s_runs->report.at("enemies_removed").asInt(), 1);
    EXPECT_EQ(s_runs->report.at("enemies_escaped").asInt(), 0);
    EXPECT_EQ(s_runs->report.at("lives").asInt(), 20);
    EXPECT_EQ(s_runs->report.at("enemies_killed").asInt(), s_runs->report.at("enemies_spawned").asInt() - 1);
    EXPECT_EQ(s_runs->report.at("outcome").asString(), "victory");
    ASSERT_EQ(s_runs->againStatus, 0);
    EXPECT_TRUE(engine::Value(s_runs->againReport) == engine::Value(s_runs->report)) << "one seed, one report";
}

class DragonGroundLostRunTest : public bqtest::GroundRunTest {
protected:
    DragonGroundLostRunTest() : GroundRunTest("dragon ground", "dragon_ground_lost.txt") {}
};

TEST_F(DragonGroundLostRunTest, WithNoDefenceTheGruntsTakeEveryLifeAfterTheIceDragonHasCome)
{
    engine::ValueMap result;
    ASSERT_NO_FATAL_FAILURE(playClean("lost", result));
    const std::vector<TraceLine> trace = bqtest::traceLines(read("lost.txt"));
    EXPECT_EQ(result.at("outcome").asString(), "defeat");
    EXPECT_EQ(result.at("lives").asInt(), 0);
    EXPECT_EQ(result.at("enemies_killed").asInt(), 0);
    const std::vector<int> iceDragon = framesOf(trace, {"unit", "mega_boss_dragon", "path"});
    ASSERT_EQ(iceDragon.size(), 1u);
    EXPECT_LT(iceDragon[0], result.at("end_frame").asInt());
}

} // namespace
