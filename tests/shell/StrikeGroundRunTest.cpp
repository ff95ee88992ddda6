// The level runner on the strike ground (level 143) of the committed sample content, with the death-ray coils
// upgrade bought: the soul-impact strikes of the first wave's rain, their spectres and the kills they count,
// the snow storm's chill on the player's troops and towers, the dragon's breath over the towers between the
// roads, the conjurer's swarm and follower, and the coils shooting on their partner's side. The cases share
// one pair of runs of one seed, whose traces and reports are the same.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"
#include "tests/shell/TwinRuns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using bqtest::TraceLine;
using bqtest::countLines;
using bqtest::framesOf;
using engine::Value;
using engine::ValueMap;

// Frame numbers in the trace and reports count at this rate, so a time in seconds becomes a frame
// distance: 0.3 s is 18 frames, 0.8 s is 48.
constexpr int kSecond = 60;

using Point = bqtest::MapPoint;

// The base takes this class as its template argument, which is how it reaches the static
// options(). The cases only read the shared runs through trace(), text(), notedAt() and s_runs, so
// they don't depend on each other's order.
class StrikeGroundRunTest : public bqtest::TwinRunTest<StrikeGroundRunTest> {
public:
    static std::vector<std::string> options()
    {
        // The frame numbers written into the cases below (480, 930, 1700) hold for this seed and
        // script only; a change to either can move the events away from them.
        return {"--headless", "--level", "strike ground", "--seed", "7", "--upgrade", "6", "--script",
                BQ_SOURCE_DIR "/tests/fixtures/levels/strike_ground.txt"};
    }
};

TEST_F(StrikeGroundRunTest, TheRunEndsCleanlyAndOneSeedGivesOneTraceAndOneReport)
{
    // A fatal failure inside a helper only leaves that helper; the macro makes it end this case
    // too.
    ASSERT_NO_FATAL_FAILURE(expectCleanVictoryTwice());
}

TEST_F(StrikeGroundRunTest, EachStrikeOfTheRainImpactsAtItsExplosionsTimeAndItsKillsCountForTheAchievement)
{
    const std::vector<int> wave = framesOf(trace(), {"wave", "1", "launched"});
    ASSERT_EQ(wave.size(), 1u);
    // Word 4 of an object line is its place. It serves as the strike's identity below, so the five
    // strikes have to land on five different places: two on one place would give two impacts for
    // one lookup and fail the size check.
    const std::vector<TraceLine> made = objectLines("soul_impact", "created");
    ASSERT_EQ(made.size(), 5u) << text();
    EXPECT_NEAR(made[0].frame, wave[0] + 10 * kSecond, 2) << "10 s into the wave";
    int kills = 0;
    for (const TraceLine& strike : made) {
        const std::vector<int> impact =
            framesOf(trace(), {"object", "soul_impact", "BQCOSoulImpactRayController", "-", strike.words[4], "top", "impact"});
        ASSERT_EQ(impact.size(), 1u) << strike.words[4];
        EXPECT_EQ(impact[0] - strike.frame, 18) << "the explosion's action time of 0.3 s";
        // Counted from its creation, a strike is gone after 18 + 48 = 66 frames.
        EXPECT_EQ(framesOf(trace(), {"object", "soul_impact", "BQCOSoulImpactRayController", "-", strike.words[4], "top",
                                     "removed"}),
                  std::vector<int>{impact[0] + 48})
            << "0.8 s after the impact";
        // The explosion plays where the beam comes down.
        EXPECT_EQ(countLines(trace(), {"object", "fx_with_animation", "BQCOWithAnimation", "-", strike.words[4], "top",
                                       "created"}),
                  1)
            << strike.words[4];
        // The trace line of a kill is not matched to a strike by name, so a grunt counts when it
        // dies in the very frame of an impact. The last word is compared because other words stand
        // between the type and the event.
        for (const TraceLine& line : trace()) {
            if (line.frame == impact[0] && line.is({"unit", "grunt"}) && line.words.back() == "killed") ++kills;
        }
    }
    // Without this, a run with no kills would satisfy the next check as 0 equal to 0.
    ASSERT_GT(kills, 0) << text();
    EXPECT_EQ(s_runs->report.at("achievements").asValueMap().at("BQ7_ACHIEVEMENT_MOUSETHON").asInt(), kills)
        << "one for each kill of a strike";
    // Spectres fly from a strike at grunts inside its 150-point ring.
    const std::vector<TraceLine> spectres = objectLines("soul_impact", "spectre");
    ASSERT_FALSE(spectres.empty()) << text();
    // Word 4 is where the spectre starts, word 7 its grunt. The ring is 150 wide, so 75 to either
    // side, and flattened to 0.7 of that vertically: 75 * 0.7 = 52.5. Each axis is checked alone,
    // which bounds the box around the ring.
    for (const TraceLine& spectre : spectres) {
        const Point from = bqtest::mapPointOf(spectre.words[4]);
        const Point to = bqtest::mapPointOf(spectre.words[7]);
        EXPECT_LE(std::abs(to.x - from.x), 75.0f);
        EXPECT_LE(std::abs(to.y - from.y), 52.5f);
    }
}

TEST_F(StrikeGroundRunTest, TheStormChillsThePlayersTroopsAndATowerButNeverAnEmptyBuildSpot)
{
    // The three words match every event of the storm object, so the list also proves there are no
    // others: frames 0, 120 and 864.
    EXPECT_EQ(framesOf(trace(), {"object", "snow_storm", "BQCOSnowStorm"}),
              (std::vector<int>{0, 2 * kSecond, 14 * kSecond + 24}))
        << "made, blowing at 2 s, the level's snow back at 12 s, its own gone at 14 s and itself at 14.4 s";
    int chilled = 0;
    // Frame 480 is 8 s, between the start of the blowing at 2 s and the return of the level's snow
    // at 12 s.
    for (const ValueMap& unit : notedAt(480, "units")) {
        if (!carries(unit, "storm_chill")) continue;
        ++chilled;
        EXPECT_EQ(unit.at("army").asInt(), 1) << unit.at("type").asString();
    }
    EXPECT_GE(chilled, 1);
    EXPECT_LE(chilled, 3);
    int frosted = 0;
    // An empty build spot is listed among the towers with the type "holder".
    for (const ValueMap& tower : notedAt(480, "towers")) {
        if (!carries(tower, "storm_frost")) continue;
        ++frosted;
        EXPECT_NE(tower.at("type").asString(), "holder");
    }
    EXPECT_EQ(frosted, 1);
}

TEST_F(StrikeGroundRunTest, TheBreathOfTheSecondWaveChillsBothTowersAndTheirSoldiersForTwoSeconds)
{
    const std::vector<int> wave = framesOf(trace(), {"wave", "2", "launched"});
    ASSERT_EQ(wave.size(), 1u);
    EXPECT_EQ(framesOf(trace(), {"object", "mega_boss_dragon_breath", "BQCOMegaBossDragonFreezeBreath"}),
              (std::vector<int>{wave[0], wave[0] + 2 * kSecond}));
    // The note at frame 930 has to fall while the chill lasts, so it depends on when the second
    // wave launches. The equality works both ways: holders 0 and 1 must carry the frost, and any
    // other tower must not.
    for (const ValueMap& tower : notedAt(930, "towers")) {
        const int holder = tower.at("holder").asInt();
        EXPECT_EQ(carries(tower, "breath_frost"), holder == 0 || holder == 1) << holder;
    }
    int soldiers = 0;
    for (const ValueMap& unit : notedAt(930, "units")) {
        const bool chilled = carries(unit, "breath_chill");
        if (unit.at("type").asString() == "footman") soldiers += chilled ? 1 : 0;
        if (unit.at("army").asInt() == 0) {
            EXPECT_FALSE(chilled) << "only the player's side";
        }
    }
    EXPECT_EQ(soldiers, 3);
}

TEST_F(StrikeGroundRunTest, TheConjurersSwarmStingsTheGruntsAroundItAndItsFollowerShootsItsGrunt)
{
    const std::vector<TraceLine> swarms = objectLines("swarm", "created");
    ASSERT_FALSE(swarms.empty()) << text();
    EXPECT_EQ(objectLines("swarm", "removed").size(), swarms.size());
    int stung = 0;
    // A modifier shows only in a note taken while it lasts, so this counts the grunts stung at
    // that one moment, not over the whole run.
    for (const ValueMap& unit : notedAt(1700, "units")) stung += carries(unit, "swarm_sting") ? 1 : 0;
    EXPECT_GE(stung, 1);
    EXPECT_LE(stung, 3) << "\"max_units\" 3";
    // Its trail: sparks first, embers once the swap's 3 s have run.
    EXPECT_GT(countLines(trace(), {"object", "fx_with_animation", "BQCOWithAnimation", "-", "", "top", "created"}), 5);
    const std::vector<TraceLine> shots = objectLines("follow_target", "shot");
    ASSERT_GE(shots.size(), 2u) << text();
    for (const TraceLine& shot : shots) {
        // Y grows upwards, so a positive difference puts the shooter higher than its target.
        EXPECT_NEAR(bqtest::mapPointOf(shot.words[4]).y - bqtest::mapPointOf(shot.words[7]).y, 19.0f, 2.0f) << "above its grunt";
    }
}

TEST_F(StrikeGroundRunTest, EachCoilShootsOnlyOnItsPartnersSideOfTheLowerRoad)
{
    const std::vector<TraceLine> shots = objectLines("death_ray_coils", "shot");
    ASSERT_GE(shots.size(), 2u) << text();
    int left = 0;
    int right = 0;
    for (const TraceLine& shot : shots) {
        const Point coil = bqtest::mapPointOf(shot.words[4]);
        const Point at = bqtest::mapPointOf(shot.words[7]);
        EXPECT_LE(std::abs(at.y - 560.0f), 16.0f) << "on the lower road";
        // The exact comparison works because the places are read back from text and 560 and 860
        // are whole numbers a float holds exactly. Anything that isn't the left coil must then be
        // the one at 860.
        if (coil.x == 560.0f) {
            ++left;
            EXPECT_GE(at.x, 560.0f) << "the partner stands to the right";
        } else {
            ++right;
            EXPECT_EQ(coil.x, 860.0f);
            EXPECT_LE(at.x, 860.0f) << "the partner stands to the left";
        }
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    // Three seconds of rest, a charge and a search lie between two shots of a coil.
    std::vector<int> leftFrames;
    // The coils shoot independently, so their shots are mixed in the trace; gaps mean something
    // only within one coil.
    for (const TraceLine& shot : shots) {
        if (bqtest::mapPointOf(shot.words[4]).x == 560.0f) leftFrames.push_back(shot.frame);
    }
    // The least gap is 3 * 60 + 28 = 208 frames. Starting at 1 gives each shot a predecessor, and
    // an empty or single-shot list skips the loop.
    for (std::size_t i = 1; i < leftFrames.size(); ++i) EXPECT_GE(leftFrames[i] - leftFrames[i - 1], 3 * kSecond + 28);
}

} // namespace
