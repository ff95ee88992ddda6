/*
 * Drives a wave manager with hand-built wave data and checks when its units, flags and launches
 * come, counted in fixed steps. The builders make value maps whose times are in frames of a
 * thirtieth of a second. The fixture steps the manager directly; its units land in the recording
 * scene, and its callbacks fill the flags, launches and allOut records. A countdown that runs out
 * calls the scene's startNextWave, which the fixture leads back into launchWave, so later waves
 * follow without the test's help. Waves are loaded before the first launch, and units due at once
 * appear inside the launch, before any step.
 */
#include "game/gameplay/BQWaveManager.h"

#include "game/app/BQRandom.h"
#include "game/gameplay/BQGameplayScene.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// A step lasts 1/60 s, so a time of n frames in the wave data takes 2n steps: 45 frames are 1.5 s,
// or 90 steps.
constexpr float kStep = BQGameplayScene::kFixedStep;
using Spawn = bqtest::TestLevelScene::Spawn;

// One entry of a subwave: cant units of one enemy, interval frames apart, then a gap of next
// frames before the following entry. A negative fixedSubPath leaves the key out of the map
// altogether, and the units then pick their sub path themselves.
Value spawn(const std::string& enemy, int cant, int interval, int next = 0, int fixedSubPath = -1)
{
    ValueMap map{{"enemy", Value(enemy)},
                 {"cant", Value(cant)},
                 {"interval", Value(interval)},
                 {"interval_next_spawn", Value(next)}};
    if (fixedSubPath >= 0) map["fixed_sub_path"] = Value(fixedSubPath);
    return Value(map);
}

// The delay is stored under "interval", the key an entry uses for the time between its units; here
// it is the wait between the wave's launch and the subwave's first unit. A delay of 30 frames is 1
// s, so that unit comes at step 60.
Value subwave(int path, int delay, const ValueVector& spawns)
{
    return Value(ValueMap{{"path_index", Value(path)}, {"interval", Value(delay)}, {"spawns", Value(spawns)}});
}

// The default times are 3 s of countdown and 1.5 s of flag delay, 180 and 90 steps. The pause key
// is written only when asked for, so the other waves also cover a map that lacks it.
Value wave(const ValueVector& subwaves, int interval = 90, int flagDelay = 45, bool pauseAfter = false)
{
    ValueMap map{{"interval", Value(interval)}, {"flagDelay", Value(flagDelay)}, {"subwaves", Value(subwaves)}};
    if (pauseAfter) map["pause_after_wave"] = Value(true);
    return Value(map);
}

// A wave manager stepped in fixed steps inside a recording level scene; the scene's startNextWave launches
// the manager's next wave, as the entity layer does.
class BQWaveManagerGLTest : public bqtest::LevelGLTest {
protected:
    // The lambda for onStartNextWave closes the loop from countdown to launch; without it the
    // scene would only count the call and no second wave would come. The lambdas reach waves and
    // scene through the fixture, so they still find the right manager after a test assigns a new
    // one to waves. The callbacks set on the manager itself are lost in such an assignment, and a
    // test that needs them sets them again.
    void SetUp() override
    {
        LevelGLTest::SetUp();
        sounds = bqtest::RecordingSoundEngine::install();
        scene = runLevelScene();
        scene->onStartNextWave = [this] { waves.launchWave(); };
        waves.setShowWaveFlagsCallback([this](float duration) { flags.push_back({scene->step, duration}); });
        waves.setAllWavesLaunchedCallback([this] { ++allOut; });
        waves.setLaunchWaveCallback([this] { launches.push_back(scene->step); });
    }

    // Fixed steps numbered from 1 after the last one; spawns carry the number of the step they came in.
    void step(int count)
    {
        // The number goes up before the update, so whatever the manager does in its first update
        // is recorded as step 1. Step 0 is left for what happens inside a launch made before any
        // stepping.
        for (int i = 0; i < count; ++i) {
            ++scene->step;
            waves.update(kStep);
        }
    }

    std::vector<int> spawnSteps() const
    {
        std::vector<int> steps;
        for (const Spawn& spawn : scene->spawns) steps.push_back(spawn.step);
        return steps;
    }

    std::vector<std::string> spawnKeys() const
    {
        std::vector<std::string> keys;
        for (const Spawn& spawn : scene->spawns) keys.push_back(spawn.key);
        return keys;
    }

    // One showing of the wave flags: the step it came in and the seconds passed along, which are
    // the length of the countdown that starts then.
    struct Flags {
        int step;
        float duration;
    };

    bqtest::RecordingSoundEngine* sounds = nullptr;
    bqtest::TestLevelScene* scene = nullptr;
    BQWaveManager waves;
    std::vector<Flags> flags;
    // Holds the step of each launch, except in the gems test, which stores the number of units
    // spawned so far.
    std::vector<int> launches;
    int allOut = 0;
};

TEST_F(BQWaveManagerGLTest, FramesOfAThirtiethBecomeSecondsForUnitsFlagsAndCountdowns)
{
    // The second wave's times are read back in seconds, 90 / 30 = 3 and 45 / 30 = 1.5, and the
    // first entry's 25 / 30 = 0.8333. The run below then shows that the same values drive the
    // updates.
    waves.loadWaves({wave({subwave(0, 0, {spawn("grunt", 3, 25)})}),
                     wave({subwave(0, 0, {spawn("bat", 1, 0)})}, 90, 45)});
    EXPECT_FLOAT_EQ(waves.getWaveIntervals()[1], 3.0f);
    EXPECT_FLOAT_EQ(waves.getFlagDelays()[1], 1.5f);
    EXPECT_NEAR(waves.getWaves()[0][0]->getSpawns()[0]->getInterval(), 0.8333f, 1e-4f);

    waves.launchWave();
    step(1000);
    // 0.8333 s is 50 steps; the wave is out at step 100, its flags show 1.5 s (90 steps) later for the 3 s
    // countdown, which ends 180 steps after that.
    EXPECT_EQ(spawnSteps(), (std::vector<int>{0, 50, 100, 370}));
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_EQ(flags[0].step, 190);
    EXPECT_FLOAT_EQ(flags[0].duration, 3.0f);
    // Step 370 is 100 for the last grunt, 90 of flag delay and 180 of countdown. The first launch
    // is made by hand and the second through the scene, so startNextWave is counted once against
    // two launches.
    EXPECT_EQ(launches, (std::vector<int>{0, 370}));
    EXPECT_EQ(scene->startNextWaveCalls, 1);
    EXPECT_EQ(scene->disableWaveFlagsCalls, 2) << "every launch disables the flags";
    EXPECT_EQ(sounds->played, (std::vector<std::string>{"wave_incoming_sound", "wave_incoming_sound"}));
    EXPECT_EQ(allOut, 1);
}

TEST_F(BQWaveManagerGLTest, EntriesStartSubwavesAndChainAsTheirTimesSay)
{
    // Each case gives the subwaves of the first wave and the step expected for each unit in spawn
    // order. Step 0 means inside the launch.
    struct Case {
        const char* name;
        Value subwaves;
        std::vector<int> steps;
    };
    // In the third case the grunts come at 0 and 60, the gap of 60 frames adds 120 steps, and the
    // brute starts in the step after, 181. In the fourth the lone grunt comes at 0; step 1 then
    // runs through both bats, the brute and the next grunt, since none of those entries before the
    // last has anything to wait for, and 15 frames later the last grunt comes at 31.
    const Case cases[] = {
        {"interval 0 releases all five inside the launch", Value(ValueVector{subwave(0, 0, {spawn("grunt", 5, 0)})}),
         {0, 0, 0, 0, 0}},
        {"without a start delay inside the launch, with one when it runs out (1 s)",
         Value(ValueVector{subwave(0, 0, {spawn("grunt", 1, 0)}), subwave(1, 30, {spawn("bat", 1, 0)})}), {0, 60}},
        {"A (2, 1 s, gap 2 s) then B: 0, 1 s and a step over 3 s",
         Value(ValueVector{subwave(0, 0, {spawn("grunt", 2, 30, 60), spawn("brute", 1, 30)})}), {0, 60, 181}},
        {"entries without a gap chain in the step after, those ending as they start in one step",
         Value(ValueVector{subwave(0, 0, {spawn("grunt", 1, 30), spawn("bat", 2, 0), spawn("brute", 1, 30),
                                          spawn("grunt", 2, 15)})}),
         {0, 1, 1, 1, 1, 31}},
        {"a delayed one-unit subwave finishes as its delay runs out",
         Value(ValueVector{subwave(0, 30, {spawn("grunt", 1, 30)})}), {60}},
        {"a delayed subwave chains its single units in that step",
         Value(ValueVector{subwave(0, 30, {spawn("grunt", 1, 30), spawn("bat", 1, 30)})}), {60, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->spawns.clear();
        scene->step = 0;
        // A new manager drops the wave index and all timers of the case before; the spawn list and
        // step number are cleared with it so that the steps count from this launch.
        waves = BQWaveManager();
        // The second wave keeps the first from being the last. It cannot launch within the 200
        // steps, because flag delay and countdown alone take 270, so the current wave checked
        // below is still the first.
        waves.loadWaves({wave(c.subwaves.asValueVector()), wave({subwave(0, 0, {spawn("grunt", 1, 0)})})});
        waves.launchWave();
        step(200);
        EXPECT_EQ(spawnSteps(), c.steps);
        EXPECT_TRUE(waves.isCurrentWaveFinished());
        // The index must stay on an existing entry even after the last one is done, or a later
        // read through it would go past the end of the list.
        for (const auto& sub : waves.getWaves()[0]) {
            EXPECT_LT(sub->getCurrentIndex(), static_cast<int>(sub->getSpawns().size())) << "never past its list";
            EXPECT_FALSE(sub->isRunning());
        }
    }
}

TEST_F(BQWaveManagerGLTest, UnitsTakeTheFixedSubPathOrEachPickOne)
{
    // Interval 0 releases all 40 units inside the launch, so no stepping is needed. The bats carry
    // fixed sub path 2 on path 1, while the grunts on path 0 have none and pick.
    waves.loadWaves({wave({subwave(1, 0, {spawn("bat", 10, 0, 0, 2)}), subwave(0, 0, {spawn("grunt", 30, 0)})})});
    waves.launchWave();
    std::set<int> picked;
    for (const Spawn& s : scene->spawns) {
        if (s.key == "bat") {
            EXPECT_EQ(s.subPath, 2);
            EXPECT_EQ(s.path, 1);
        } else {
            picked.insert(s.subPath);
            EXPECT_EQ(s.path, 0);
        }
        EXPECT_EQ(s.node, 0);
        EXPECT_EQ(s.army, 0);
        EXPECT_EQ(s.walkDirection, 0);
        EXPECT_TRUE(s.startSpawnSkill);
        EXPECT_EQ(s.spawnSkillName, "spawn");
        EXPECT_EQ(s.position, engine::Vec2());
        EXPECT_FALSE(s.noGold);
        EXPECT_FALSE(s.atPosition);
    }
    EXPECT_EQ(scene->spawns.size(), 40u);
    // Thirty picks make a miss very unlikely: if the three sub paths are equally likely, the
    // chance that one is never picked is about 3 * (2/3)^30, or 1.6 in 100000.
    EXPECT_EQ(picked, (std::set<int>{0, 1, 2}));
}

TEST_F(BQWaveManagerGLTest, ExactlyOneUnitOfEveryWaveCarriesTheGems)
{
    // The first wave has 3 + 4 + 2 = 9 units and the second 5 + 1 + 2 = 8, 17 in all. Their
    // entries mix units released inside the launch with units spread over time, and both waves
    // have two subwaves, so the carrier may be in either one.
    const ValueVector level{
        wave({subwave(0, 0, {spawn("grunt", 3, 10), spawn("bat", 4, 5)}), subwave(1, 20, {spawn("brute", 2, 10)})}, 30, 15),
        wave({subwave(0, 0, {spawn("grunt", 5, 0)}), subwave(1, 0, {spawn("bat", 1, 0), spawn("grunt", 2, 10)})}, 30, 15),
    };
    for (int gems : {7, 0}) {
        // Twelve seeds move the carrier about; each is set before the waves are loaded and
        // launched, so that any draw made in either place depends on it.
        for (std::uint64_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(testing::Message() << "gems " << gems << ", seed " << seed);
            BQRandom::getInstance()->setSeed(seed);
            scene->spawns.clear();
            scene->gemsPerWave = gems;
            waves = BQWaveManager();
            // Here launches holds how many units were out when each wave launched. That splits the
            // spawn list by wave only because the callback comes before the wave's own units: the
            // second entry is then 9, and units from index 9 on belong to wave 2.
            waves.setLaunchWaveCallback([this] { launches.push_back(static_cast<int>(scene->spawns.size())); });
            launches.clear();
            waves.loadWaves(level);
            waves.launchWave();
            step(2000);
            ASSERT_EQ(scene->spawns.size(), 17u);
            ASSERT_EQ(launches.size(), 2u);
            std::vector<int> carriers(2, 0);
            for (std::size_t i = 0; i < scene->spawns.size(); ++i) {
                const int waveIndex = static_cast<int>(i) >= launches[1] ? 1 : 0;
                if (scene->spawns[i].gems != 0) {
                    EXPECT_EQ(scene->spawns[i].gems, gems);
                    ++carriers[waveIndex];
                }
            }
            // With 0 gems per wave a carrier cannot be told from any other unit, so the expected
            // count falls to zero for both waves.
            EXPECT_EQ(carriers, (std::vector<int>{gems != 0 ? 1 : 0, gems != 0 ? 1 : 0}));
        }
    }
}

TEST_F(BQWaveManagerGLTest, TheLastWaveOutIsToldOnceAndTheManagerThenIdles)
{
    // 1000 steps are ample for both waves: 60 for the grunts, at most 270 until the bats' launch
    // and 60 for the bats.
    waves.loadWaves({wave({subwave(0, 0, {spawn("grunt", 2, 30)})}), wave({subwave(0, 0, {spawn("bat", 2, 30)})}, 60, 30)});
    waves.launchWave();
    step(1000);
    EXPECT_EQ(allOut, 1);
    EXPECT_FALSE(waves.isRunning());
    const std::size_t spawned = scene->spawns.size();
    // A second long run shows that the idle manager neither repeats the callback nor starts
    // another flag delay or countdown.
    step(1000);
    EXPECT_EQ(allOut, 1);
    EXPECT_EQ(scene->spawns.size(), spawned);
    EXPECT_EQ(scene->startNextWaveCalls, 1);
    EXPECT_EQ(flags.size(), 1u) << "no flags after the last wave";
}

TEST_F(BQWaveManagerGLTest, AWaveThatPausesAfterItWaitsForResumeBeforeItsFlagDelay)
{
    waves.loadWaves({wave({subwave(0, 0, {spawn("grunt", 2, 30)})}, 90, 45, true),
                     wave({subwave(0, 0, {spawn("bat", 1, 0)})}, 90, 45)});
    waves.launchWave();
    // The two grunts come at 0 and 60, so these steps end exactly with the wave's last unit. The
    // manager stops in that same step, with the flag delay pending but none of it used.
    step(60);
    EXPECT_FALSE(waves.isRunning()) << "stopped with the wave's last unit";
    EXPECT_TRUE(waves.isFlagDelayPending());
    step(500);
    EXPECT_TRUE(flags.empty());
    EXPECT_EQ(scene->spawns.size(), 2u);

    waves.resume();
    const int resumedAt = scene->step;
    step(500);
    ASSERT_EQ(flags.size(), 1u);
    // The whole flag delay, 90 steps, runs from the resume and the 180 steps of countdown follow
    // it. The 500 steps spent waiting count towards neither.
    EXPECT_EQ(flags[0].step, resumedAt + 90);
    EXPECT_EQ(scene->spawns.back().key, "bat");
    EXPECT_EQ(scene->spawns.back().step, resumedAt + 90 + 180);
}

TEST_F(BQWaveManagerGLTest, StopHoldsTheCountdownWhereItIs)
{
    waves.loadWaves({wave({subwave(0, 0, {spawn("grunt", 1, 0)})}), wave({subwave(0, 0, {spawn("bat", 1, 0)})}, 90, 45)});
    waves.launchWave();
    // One step for the manager to see that the wave is out, its unit having come inside the
    // launch; 90 of flag delay; then 60 of the 180 steps of countdown.
    step(1 + 90 + 60);
    ASSERT_TRUE(waves.isCountdownActive());
    waves.stop();
    step(1000);
    // The second value of the pair is the time already counted, the first the time left. It stays
    // at 60 steps, 1 s, through 1000 stopped steps, and the 120 steps after the resume are exactly
    // the rest of the countdown.
    EXPECT_NEAR(waves.getTimeToNextWave().second, 60 * kStep, 1e-4f);
    EXPECT_EQ(scene->startNextWaveCalls, 0);
    waves.resume();
    step(120);
    EXPECT_EQ(scene->startNextWaveCalls, 1);
}

TEST_F(BQWaveManagerGLTest, NextWaveEnemiesSumThePathsSubwavesUntilTheLastLaunch)
{
    // Path 0 has two subwaves with grunts, 3 and 4, which must be summed to 7 across subwaves
    // whatever their delay; path 1 keeps its single grunt to itself.
    waves.loadWaves({wave({subwave(0, 0, {spawn("grunt", 3, 10), spawn("bat", 2, 10)}),
                           subwave(1, 0, {spawn("grunt", 1, 10)}), subwave(0, 30, {spawn("grunt", 4, 10)})}),
                     wave({subwave(0, 0, {spawn("brute", 1, 10)})})});
    using Enemies = std::map<std::string, int>;
    EXPECT_EQ(waves.getNextWaveEnemies(0), (Enemies{{"bat", 2}, {"grunt", 7}})) << "wave 1 before the first launch";
    EXPECT_EQ(waves.getNextWaveEnemies(1), (Enemies{{"grunt", 1}}));
    EXPECT_EQ(waves.getNextWaveEnemies(2), Enemies{});
    // The answer moves on with the launch itself, not when the wave finishes: no step is run here,
    // and the second launch is made while the first wave still has units to come.
    waves.launchWave();
    EXPECT_EQ(waves.getNextWaveEnemies(0), (Enemies{{"brute", 1}}));
    EXPECT_EQ(waves.getNextWaveEnemies(1), Enemies{});
    waves.launchWave();
    EXPECT_EQ(waves.getNextWaveEnemies(0), Enemies{}) << "the last wave is out";
}

TEST_F(BQWaveManagerGLTest, ACancelledCountdownLeavesTheNextOneItsWholeLength)
{
    const Value single = wave({subwave(0, 0, {spawn("grunt", 1, 0)})}, 90, 45);
    waves.loadWaves({single, single, single});
    waves.launchWave();
    step(1 + 90 + 60);
    ASSERT_TRUE(waves.isCountdownActive());
    EXPECT_NEAR(waves.getTimeToNextWave().first, 3.0f - 60 * kStep, 1e-4f);

    // A script launches the next wave out of turn.
    waves.cancelCountdown();
    waves.launchWave();
    const int launchedAt = scene->step;
    // These steps end just as the flag delay does. The new countdown must then stand at 0 s
    // counted and 3 s left; if the cancelled one had left its 60 steps behind, 1 s would already
    // be gone.
    step(1 + 90);
    ASSERT_TRUE(waves.isCountdownActive());
    EXPECT_FLOAT_EQ(waves.getTimeToNextWave().second, 0.0f);
    EXPECT_FLOAT_EQ(waves.getTimeToNextWave().first, 3.0f);
    step(400);
    EXPECT_EQ(scene->spawns.back().step, launchedAt + 1 + 90 + 180);

    // Cancelled during its flag delay, the next flag delay is whole too.
    waves = BQWaveManager();
    // Only the flags callback is set again, since this part checks nothing else the manager
    // reports.
    waves.setShowWaveFlagsCallback([this](float duration) { flags.push_back({scene->step, duration}); });
    flags.clear();
    waves.loadWaves({single, single, single});
    waves.launchWave();
    // Stops halfway through the flag delay, 45 of its 90 steps, before any flags are shown. If
    // that half were kept, the flags would come 45 steps too early after the relaunch.
    step(1 + 45);
    ASSERT_TRUE(waves.isFlagDelayPending());
    waves.cancelCountdown();
    waves.launchWave();
    const int relaunchedAt = scene->step;
    step(200);
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_EQ(flags[0].step, relaunchedAt + 1 + 90);
}

TEST_F(BQWaveManagerGLTest, MalformedWavesAreSkippedAndLaunchesWithoutAWaveIgnored)
{
    {
        bqtest::CaptureStdout out;
        waves.launchWave();
        step(100);
        EXPECT_NE(out.finish().find("ERROR: BQWaveManager: no wave left to launch (0 waves"), std::string::npos);
    }
    // The index counts from zero with -1 before the first launch, while the log numbers waves from
    // 1. A launch with no wave to go to must leave the index and the running state as they were.
    EXPECT_EQ(waves.getCurrentWave(), -1);
    EXPECT_FALSE(waves.isRunning());
    EXPECT_FALSE(waves.isCurrentWaveFinished());
    EXPECT_TRUE(waves.getNextWaveEnemies(0).empty());
    EXPECT_TRUE(scene->spawns.empty());

    bqtest::CaptureStdout out;
    // Entries with a cant of zero or less are skipped one by one, and a subwave that loses all its
    // entries goes too. A wave without units keeps its place, so the wave count stays 2 and later
    // waves keep their numbers.
    waves.loadWaves({wave({subwave(0, 0, {spawn("grunt", 0, 0), spawn("bat", 2, 0), spawn("brute", -3, 0)}),
                           subwave(1, 0, {spawn("brute", 0, 10)})}),
                     wave({}, 30, 15)});
    EXPECT_EQ(waves.getWaveCount(), 2u);
    ASSERT_EQ(waves.getWaves()[0].size(), 1u) << "the subwave left without entries is dropped";
    EXPECT_EQ(waves.getWaves()[0][0]->getSpawns().size(), 1u);
    waves.launchWave();
    step(500);
    // Both waves are out by now, so this launch only logs that none is left; the current wave
    // stays at 1, the last index.
    waves.launchWave();
    const std::string log = out.finish();
    EXPECT_EQ(spawnKeys(), (std::vector<std::string>{"bat", "bat"}));
    EXPECT_EQ(allOut, 1) << "the empty last wave comes and goes";
    EXPECT_EQ(waves.getCurrentWave(), 1);
    for (const char* line : {"wave 1 skips grunt with cant 0", "wave 1 skips brute with cant -3",
                             "wave 1 has a subwave without spawns", "wave 2 has no units",
                             "no wave left to launch (2 waves, wave 2 out)", "Wave 1\n", "Wave 2\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
}

TEST_F(BQWaveManagerGLTest, SubwavesOnAPathTheLevelLacksAreLeftOutNamingTheirWave)
{
    // Two paths: 0 and 1 exist, 5 and -1 do not.
    waves.setPathCount(2);
    bqtest::CaptureStdout out;
    waves.loadWaves({wave({subwave(5, 0, {spawn("grunt", 2, 0)}), subwave(1, 0, {spawn("bat", 1, 0)})}),
                     wave({subwave(-1, 0, {spawn("brute", 1, 0)})}, 30, 15),
                     wave({subwave(0, 0, {spawn("grunt", 1, 0)})}, 30, 15)});
    const std::string log = out.finish();
    for (const char* line : {"ERROR: BQWaveManager: wave 1 has a subwave on path 5, which the level lacks (2 paths); "
                             "left out",
                             "ERROR: BQWaveManager: wave 2 has a subwave on path -1, which the level lacks (2 paths); "
                             "left out",
                             "ERROR: BQWaveManager: wave 2 has no units"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    // The second wave lost its only subwave but remains as an empty list, so the third is still
    // wave 3.
    ASSERT_EQ(waves.getWaves().size(), 3u);
    EXPECT_EQ(waves.getWaves()[0].size(), 1u);
    EXPECT_TRUE(waves.getWaves()[1].empty());
    EXPECT_EQ(waves.getNextWaveEnemies(5), (std::map<std::string, int>{}));
    EXPECT_EQ(waves.getNextWaveEnemies(1), (std::map<std::string, int>{{"bat", 1}}));

    // Every wave still comes and goes, so the level can end.
    waves.launchWave();
    step(2000);
    // The brute never appears, and the empty second wave does not hold up the grunt of the third.
    EXPECT_EQ(spawnKeys(), (std::vector<std::string>{"bat", "grunt"}));
    EXPECT_EQ(allOut, 1);
}

TEST_F(BQWaveManagerGLTest, ALaunchWithoutItsCallbackSaysSoAndGoesOn)
{
    // This manager has none of the fixture's callbacks. Its unit still shows up in the fixture's
    // scene, though nothing here links the two: spawning goes to the running level scene and does
    // not depend on the launch callback.
    BQWaveManager bare;
    bare.loadWaves({wave({subwave(0, 0, {spawn("grunt", 1, 0)})})});
    bqtest::CaptureStdout out;
    bare.launchWave();
    EXPECT_NE(out.finish().find("launchWaveCallback is empty"), std::string::npos);
    EXPECT_EQ(scene->spawns.size(), 1u);
}

} // namespace
